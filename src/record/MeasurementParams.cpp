/*
 * Fills the record of settings with defaults and moves it to and from `param.bin` as raw bytes,
 * with no conversion of single fields. The reading and writing functions build the path the same
 * way, and all writes end in one helper that decides which failures are told. A whole save writes
 * the record as it stands, while a save of changes lays only the changed fields over what the file
 * now holds. That merge works from a table of field places, checked at compile time against the
 * record's size.
 */
#include "record/MeasurementParams.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/FileIo.h"
#include "platform/WorkingDirectory.h"
#include "record/DataStore.h"
#include "record/TextField.h"

// Does not touch limitName, avTransducerName, operatorName, testorgan, eut, testplace and
// storedBytes873, so a record that was never initialised is still partly undefined afterwards.
void applyDefaults(MeasurementParams& p, TestHeader& header) {
    p.storedInt0 = 0;
    p.detectorMode = kDetectorPeak;
    p.storedInt8 = 0;
    p.logFreqAxis = 1;
    p.storedInt16 = 1;
    p.storedInt20 = 0;
    p.measureTimeMs = 30;
    p.storedInt28 = 1;
    p.storedInt32 = 2;
    p.storedInt36 = 6;
    p.storedInt40 = 2;
    p.storedInt44 = 1;
    p.storedInt48 = 1;
    p.storedInt52 = 2;
    p.levelUnit = 0;
    p.storedInt60 = 0;
    p.storedInt64 = 0;
    p.storedInt68 = 1;
    p.storedInt72 = 2;
    ClearTextField(p.storedText76);
    ClearTextField(p.storedText89);
    ClearTextField(p.transducerName);
    ClearTextField(p.storedText141);
    ClearTextField(p.remark);
    p.storedDouble406 = 15.0;
    p.storedDouble414 = 0.001;
    p.storedDouble422 = 40.1;
    p.storedDouble430 = 40.1;
    p.storedDouble438 = -20.0;
    p.storedDouble446 = 0.0;
    ClearTextField(p.storedText454);
    p.storedInt467 = 0;
    p.startFreq = 0.15;
    p.stopFreq = 30.0;
    p.freqStep = 0.0;
    p.storedDouble495 = 0.002;
    p.levelTop = 100.0;
    p.levelBottom = 0.0;
    p.storedDouble519 = 6.0;
    ClearTextField(p.storedText527);
    // Element by element: the record is packed, so no reference to its doubles is taken.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 10; ++j)
            p.storedTable553[i][j] = 0.0;
    // Elements 0 and 1 are scan ranges 2 and 3; those of ranges 4 and 5 keep what they hold.
    for (int k = 0; k < 2; ++k) {
        p.rangeStart[k] = 0.0;
        p.rangeStop[k] = 0.0;
        p.rangeStep[k] = 0.0;
    }

    ClearHeaderTexts(header);
    // Differs on purpose of value from detectorMode above, which starts at peak: the two fields
    // are set independently.
    header.detector = kDetectorQuasiPeak;
}

namespace {

std::string ParamFilePath(const std::string& folder) {
    return SysdataPath(folder, "param.bin");
}

// Writes the record; a folder that does not take the file at all is no failure to tell.
std::optional<WriteFailure> WriteParamFile(const MeasurementParams& params,
                                           const std::string& folder) {
    std::string path = ParamFilePath(folder);
    // Tells the two kinds of failure apart: while it stays false the file was never begun, and the
    // function returns nothing, just as after a success.
    bool created = false;
    // errno has to be read directly after the failed write, since a further library call could
    // overwrite it.
    if (!WriteFileSafely(path,
                         std::string_view(reinterpret_cast<const char*>(&params), kParamFileSize),
                         &created) &&
        created)
        return WriteFailure{std::move(path), errno};
    return std::nullopt;
}

// Where each field of the record lies, for the save that writes back only the fields a
// window changed.
struct FieldPlace {
    std::size_t offset;
    std::size_t size;
};

#define RAVUR_FIELD(name)                                                                          \
    FieldPlace {                                                                                   \
        offsetof(MeasurementParams, name), sizeof(MeasurementParams::name)                         \
    }
// The order must follow the record, and a new field needs its entry at the same position. An entry
// is the smallest unit saved: one changed letter in `remark` writes all its 200 bytes. The twelve
// range entries fill bytes 881 to 977.
constexpr FieldPlace kFields[] = {
    RAVUR_FIELD(storedInt0),
    RAVUR_FIELD(detectorMode),
    RAVUR_FIELD(storedInt8),
    RAVUR_FIELD(logFreqAxis),
    RAVUR_FIELD(storedInt16),
    RAVUR_FIELD(storedInt20),
    RAVUR_FIELD(measureTimeMs),
    RAVUR_FIELD(storedInt28),
    RAVUR_FIELD(storedInt32),
    RAVUR_FIELD(storedInt36),
    RAVUR_FIELD(storedInt40),
    RAVUR_FIELD(storedInt44),
    RAVUR_FIELD(storedInt48),
    RAVUR_FIELD(storedInt52),
    RAVUR_FIELD(levelUnit),
    RAVUR_FIELD(storedInt60),
    RAVUR_FIELD(storedInt64),
    RAVUR_FIELD(storedInt68),
    RAVUR_FIELD(storedInt72),
    RAVUR_FIELD(storedText76),
    RAVUR_FIELD(storedText89),
    RAVUR_FIELD(limitName),
    RAVUR_FIELD(transducerName),
    RAVUR_FIELD(avTransducerName),
    RAVUR_FIELD(storedText141),
    RAVUR_FIELD(operatorName),
    RAVUR_FIELD(testorgan),
    RAVUR_FIELD(eut),
    RAVUR_FIELD(testplace),
    RAVUR_FIELD(remark),
    RAVUR_FIELD(storedDouble406),
    RAVUR_FIELD(storedDouble414),
    RAVUR_FIELD(storedDouble422),
    RAVUR_FIELD(storedDouble430),
    RAVUR_FIELD(storedDouble438),
    RAVUR_FIELD(storedDouble446),
    RAVUR_FIELD(storedText454),
    RAVUR_FIELD(storedInt467),
    RAVUR_FIELD(startFreq),
    RAVUR_FIELD(stopFreq),
    RAVUR_FIELD(freqStep),
    RAVUR_FIELD(storedDouble495),
    RAVUR_FIELD(levelTop),
    RAVUR_FIELD(levelBottom),
    RAVUR_FIELD(storedDouble519),
    RAVUR_FIELD(storedText527),
    RAVUR_FIELD(storedTable553),
    RAVUR_FIELD(storedBytes873),
    // The scan ranges element by element: a file may change one range and keep another.
    FieldPlace{offsetof(MeasurementParams, rangeStart) + 0, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStart) + 8, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStart) + 16, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStart) + 24, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStop) + 0, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStop) + 8, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStop) + 16, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStop) + 24, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStep) + 0, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStep) + 8, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStep) + 16, 8},
    FieldPlace{offsetof(MeasurementParams, rangeStep) + 24, 8},
};
#undef RAVUR_FIELD

