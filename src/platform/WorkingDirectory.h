#pragma once

#include <string>
#include <string_view>

// The folder that was current when the main window was created. Every data file of the
// program lives in its `sysdata` folder.
extern std::string workingDirectory;

// The process's current directory, whatever its length; empty if it cannot be told.
std::string CurrentDirectory();

// The path of `fileName` in the `sysdata` folder under `folder`.
std::string SysdataPath(std::string_view folder, std::string_view fileName);
