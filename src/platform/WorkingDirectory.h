#pragma once

#include <string>
#include <string_view>

// The working folder of the run: the folder that was current when the main window was
// created, or the user's own folder where that one has no `sysdata`. Every data file of
// the program lives in its `sysdata` folder.
extern std::string workingDirectory;

// The process's current directory, whatever its length; empty if it cannot be told
// (it has been removed, or may not be read). An empty folder is no folder.
std::string CurrentDirectory();

// The path of `fileName` in the `sysdata` folder under `folder`. Empty for an empty
// folder: a working folder that cannot be found has no `sysdata`, and the empty path
// opens nothing and is written by nothing, as when `sysdata` is missing.
std::string SysdataPath(std::string_view folder, std::string_view fileName);

// Whether `folder` is a working folder: it holds a `sysdata` folder (or a link to one).
bool HasSysdata(std::string_view folder);

// The user's own working folder, for a program started in a folder without `sysdata`:
// "ravur" in the user's data folder, `xdgDataHome` when it is an absolute path (the
// XDG rule: a relative one is ignored), else ".local/share" in `home`. Empty when
// neither is an absolute path.
std::string UserWorkingFolderFrom(const char* xdgDataHome, const char* home);

// The same for this process: $XDG_DATA_HOME and $HOME, or the home folder of the user
// database where HOME is unset.
std::string UserWorkingFolder();
