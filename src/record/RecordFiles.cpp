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
float NarrowToFloat(double v) { return static_cast<float>(v); }

void ReadRecords(std::span<const unsigned char> bytes, std::size_t recordSize, bool withAverage,
                 MeasurementParams& params, DataStore& store) {
    std::size_t count = bytes.size() / recordSize;
    if (count > kMaxRecords)
        count = kMaxRecords;
    if (count == 0)
        return; // no record: no value to take
    const unsigned char* p = bytes.data();
    params.startFreq = DoubleAt(p + 2);
    for (std::size_t i = 0; i < count; ++i, p += recordSize) {
        float f = NarrowToFloat(DoubleAt(p + 2));
        store.scanTrace.Set(f, NarrowToFloat(DoubleAt(p + 10)));
        if (withAverage)
            store.avTrace.Set(f, NarrowToFloat(DoubleAt(p + 18)));
    }
    params.stopFreq = DoubleAt(p - recordSize + 2);
    params.freqStep = 0.002;
}

} // namespace

bool RecordsHoldAMeasurement(std::span<const unsigned char> bytes, std::size_t recordSize) {
    const std::size_t count = std::min(bytes.size() / recordSize, kMaxRecords);
    const std::size_t values = recordSize == 26 ? 3 : 2;
    bool anyFrequency = false;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* record = bytes.data() + i * recordSize;
        for (std::size_t k = 0; k < values; ++k) {
            const double v = DoubleAt(record + 2 + 8 * k);
            if (!std::isfinite(v) || std::fabs(v) > 1e6)
                return false;
        }
        anyFrequency = anyFrequency || DoubleAt(record + 2) > 0.0;
    }
    return anyFrequency;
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
