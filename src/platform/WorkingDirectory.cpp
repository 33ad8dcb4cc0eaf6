#include "platform/WorkingDirectory.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

std::string workingDirectory;

std::string CurrentDirectory() {
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return std::string(buffer.data());
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string SysdataPath(std::string_view folder, std::string_view fileName) {
    // Without this the path would be "/sysdata/...": the root's folder, not ours.
    if (folder.empty())
        return {};
    std::string path(folder);
    path += "/sysdata/";
    path += fileName;
    return path;
}
