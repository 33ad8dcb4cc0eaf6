/*
 * Copies the regular files of the shipped sysdata into the sysdata of a working folder.
 * InitWorkingFolder makes the target folder first, asks ShippedSysdataFolder for the source, then
 * copies file by file. A name already present in the target is left alone, so a second run only
 * fills in what is absent. The first failure ends the copy with its reason in `error`, and the
 * files copied before it stay.
 */
#include "app/WorkingFolder.h"

#include <filesystem>
#include <system_error>

#include "platform/FileIo.h"

namespace fs = std::filesystem;

std::optional<std::string> ShippedSysdataFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Two parents up from the executable: /usr/bin/ravur gives /usr/share/ravur/sysdata.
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

bool InitWorkingFolder(const std::string& folder, std::string& error) {
    std::error_code ec;
    const fs::path sysdata = fs::path(folder) / "sysdata";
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
    for (const fs::directory_entry& entry : fs::directory_iterator(*shipped, ec)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path target = sysdata / entry.path().filename();
        // symlink_status: a dangling link there is the user's too.
        if (fs::exists(fs::symlink_status(target)))
            continue;
        InputFile in;
        std::string bytes;
        if (in.Open(entry.path().string())) {
            bytes.resize(in.Length());
            bytes.resize(in.ReadAt(0, bytes.data(), bytes.size()));
        }
        if (!in.IsOpen() || !WriteFileSafely(target.string(), bytes)) {
            error = "cannot write " + target.string();
            return false;
        }
    }
    // A shipped folder that cannot be opened gives an end iterator, so the loop above is skipped
    // and the failure shows only here.
    if (ec) {
        error = "cannot read " + *shipped + ": " + ec.message();
        return false;
    }
    return true;
}
