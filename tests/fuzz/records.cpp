// The receiver's record files of 18-byte and 26-byte records, chosen by length, held
// to a plain model of the format: at most 402 records, in file order, a later level
// replacing an earlier one at the same frequency; a record whose values are not all
// numbers within ±10^6 is skipped and counted; the first record read starts the scan
// range and the last one ends it, at a step of 0.002. A file without a NUL byte in its
// first 64 KiB, or whose records are mostly no measurement or have no frequency above
// 0, holds no records; bytes that begin with a UTF-16 byte order mark and read as
// another instrument's export are that export.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "FuzzSupport.h"
#include "record/MeasurementFile.h"
#include "record/ReceiverText.h"
#include "record/RecordFiles.h"

namespace {

double At(const std::uint8_t* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether a record's values are all numbers within ±10^6.
bool Measured(const std::uint8_t* record, std::size_t R) {
    for (std::size_t k = 0; k < (R == 26 ? 3u : 2u); ++k)
        if (!(std::fabs(At(record + 2 + 8 * k)) <= 1e6))
            return false;
    return true;
}

// Whether the first records of `size` bytes of `R`-byte records make a measurement.
bool HoldsAMeasurement(const std::uint8_t* data, std::size_t size, std::size_t R) {
    if (!std::memchr(data, 0, std::min<std::size_t>(size, 64 * 1024)))
        return false;
    const std::size_t count = std::min<std::size_t>(size / R, 402);
    std::size_t measured = 0;
    bool anyFrequency = false;
    for (std::size_t i = 0; i < count; ++i)
        if (Measured(data + i * R, R)) {
            ++measured;
            anyFrequency = anyFrequency || At(data + i * R + 2) > 0.0;
        }
    return anyFrequency && 2 * measured >= count;
}

// A trace as the model has it; -0 and +0 are one frequency.
using Model = std::map<float, float>;

void CheckTrace(const SpectrumTrace& trace, const Model& model, const char* name) {
    FUZZ_CHECK(trace.Size() == model.size(), std::string(name) + ": " +
                                                 std::to_string(trace.Size()) + " points, " +
                                                 std::to_string(model.size()) + " expected");
    std::size_t i = 0;
    for (const auto& [freq, level] : model) {
        const auto& p = trace[i++];
        FUZZ_CHECK(p.freq == freq && SameFloat(p.level, level),
                   std::string(name) + " point " + std::to_string(i - 1) + ": " + Describe(p.freq) +
                       " " + Describe(p.level) + ", expected " + Describe(freq) + " " +
                       Describe(level));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Records shown = DefaultRecords();
    shown.store.finalTests.rows[0] = {{3.0f, 0.0f}}; // an open empties it
    shown.params.rangeStep[3] = 1.0;

    Records r = shown;
    const OpenResult opened = OpenMeasurementBuffer(bytes, r.params, r.store);
    Records fromFile = shown;
    const OpenResult openedFile = OpenMeasurementFile(WriteScratchFile("records.dat", bytes),
                                                      fromFile.params, fromFile.store);
    FUZZ_CHECK(opened.opened == openedFile.opened && opened.fileKind == openedFile.fileKind &&
                   RecordsDifference(r, fromFile).empty(),
               "a file and its bytes open differently: " + RecordsDifference(r, fromFile));

    // A first line with a key makes a text file, whatever the length.
    if (BeginsWithReceiverTextKey(bytes))
        return 0;
    std::size_t R = 0;
    if (size % 18 == 0 && HoldsAMeasurement(data, size, 18))
        R = 18;
    else if (size % 26 == 0 && HoldsAMeasurement(data, size, 26))
        R = 26;
    if (R == 0) {
        FUZZ_CHECK(!opened.opened || opened.fileKind == kFileReceiverText,
                   "records that make no measurement were opened as kind " +
                       std::to_string(opened.fileKind));
        return 0;
    }
    // Bytes that begin with a UTF-16 byte order mark are another instrument's export
    // when they read as one; only then are they not records.
    const bool byteOrderMark =
        size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (byteOrderMark && opened.opened && opened.fileKind == kFileReceiverText &&
        !r.store.import.format.empty())
        return 0;
    FUZZ_CHECK(opened.opened && opened.fileKind == (R == 18 ? kFileRecords18 : kFileRecords26),
               std::to_string(R) + "-byte records opened as kind " +
                   std::to_string(opened.fileKind));

    Model scan, average;
    const std::size_t count = std::min<std::size_t>(size / R, 402);
    std::size_t skipped = 0;
    const std::uint8_t* first = nullptr;
    const std::uint8_t* last = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* record = data + i * R;
        if (!Measured(record, R)) {
            ++skipped;
            continue;
        }
        first = first ? first : record;
        last = record;
        const float f = static_cast<float>(At(record + 2));
        scan.insert_or_assign(f, static_cast<float>(At(record + 10)));
        if (R == 26)
            average.insert_or_assign(f, static_cast<float>(At(record + 18)));
    }
    CheckTrace(r.store.scanTrace, scan, "scan trace");
    CheckTrace(r.store.avTrace, average, "average trace");
    FUZZ_CHECK(r.store.import.skippedRows == skipped, std::to_string(r.store.import.skippedRows) +
                                                          " records skipped, " +
                                                          std::to_string(skipped) + " expected");
    FUZZ_CHECK(SameDouble(r.params.startFreq, At(first + 2)) &&
                   SameDouble(r.params.stopFreq, At(last + 2)) && r.params.freqStep == 0.002,
               "scan range " + Describe(r.params.startFreq) + " to " + Describe(r.params.stopFreq) +
                   " step " + Describe(r.params.freqStep));
    // The open empties what the file does not bring: final tests and the further
    // ranges; the header is not the file's.
    FUZZ_CHECK(r.store.finalTests.Empty() && r.params.rangeStep[3] == 0.0 &&
                   !r.store.textHeaderLoaded,
               "something of the measurement before stayed");
    return 0;
}
