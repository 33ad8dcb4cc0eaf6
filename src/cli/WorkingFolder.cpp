#include "cli/WorkingFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

#include "corrections/ShippedStandards.h"
#include "platform/FileIo.h"
#include "platform/WorkingDirectory.h"

namespace fs = std::filesystem;

std::optional<std::string> ShippedSysdataFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = self.parent_path().parent_path() / "share" / "ravur" / "sysdata";
        if (fs::is_directory(installed, ec))
            return installed.string();
    }
#ifdef RAVUR_SOURCE_SYSDATA
    if (fs::is_directory(RAVUR_SOURCE_SYSDATA, ec))
        return std::string(RAVUR_SOURCE_SYSDATA);
#endif
    return std::nullopt;
}

namespace {

bool ReadBytes(const fs::path& path, std::string& bytes) {
    InputFile in;
    if (!in.Open(path.string()))
        return false;
    bytes.resize(in.Length());
    bytes.resize(in.ReadAt(0, bytes.data(), bytes.size()));
    return true;
}

} // namespace

bool InitWorkingFolder(const std::string& folder, std::vector<std::string>& said,
                       std::string& error) {
    std::error_code ec;
    const fs::path sysdata = fs::path(folder) / "sysdata";
    // A sysdata that is a link another user may have planted would have the standards
    // written wherever it points, with the rights of whoever prepares the folder.
    if (fs::is_symlink(fs::symlink_status(sysdata, ec)) && !MayFollowLink(sysdata.string())) {
        error = sysdata.string() + " is a link of another user";
        return false;
    }
    fs::create_directories(sysdata, ec);
    if (ec || !fs::is_directory(sysdata)) {
        error = "cannot make " + sysdata.string() + ": " +
                (ec ? ec.message() : std::string("not a folder"));
        return false;
    }
    const std::optional<std::string> shipped = ShippedSysdataFolder();
    if (!shipped) {
        error = "the shipped limit standards cannot be found";
        return false;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(*shipped, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (ec) {
        error = "cannot read " + *shipped + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string fileName = file.filename().string();
        const fs::path target = sysdata / fileName;
        std::string bytes;
        if (!ReadBytes(file, bytes)) {
            error = "cannot read " + file.string();
            return false;
        }
        // symlink_status: a link there, even a dangling one, is the user's.
        const fs::file_status status = fs::symlink_status(target, ec);
        if (fs::exists(status)) {
            std::string present;
            const bool readable = ReadBytes(target, present);
            if (readable && present == bytes)
                continue;
            // Only a file exactly as an earlier version shipped it is ours to replace;
            // one the user edited, linked or made unreadable stays as it is.
            const bool ours = fs::is_regular_file(status) && readable &&
                              IsEarlierShippedVersion(fileName, present);
            if (!ours) {
                said.push_back("kept sysdata/" + fileName + ": changed here, not replaced");
                continue;
            }
        }
        // A new file never takes a name that appeared meanwhile, a link least of all.
        if (!WriteFileSafely(target.string(), bytes, nullptr,
                             fs::exists(status) ? SafeFileWriter::Target::Replace
                                                : SafeFileWriter::Target::CreateNew)) {
            error = "cannot write " + target.string() + ": " + std::strerror(errno);
            return false;
        }
        if (fs::exists(status))
            said.push_back("updated sysdata/" + fileName);
    }
    return true;
}

std::string ShippedWorkingFolder() {
    const std::optional<std::string> shipped = ShippedSysdataFolder();
    if (!shipped)
        return {};
    fs::path sysdata(*shipped);
    if (sysdata.filename().empty())
        sysdata = sysdata.parent_path();
    // Only a folder of that name makes its parent a working folder: HasSysdata looks
    // for `sysdata`.
    if (sysdata.filename() != "sysdata")
        return {};
    return sysdata.parent_path().string();
}

namespace {

// The folders a command-line action looks at for its working folder, in turn: each
// that can be told, once.
std::vector<std::string> CommandLineCandidates(const std::string& current, const std::string& user,
                                               const std::string& shipped) {
    std::vector<std::string> folders;
    for (const std::string* folder : {&current, &user, &shipped})
        if (!folder->empty() && std::find(folders.begin(), folders.end(), *folder) == folders.end())
            folders.push_back(*folder);
    return folders;
}

} // namespace

std::string ChooseCommandLineFolder(const std::string& current, const std::string& user,
                                    const std::string& shipped) {
    for (const std::string& folder : CommandLineCandidates(current, user, shipped))
        if (HasSysdata(folder))
            return folder;
    return current;
}

std::string CommandLineWorkingFolder() {
    return ChooseCommandLineFolder(CurrentDirectory(), UserWorkingFolder(), ShippedWorkingFolder());
}

std::string NoSuchTableMessage(std::string_view kind, std::string_view name,
                               const std::string& workingFolder, const std::string& current,
                               const std::string& user, const std::string& shipped) {
    std::string text = "no ";
    text += kind;
    text += " \"";
    text += name;
    text += '"';
    const std::string sysdata = SysdataPath(workingFolder, "");
    if (!sysdata.empty())
        text += " in " + sysdata;
    // A folder the caller chose itself was the only one looked at.
    if (workingFolder == ChooseCommandLineFolder(current, user, shipped)) {
        std::string searched;
        bool found = false;
        for (const std::string& folder : CommandLineCandidates(current, user, shipped)) {
            found = HasSysdata(folder);
            searched += (searched.empty() ? "searched " : ", ") + folder +
                        (found ? ": no such " + std::string(kind) : ": no sysdata");
            if (found)
                break;
        }
        if (!found && shipped.empty())
            searched += (searched.empty() ? "" : "; ") + std::string("no shipped standards found");
        if (!searched.empty())
            text += " (" + searched + ")";
    }
    return text + "; ravur --init FOLDER prepares a folder with the shipped standards";
}

std::string NoSuchTableMessage(std::string_view kind, std::string_view name,
                               const std::string& workingFolder) {
    return NoSuchTableMessage(kind, name, workingFolder, CurrentDirectory(), UserWorkingFolder(),
                              ShippedWorkingFolder());
}

namespace {

// Makes each missing folder of `path` with `mode`; one that is there is taken as it is.
bool MakeFolders(const std::string& path, mode_t mode, std::string& error) {
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), mode) != 0 &&
            errno != EEXIST) {
            error = "cannot make " + part + ": " + std::strerror(errno);
            return false;
        }
        if (end == std::string::npos)
            break;
    }
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

} // namespace

WindowWorkingFolder PrepareWindowWorkingFolder(const std::string& current,
                                               const std::string& user) {
    WindowWorkingFolder result{current, user, false, {}};
    if (HasSysdata(current))
        return result;
    if (user.empty()) {
        result.error = "neither XDG_DATA_HOME nor the home folder is known";
        return result;
    }
    // The window writes its settings there: a link in place of sysdata is followed only
    // as a save follows one, as when the folder is prepared.
    const std::string sysdata = user + "/sysdata";
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(sysdata, ec)) && !MayFollowLink(sysdata)) {
        result.error = sysdata + " is a link of another user";
        return result;
    }
    if (HasSysdata(user)) {
        // Prepared once only: a standard the user has deleted there stays deleted.
        result.folder = user;
        return result;
    }
    std::vector<std::string> said;
    if (!MakeFolders(user, 0700, result.error) || !InitWorkingFolder(user, said, result.error))
        return result;
    result.folder = user;
    result.prepared = true;
    return result;
}
