#include "cli/BatchCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>

#include "cli/InfoJson.h"
#include "judgement/Judgement.h"
#include "judgement/JudgementText.h"
#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"

namespace {

std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// How much a status weighs when several files end: a file that cannot be read counts
// most, then one that fails or cannot be judged, then one whose pass or fail is only
// conditional, then one judged by no limit.
int Weight(int status) {
    switch (status) {
    case 0:
        return 0;
    case 4:
        return 1;
    case 5:
        return 2;
    case 3:
        return 3;
    default:
        return 4;
    }
}

constexpr std::string_view kClearLine = "\r\033[K";

} // namespace

int VerdictStatus(VerdictKind verdict) {
    switch (verdict) {
    case VerdictKind::Pass:
        return 0;
    case VerdictKind::NotJudged:
        return 4;
    case VerdictKind::Fail:
    case VerdictKind::Unknown:
        break;
    }
    return 3;
}

bool WantsProgress(const std::ostream& err) {
    return &err == &std::cerr && isatty(STDERR_FILENO) == 1;
}

int RunForEachFile(const BatchCommand& command,
                   const std::function<int(const FileCommand&, std::ostream& err)>& each,
                   std::ostream& err, bool progress) {
    const std::size_t total = command.files.size();
    const bool showProgress = progress && total > 5;
    int status = 0;
    for (std::size_t i = 0; i < total; ++i) {
        FileCommand one = command.options;
        one.file = command.files[i];
        one.out = OutputFor(command.options.out, one.file);
        if (showProgress)
            err << kClearLine << '[' << i + 1 << '/' << total << "] " << FileName(one.file)
                << std::flush;
        std::ostringstream said;
        const int result = each(one, said);
        if (!said.str().empty())
            err << (showProgress ? kClearLine : "") << said.str();
        if (Weight(result) > Weight(status))
            status = result;
    }
    if (showProgress)
        err << kClearLine << std::flush;
    return status;
}

int RunCheck(const FileCommand& command, const std::string& workingFolder,
             MeasurementParams& params, DataStore& store, std::ostream& out, std::ostream& err) {
    OpenResult opened;
    if (!OpenForCommand(command, workingFolder, params, store, opened, err))
        return 1;
    const Judgement judgement = JudgeMeasurement(store);
    const std::string line =
        command.json ? CheckJson(command.file, store) : CheckLine(command.file, judgement);
    if (!PrintChecked(out, err, line))
        return 1;
    return VerdictStatus(judgement.verdict);
}

int RunBatchCommand(const BatchCommand& command, const std::string& workingFolder,
                    MeasurementParams& params, DataStore& store, std::ostream& out,
                    std::ostream& err, bool progress) {
    switch (command.action) {
    case BatchCommand::Info: {
        if (command.files.size() == 1) {
            FileCommand one = command.options;
            one.file = command.files[0];
            return RunInfo(one, workingFolder, params, store, out, err);
        }
        bool first = true;
        return RunForEachFile(
            command,
            [&](const FileCommand& one, std::ostream& said) {
                std::ostringstream block;
                if (RunInfo(one, workingFolder, params, store, block, said) != 0)
                    return 1;
                // JSON Lines need no heading: each object names its file.
                const std::string text = one.json ? block.str()
                                                  : std::string(first ? "" : "\n") +
                                                        "file: " + one.file + "\n" + block.str();
                first = false;
                return PrintChecked(out, said, text) ? 0 : 1;
            },
            err, progress);
    }
    case BatchCommand::Check:
        return RunForEachFile(
            command,
            [&](const FileCommand& one, std::ostream& said) {
                return RunCheck(one, workingFolder, params, store, out, said);
            },
            err, progress);
    case BatchCommand::Convert:
        return RunForEachFile(
            command,
            [&](const FileCommand& one, std::ostream& said) {
                return RunConvert(one, workingFolder, params, store, said);
            },
            err, progress);
    case BatchCommand::Export:
        // The pictures and the PDF are drawn by the window program.
        if (!IsCsvName(command.options.out))
            return -1;
        return RunForEachFile(
            command,
            [&](const FileCommand& one, std::ostream& said) {
                return RunCsvExport(one, workingFolder, params, store, said);
            },
            err, progress);
    }
    return 1;
}
