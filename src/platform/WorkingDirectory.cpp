#include "platform/WorkingDirectory.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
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

bool HasSysdata(std::string_view folder) {
    const std::string path = SysdataPath(folder, "");
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string UserWorkingFolderFrom(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + "/ravur";
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/ravur";
    return {};
}

std::string UserWorkingFolder() {
    const char* home = std::getenv("HOME");
    if (!home) {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    return UserWorkingFolderFrom(std::getenv("XDG_DATA_HOME"), home);
}
