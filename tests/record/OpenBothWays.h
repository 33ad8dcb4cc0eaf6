/*
 * Reads one string of bytes twice, from memory and from a file written for it, each time into
 * fresh records, so a test that inspects the returned set also covers the other way of reading.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/MeasurementParams.h"
#include "support/TestSupport.h"

// A file opened as the program opens it, into records of its own.
struct Opened {
    MeasurementParams params{};
    DataStore store;
    OpenResult result;
    // Both sets start from the same defaults, so a field the bytes leave alone still compares
    // equal.
    Opened() { applyDefaults(params, store.testHeader); }
};

// Opens `bytes` from a buffer and from a file, checks that both give the same records,
// and returns the first.
inline Opened Open(const std::string& bytes) {
    Opened fromBuffer;
    fromBuffer.result = OpenMeasurementBuffer(bytes, fromBuffer.params, fromBuffer.store);
    TempDir dir;
    WriteFileBytes(dir.File("export"), bytes);
    Opened fromFile;
    fromFile.result = OpenMeasurementFile(dir.File("export"), fromFile.params, fromFile.store);
    // EXPECT, since gtest's ASSERT needs a void function; after a mismatch the remaining checks
    // still run.
    EXPECT_EQ(fromFile.result.opened, fromBuffer.result.opened);
    EXPECT_EQ(fromFile.result.reason, fromBuffer.result.reason);
    // Traces are compared by number of points, not point by point.
    EXPECT_EQ(fromFile.store.scanTrace.Size(), fromBuffer.store.scanTrace.Size());
    EXPECT_EQ(fromFile.store.avTrace.Size(), fromBuffer.store.avTrace.Size());
    // Compared as bytes, so a NaN matches an identical NaN, which == would reject.
    EXPECT_EQ(std::memcmp(&fromFile.params, &fromBuffer.params, sizeof fromFile.params), 0);
    EXPECT_EQ(std::memcmp(&fromFile.store.testHeader, &fromBuffer.store.testHeader,
                          sizeof fromFile.store.testHeader),
              0);
    EXPECT_EQ(fromFile.store.import.unused, fromBuffer.store.import.unused);
    EXPECT_EQ(fromFile.store.import.frequencyUnit, fromBuffer.store.import.frequencyUnit);
    EXPECT_EQ(fromFile.store.import.skippedRows, fromBuffer.store.import.skippedRows);
    EXPECT_EQ(fromFile.store.levelUnit, fromBuffer.store.levelUnit);
    EXPECT_EQ(fromFile.store.mainDetector, fromBuffer.store.mainDetector);
    EXPECT_EQ(fromFile.store.import.bandwidths.size(), fromBuffer.store.import.bandwidths.size());
    return fromBuffer;
}
