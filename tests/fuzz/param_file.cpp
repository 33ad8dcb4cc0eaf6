// param.bin of any bytes through the settings start-up of a working folder, then the
// close: the file's bytes replace the first bytes of the record and the defaults are
// stored over them; a file shorter than the record is written back at once as the
// record then stands, a longer one is left alone; the limit standard it names is
// loaded when its file is there and forgotten with a message when not; the close
// writes the record as it stands, and a second start-up from that file gives the same.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "corrections/SettingsStartUp.h"
#include "FuzzSupport.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"

namespace {

// The working folder: a sysdata folder with one limit standard, "Flat".
const std::string& WorkingFolder() {
    static const std::string folder = [] {
        std::filesystem::create_directories(ScratchFolder() + "/work/sysdata");
        WriteScratchFile(
            "work/sysdata/Flat.lmt",
            "limitfilename=Flat\r\nid=0 freq=0.15 level=66\r\nid=1 freq=30 level=60\r\n");
        SilenceMessages();
        return ScratchFolder() + "/work";
    }();
    return folder;
}

std::string Bytes(const MeasurementParams& p) {
    return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = WorkingFolder();
    const std::string path = folder + "/sysdata/param.bin";
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::filesystem::remove(path);
    // An empty input stands for a first start, without the file.
    if (size > 0)
        WriteScratchFile("work/sysdata/param.bin", bytes);
    TakeMessageCount();

    Records r;
    const StartUpFailures failures =
        RunSettingsStartUp(r.params, r.store, folder, SettingsFile::WriteBackWhenShort);

    // The record as the file leaves it, then with the defaults over it.
    Records loaded;
    applyDefaults(loaded.params, loaded.store.testHeader);
    std::memcpy(&loaded.params, data, std::min(size, kParamFileSize));
    Records expected = loaded;
    applyDefaults(expected.params, expected.store.testHeader);
    const std::string name(GetTextField(expected.params.limitName)); // a copy: emptied below
    const bool known = name == "Flat";
    if (!name.empty() && !known)
        ClearTextField(expected.params.limitName);
    if (known) {
        expected.store.limits.limitFreq[0] = 0.15f;
        expected.store.limits.limitLevel[0] = 66.0f;
        expected.store.limits.limitFreq[1] = 30.0f;
        expected.store.limits.limitLevel[1] = 60.0f;
    }
    // What start-up loaded is the choice, and in force.
    TakeTablesAsChosen(expected.params, expected.store);
    FUZZ_CHECK(RecordsDifference(r, expected).empty(),
               "the start-up from " + std::to_string(size) +
                   " bytes: " + RecordsDifference(r, expected));
    FUZZ_CHECK(failures.limitStandard.has_value() == (!name.empty() && !known),
               "a limit standard named \"" + Printable(name) + "\" and its failure do not agree");
    FUZZ_CHECK(!failures.limitStandard || failures.limitStandard->name == name,
               "the failure of the limit standard names another");
    FUZZ_CHECK(!failures.settingsFile, "the write-back of param.bin failed");
    FUZZ_CHECK(TakeMessageCount() == 0, "the start-up showed a message itself");

    std::string after;
    FUZZ_CHECK(ReadWholeFile(path, after), "param.bin is gone after the start-up");
    if (size < kParamFileSize)
        FUZZ_CHECK(after == Bytes(loaded.params), "a short param.bin is not written back as "
                                                  "the record stood after reading it");
    else
        FUZZ_CHECK(after == bytes, "a param.bin of the record's length or more was rewritten");

    FUZZ_CHECK(!saveParamFile(r.params, folder), "the close could not write param.bin");
    FUZZ_CHECK(ReadWholeFile(path, after) && after == Bytes(r.params),
               "the close does not write the record as it stands");
    FUZZ_CHECK(std::filesystem::directory_entry(folder + "/sysdata").exists() &&
                   std::distance(std::filesystem::directory_iterator(folder + "/sysdata"),
                                 std::filesystem::directory_iterator{}) == 2,
               "files were left in sysdata beside param.bin and the standard");

    Records again;
    const StartUpFailures second = RunSettingsStartUp(again.params, again.store, folder);
    FUZZ_CHECK(!second.limitStandard && !second.settingsFile, "a second start-up failed");
    FUZZ_CHECK(RecordsDifference(again, r).empty(),
               "a second start-up differs: " + RecordsDifference(again, r));
    FUZZ_CHECK(TakeMessageCount() == 0, "a second start-up gave a message");
    return 0;
}