// Each entry must begin where the one before ended: storedText76 lies at 76 with 13 bytes, so the
// next must lie at 89. A gap, an overlap or a swapped pair stops the build; a field left out would
// otherwise never be noticed as changed.
constexpr bool CoversTheRecord() {
    std::size_t next = 0;
    for (const FieldPlace& f : kFields) {
        if (f.offset != next)
            return false;
        next += f.size;
    }
    return next == kParamFileSize;
}
static_assert(CoversTheRecord(), "every byte of the record belongs to one field, in order");

} // namespace

// A file that cannot be opened gives 0, as an empty one does, and leaves the record alone. Bytes
// beyond the record's size are not read.
std::size_t readParamFile(MeasurementParams& params, const std::string& folder) {
    InputFile file;
    if (!file.Open(ParamFilePath(folder)))
        return 0;
    unsigned char bytes[kParamFileSize];
    const std::size_t got = file.ReadAt(0, bytes, kParamFileSize);
    // The bytes present replace the first bytes of the record; the rest keep what
    // they held.
    std::memcpy(&params, bytes, got);
    // With a file of 400 bytes, the fields before `remark` (at 206) and its first 194 bytes come
    // from the file; its last 6 bytes and everything after stay.
    return got;
}

// The record should hold its defaults before the call, because what the file lacks is completed
// from it and written back.
std::optional<WriteFailure> loadParamFile(MeasurementParams& params, const std::string& folder) {
    if (readParamFile(params, folder) < kParamFileSize)
        return WriteParamFile(params, folder);
    return std::nullopt;
}

// Replaces every field in the file, including those another window saved since; saveParamChanges
// is the one that keeps them.
std::optional<WriteFailure> saveParamFile(const MeasurementParams& params,
                                          const std::string& folder) {
    return WriteParamFile(params, folder);
}

std::optional<WriteFailure> saveParamChanges(const MeasurementParams& params,
                                             const MeasurementParams& atStart,
                                             const std::string& folder) {
    // Viewing the records as bytes is allowed for any type and needs no alignment, which the
    // packed doubles lack. The comparison is therefore of bits: 0.0 and -0.0 count as different,
    // as do bytes behind the end of a text.
    const auto* now = reinterpret_cast<const unsigned char*>(&params);
    const auto* before = reinterpret_cast<const unsigned char*>(&atStart);
    std::vector<FieldPlace> changed;
    for (const FieldPlace& f : kFields)
        if (std::memcmp(now + f.offset, before + f.offset, f.size) != 0)
            changed.push_back(f);
    if (changed.empty())
        return std::nullopt;
    // The order matters: the copy supplies bytes a short file lacks, the file then overrides it,
    // and the changed fields go on last. If startFreq went from 0.15 to 0.5 here while another
    // window saved levelTop as 80, the result holds 0.5 and 80. Where both changed the same field,
    // this window's value wins.
    MeasurementParams merged = params;
    readParamFile(merged, folder);
    auto* out = reinterpret_cast<unsigned char*>(&merged);
    for (const FieldPlace& f : changed)
        std::memcpy(out + f.offset, now + f.offset, f.size);
    return WriteParamFile(merged, folder);
}
