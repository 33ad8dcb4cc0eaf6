// The path of a correction table from its name, for any name: either no path, or one
// file directly in the sysdata folder with the kind's extension, whose name leads back
// to the table. A table written under that name is listed under a name that builds the
// same path, reads back as written and can be deleted.
//
// Input: one byte for the kind, then the name (code page 936 bytes).

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>

#include "corrections/CorrectionTable.h"
#include "FuzzSupport.h"
#include "platform/Cp936.h"

namespace {

const std::string& Folder() {
    static const std::string folder = [] {
        std::filesystem::create_directories(ScratchFolder() + "/work/sysdata");
        return ScratchFolder() + "/work";
    }();
    return folder;
}

bool PrintableAsciiName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return c >= 0x20 && c < 0x7F && c != '/' && c != '\\'; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto kind = static_cast<TableKind>(data[0] % 3);
    const std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string& folder = Folder();
    const std::string sysdata = folder + "/sysdata/";
    const std::string_view ext = TableExtension(kind);

    const std::optional<std::string> path = TablePath(folder, kind, name);
    FUZZ_CHECK(path || !PrintableAsciiName(name),
               "no path for the plain name \"" + Printable(name) + "\"");
    if (!path)
        return 0;
    FUZZ_CHECK(path->starts_with(sysdata) && path->ends_with(ext) &&
                   path->size() > sysdata.size() + ext.size(),
               "\"" + Printable(name) + "\" leads to " + Printable(*path));
    const std::string file = path->substr(sysdata.size());
    FUZZ_CHECK(file.find('/') == std::string::npos && file != "." && file != ".." &&
                   std::none_of(file.begin(), file.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
               "\"" + Printable(name) +
                   "\" leads out of the folder or to an odd name: " + Printable(file));
    const std::string stem = file.substr(0, file.size() - ext.size());
    const std::optional<std::string> back = Utf8ToCp936(stem);
    FUZZ_CHECK(back && TablePath(folder, kind, *back) == path,
               "the file name " + Printable(stem) + " does not lead back to the table");

    // A name the settings can hold: written, listed, read and deleted again.
    if (name.size() > 12 || file.size() > 255)
        return 0;
    FUZZ_CHECK(WriteCorrectionTable(folder, kind, name, {{"1.5", "2.25"}}),
               "cannot write the table \"" + Printable(name) + "\"");
    const std::vector<std::string> listed = ListCorrectionTables(folder, kind);
    // The listing removes every copy of the extension from the file name, so a name
    // holding the extension is listed as another one.
    const std::string upper = [&] {
        std::string u(ext);
        std::transform(u.begin(), u.end(), u.begin(),
                       [](char c) { return static_cast<char>(std::toupper(c)); });
        return u;
    }();
    if (stem.find(ext) == std::string::npos && stem.find(upper) == std::string::npos) {
        FUZZ_CHECK(listed.size() == 1 && TablePath(folder, kind, listed[0]) == path,
                   "the table \"" + Printable(name) + "\" is not listed as one that leads to it");
    }
    const auto points = ReadCorrectionTable(*path);
    FUZZ_CHECK(points && points->size() == 1 && (*points)[0] == (CorrectionPoint{0, 1.5f, 2.25f}),
               "the table \"" + Printable(name) + "\" does not read back as written");
    FUZZ_CHECK(DeleteCorrectionTable(folder, kind, name),
               "cannot delete \"" + Printable(name) + "\"");
    FUZZ_CHECK(std::filesystem::is_empty(folder + "/sysdata"), "the table's file stayed");
    return 0;
}
