#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "judgement/Judgement.h"

// A command on one or more measurement files, for scripts that run a whole test at
// once: `--info`, `--check`, `--export PATTERN` or `--convert PATTERN`, then the files,
// the options anywhere among them.
struct BatchCommand {
    enum Action { Info, Check, Export, Convert };
    Action action = Info;
    FileCommand options; // `out` holds the pattern; `file` is not used
    std::vector<std::string> files;
};

// True when the arguments ask for one of the actions on files.
bool IsBatchCommand(int argc, char** argv);

// Parses argv[1] on. Nothing, with one line on `err` (its end the usage hint), when
// they do not fit: an unknown option, an output pattern of the wrong kind, a pattern
// that does not give every file a name of its own.
std::optional<BatchCommand> ParseBatchCommand(int argc, char** argv, std::ostream& err);

// The output name of `file` by `pattern`: each `{name}` replaced by the file's name
// without its folder and extension.
std::string OutputFor(const std::string& pattern, const std::string& file);

// Runs `each` on every file with the command's options and that file's output name.
// A file that fails does not stop the others. Of the statuses `each` returns, 1 (a file
// that cannot be read) wins, then 3 (FAIL or UNKNOWN), then 5 (a conditional verdict),
// then 4 (no limit), then 0. With `progress`, a line "[3/40] name" on `err` tells the
// file in hand, cleared at the end and before a file's own lines on `err`.
int RunForEachFile(const BatchCommand& command,
                   const std::function<int(const FileCommand&, std::ostream& err)>& each,
                   std::ostream& err, bool progress);

// The exit status of a verdict: 0 PASS, 3 FAIL or UNKNOWN, 4 none.
int VerdictStatus(VerdictKind verdict);

// `--check` of one file: its line on `out`, and the status of its verdict; 1 when it
// cannot be read.
int RunCheck(const FileCommand& command, const std::string& workingFolder,
             MeasurementParams& params, DataStore& store, std::ostream& out, std::ostream& err);

// Runs a parsed command, but for exports that draw (-1: the window program's).
// `progress` as for RunForEachFile.
int RunBatchCommand(const BatchCommand& command, const std::string& workingFolder,
                    MeasurementParams& params, DataStore& store, std::ostream& out,
                    std::ostream& err, bool progress);

// Whether `err` is the standard error of a terminal, where a progress line belongs.
bool WantsProgress(const std::ostream& err);
