#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The limit standards the program ships and the preparation of a working folder, so
// that an installed program is usable without its source tree.

// Where the shipped standards are: beside an installed program in share/ravur/sysdata,
// else in the source tree the program was built from. Nothing when neither is there.
std::optional<std::string> ShippedSysdataFolder();

// Prepares `folder` as a working folder: its `sysdata` folder with every shipped
// standard it does not hold yet. A shipped standard that is there exactly as an earlier
// version of the program shipped it is replaced by the present one ("updated
// sysdata/NAME.lmt" in `said`); one that differs from both was changed by the user and
// is kept ("kept sysdata/NAME.lmt: changed here, not replaced"). Nothing else is ever
// overwritten, and no link is followed to make a file; a `sysdata` that is a link is
// followed only as a save follows one (MayFollowLink). False, with `error` saying why,
// when the folder or a file cannot be made.
bool InitWorkingFolder(const std::string& folder, std::vector<std::string>& said,
                       std::string& error);

// The folder that holds the shipped `sysdata` (ShippedSysdataFolder), a working folder
// for a command-line action that only reads: nothing is ever written there, and it has
// no `param.bin`, so the defaults apply. Empty when the shipped standards cannot be found.
std::string ShippedWorkingFolder();

// The working folder of a command-line action: the first that has `sysdata` of the
// current folder, the user's own folder (the settings and standards of the window
// started there) and the shipped standards' folder, so that a fresh installation judges
// by the standards it came with before the window has ever prepared the user's folder;
// else the current folder, which then has none. A folder that cannot be told (empty) is
// passed over. Nothing is made or written: an action that only reads never prepares a
// folder.
std::string ChooseCommandLineFolder(const std::string& current, const std::string& user,
                                    const std::string& shipped);
// The same for this process: its current folder, UserWorkingFolder() and
// ShippedWorkingFolder().
std::string CommandLineWorkingFolder();

// What a command-line action says, after "ravur: ", of a table named on its command line
// ("limit standard", "transducer": `kind`) that is not in `workingFolder`. Where that is
// the folder ChooseCommandLineFolder chose from `current`, `user` and `shipped`, it names
// the folders looked at in turn, up to the one read, and which of them had no
// `sysdata`: a standard the user expects from another folder is then seen to have been
// looked for elsewhere. It ends with the way to a folder of one's own.
std::string NoSuchTableMessage(std::string_view kind, std::string_view name,
                               const std::string& workingFolder, const std::string& current,
                               const std::string& user, const std::string& shipped);
// The same for this process's folders, as CommandLineWorkingFolder() chooses among them.
std::string NoSuchTableMessage(std::string_view kind, std::string_view name,
                               const std::string& workingFolder);

// Where the window keeps its settings and standards.
struct WindowWorkingFolder {
    // The working folder of the run.
    std::string folder;
    // The user's own folder (empty when it cannot be told).
    std::string user;
    // The user's folder was prepared just now: the first start that uses it.
    bool prepared = false;
    // Why the user's folder could not be prepared; the current folder is then used, as
    // in a program started without `sysdata`.
    std::string error;
};

// The working folder of the window: the current folder when it has `sysdata`; else
// the user's folder, prepared from the shipped standards as InitWorkingFolder prepares
// one the first time it is used (when it has no `sysdata` yet). A folder of the path
// that is missing is made private to the user, as the user's data folders are.
WindowWorkingFolder PrepareWindowWorkingFolder(const std::string& current, const std::string& user);
