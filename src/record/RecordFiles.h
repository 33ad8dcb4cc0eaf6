#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct MeasurementParams;
struct DataStore;

// The measuring receiver's raw result files: fixed-size little-endian records, one a
// frequency. 18-byte records carry one level, 26-byte records a main and an average
// level. There is no header: a file holding NUL bytes whose length fits and whose
// records make a measurement is one.

enum FileKind : int {
    kFileRecords18 = 0,
    kFileRecords26 = 1,
    kFileReceiverText = 2,
};

inline constexpr std::size_t kMaxRecords = 402;

// The kind of a file of `length` bytes: a multiple of 18 (0 included) first, then a
// multiple of 26, else a receiver text file.
FileKind FileKindForLength(std::uint64_t length);

// Whether `head` (the start of a file) holds a NUL byte. Every record does (the high
// byte of its leading count, the zero bytes of its doubles); text never does, so a
// file without one is no record file whatever its length.
bool HoldsNulByte(std::span<const unsigned char> head);

// Whether the records in `bytes` (the start of the file, up to 402 records) make a
// measurement: at least half of them hold values that are finite numbers within
// ±10^6, and one of those a frequency above 0. Random bytes of a fitting length do not.
bool RecordsHoldAMeasurement(std::span<const unsigned char> bytes, std::size_t recordSize);

// Read the records in `bytes` (the start of the file; records after the 402nd are
// ignored) into the traces, and set the first scan range from the first and the last
// of them. A record whose values are not all finite numbers within ±10^6 is skipped
// and counted in the store's skipped rows. The caller has run resetOnOpen. A file
// without a complete record of a measurement changes nothing more.
void readRecordFile18(std::span<const unsigned char> bytes, MeasurementParams& params,
                      DataStore& store);
void readRecordFile26(std::span<const unsigned char> bytes, MeasurementParams& params,
                      DataStore& store);
