// Writes the shipped limit standards (resources/sysdata/*.lmt) from their definitions
// in src/corrections/ShippedStandards.cpp.
//
// A file there whose bytes are neither what is written now nor a version shipped
// before is not overwritten: either it was edited by hand, or the definitions or the
// generator changed without recording the checksum of the file they replace, and
// working folders that hold that file would then never be brought up to date.
//
// Usage: ravur_make_standards OUTPUT_FOLDER

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "corrections/ShippedStandards.h"
#include "platform/FileIo.h"

namespace {

bool ReadBytes(const std::string& path, std::string& bytes) {
    InputFile in;
    if (!in.Open(path))
        return false;
    bytes.resize(in.Length());
    bytes.resize(in.ReadAt(0, bytes.data(), bytes.size()));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ravur_make_standards OUTPUT_FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = true;
    std::set<std::string> written;
    for (const ShippedStandard& s : ShippedStandards()) {
        const std::string fileName = std::string(s.name) + ".lmt";
        const std::string path = folder + "/" + fileName;
        written.insert(fileName);
        const std::string text = ShippedStandardFile(s);
        if (text.empty()) {
            std::fprintf(stderr, "make_standards: %s does not fit the limit table\n",
                         fileName.c_str());
            ok = false;
            continue;
        }
        std::string old;
        if (ReadBytes(path, old)) {
            if (old == text)
                continue;
            if (!IsEarlierShippedVersion(fileName, old)) {
                std::fprintf(stderr,
                             "make_standards: %s is no version shipped before; add 0x%016" PRIx64
                             " to its earlier versions (or remove the file) and run again\n",
                             path.c_str(), Fnv1a64(old));
                ok = false;
                continue;
            }
        }
        if (!WriteFileSafely(path, text)) {
            std::fprintf(stderr, "make_standards: cannot write %s\n", path.c_str());
            ok = false;
            continue;
        }
        std::printf("wrote %s\n", path.c_str());
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".lmt" && !written.contains(entry.path().filename()))
            std::fprintf(stderr, "make_standards: %s has no definition\n",
                         entry.path().string().c_str());
    return ok ? 0 : 1;
}
