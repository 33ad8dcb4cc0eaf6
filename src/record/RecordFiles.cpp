#include "record/RecordFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "record/DataStore.h"
#include "record/MeasurementParams.h"

namespace {

double DoubleAt(const unsigned char* p) {
    static_assert(sizeof(double) == 8);
    double v;
    std::memcpy(&v, p, sizeof v); // records are little-endian, as is the host
    return v;
}

// Records carry doubles; the traces keep floats. A double beyond the float range
// becomes infinite (IEEE-754 rounding, well defined since float has infinities).
float NarrowToFloat(double v) {
    return static_cast<float>(v);
}

// A value that is no finite number, or lies beyond what any receiver measures, is no
// measurement.
bool IsMeasuredValue(double v) {
    return std::fabs(v) <= kMaxMeasuredValue;
}

bool IsMeasuredRecord(const unsigned char* record, std::size_t values) {
    for (std::size_t k = 0; k < values; ++k)
        if (!IsMeasuredValue(DoubleAt(record + 2 + 8 * k)))
            return false;
    return true;
}

void ReadRecords(std::span<const unsigned char> bytes, std::size_t recordSize, bool withAverage,
                 MeasurementParams& params, DataStore& store) {
    std::size_t count = bytes.size() / recordSize;
    if (count > kMaxRecords)
        count = kMaxRecords;
    const std::size_t values = withAverage ? 3 : 2;
    // The scan range runs from the first record read to the last; a record that is no
    // measurement is skipped and counted, as a row that could not be read.
    const unsigned char* first = nullptr;
    const unsigned char* last = nullptr;
    const unsigned char* p = bytes.data();
    for (std::size_t i = 0; i < count; ++i, p += recordSize) {
        if (!IsMeasuredRecord(p, values)) {
            ++store.import.skippedRows;
            continue;
        }
        if (!first)
            first = p;
        last = p;
        float f = NarrowToFloat(DoubleAt(p + 2));
        store.scanTrace.Set(f, NarrowToFloat(DoubleAt(p + 10)));
        if (withAverage)
            store.avTrace.Set(f, NarrowToFloat(DoubleAt(p + 18)));
    }
    if (!first)
        return; // no record: no value to take
    params.startFreq = DoubleAt(first + 2);
    params.stopFreq = DoubleAt(last + 2);
    params.freqStep = 0.002;
}

} // namespace

bool HoldsNulByte(std::span<const unsigned char> head) {
    return std::memchr(head.data(), 0, head.size()) != nullptr;
}

bool RecordsHoldAMeasurement(std::span<const unsigned char> bytes, std::size_t recordSize) {
    const std::size_t count = std::min(bytes.size() / recordSize, kMaxRecords);
    const std::size_t values = recordSize == 26 ? 3 : 2;
    std::size_t measured = 0;
    bool anyFrequency = false;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* record = bytes.data() + i * recordSize;
        if (!IsMeasuredRecord(record, values))
            continue;
        ++measured;
        anyFrequency = anyFrequency || DoubleAt(record + 2) > 0.0;
    }
    // A receiver may mark a few readings as overloaded; bytes that are mostly no
    // measurement are not its records.
    return anyFrequency && 2 * measured >= count;
}

FileKind FileKindForLength(std::uint64_t length) {
    if (length % 18 == 0)
        return kFileRecords18;
    if (length % 26 == 0)
        return kFileRecords26;
    return kFileReceiverText;
}

void readRecordFile18(std::span<const unsigned char> bytes, MeasurementParams& params,
                      DataStore& store) {
    ReadRecords(bytes, 18, false, params, store);
}

void readRecordFile26(std::span<const unsigned char> bytes, MeasurementParams& params,
                      DataStore& store) {
    ReadRecords(bytes, 26, true, params, store);
}
