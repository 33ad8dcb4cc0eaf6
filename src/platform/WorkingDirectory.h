#pragma once

#include <string>
#include <string_view>

// The folder that was current when the main window was created. Every data file of the
// program lives in its `sysdata` folder.
extern std::string workingDirectory;

// The process's current directory, whatever its length; empty if it cannot be told
// (it has been removed, or may not be read). An empty folder is no folder.
std::string CurrentDirectory();

// The path of `fileName` in the `sysdata` folder under `folder`. Empty for an empty
// folder: a working folder that cannot be found has no `sysdata`, and the empty path
// opens nothing and is written by nothing, as when `sysdata` is missing.
std::string SysdataPath(std::string_view folder, std::string_view fileName);
