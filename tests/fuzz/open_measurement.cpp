// Opening a file as the document does, on any bytes: the kind is chosen by content (a
// receiver text file by its first line, then the records by NUL bytes, length and
// values, then a text file with a key anywhere); a file and the same bytes in memory
// open alike; a refused file changes nothing; an opened one shows that file alone, and
// its CSV export ends, with a row for at most each point.

#include <cstdint>
#include <cstring>
#include <string>

#include "cli/CsvExport.h"
#include "FuzzSupport.h"
#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/ReceiverText.h"
#include "record/RecordFiles.h"

namespace {

// A measurement shown before the open: every part of it is something an open must
// replace or keep.
Records Shown() {
    Records r = DefaultRecords();
    r.store.scanTrace.Set(1.0f, 10.0f);
    r.store.avTrace.Set(2.0f, 20.0f);
    r.store.finalTests.rows[0] = {{3.0f, 30.0f}};
    std::memcpy(r.store.testHeader.operatorName, "before", 7);
    r.store.textHeaderLoaded = true;
    r.store.limits.limitFreq[0] = 4.0f;
    r.store.limits.limitLevel[0] = 40.0f;
    r.store.pkqpTransducer.freq[0] = 5.0f;
    r.store.avTransducer.freq[0] = 6.0f;
    r.params.rangeStart[0] = 7.0;
    std::memcpy(r.params.limitName, "Shown", 6);
    return r;
}

std::string Describe(const OpenResult& r) {
    return std::string(r.opened ? "opened" : "not opened") +
           (r.noMeasurement ? ", no measurement" : "") + ", kind " + std::to_string(r.fileKind) +
           (r.error.empty() ? "" : ", " + r.error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const Records shown = Shown();

    Records fromBuffer = shown;
    const OpenResult b = OpenMeasurementBuffer(bytes, fromBuffer.params, fromBuffer.store);
    Records fromFile = shown;
    const OpenResult f =
        OpenMeasurementFile(WriteScratchFile("open.dat", bytes), fromFile.params, fromFile.store);
    FUZZ_CHECK(b.opened == f.opened && b.noMeasurement == f.noMeasurement &&
                   (!b.opened || b.fileKind == f.fileKind),
               "the buffer " + Describe(b) + ", the file " + Describe(f));
    FUZZ_CHECK(RecordsDifference(fromBuffer, fromFile).empty(),
               "the buffer and the file open differently: " +
                   RecordsDifference(fromBuffer, fromFile));

    if (!b.opened) {
        FUZZ_CHECK(b.noMeasurement, "bytes in memory always open or hold no measurement");
        FUZZ_CHECK(RecordsDifference(fromBuffer, shown).empty(),
                   "a refused file changed the records: " + RecordsDifference(fromBuffer, shown));
        FUZZ_CHECK(!BeginsWithReceiverTextKey(bytes), "a file that begins with a key is refused");
        return 0;
    }

    // Whatever the traces hold, the export walks them once: a row for each frequency of
    // either trace, then the final-test rows.
    const std::size_t points = fromBuffer.store.scanTrace.Size() + fromBuffer.store.avTrace.Size();
    const std::size_t rows =
        fromBuffer.store.finalTests.rows[0].size() + fromBuffer.store.finalTests.rows[1].size();
    const std::size_t csvBytes = FormatCsv(fromBuffer.store).size();
    FUZZ_CHECK(csvBytes <= 4096 + 64 * points + 256 * rows,
               "the CSV export of " + std::to_string(points) + " points has " +
                   std::to_string(csvBytes) + " bytes");

    // The file alone: what the chosen reader makes of it after the resets of an open.
    Records expected = shown;
    const std::span<const unsigned char> all(data, size);
    switch (b.fileKind) {
    case kFileReceiverText:
        // Other receivers' exports open as this kind too, each read by its own reader
        // (and fuzzed by its own target); a first line with a key is ours before theirs.
        if (!BeginsWithReceiverTextKey(bytes))
            return 0;
        resetForTextFile(expected.params, expected.store);
        readReceiverTextBuffer(bytes, expected.params, expected.store);
        PutTablesInForceAfterOpen(true, expected.params, expected.store);
        break;
    case kFileRecords18:
        FUZZ_CHECK(size % 18 == 0 && !BeginsWithReceiverTextKey(bytes) &&
                       std::memchr(data, 0, size),
                   "18-byte records in a file of " + std::to_string(size) + " bytes");
        resetOnOpen(expected.params, expected.store);
        readRecordFile18(all, expected.params, expected.store);
        PutTablesInForceAfterOpen(false, expected.params, expected.store);
        break;
    case kFileRecords26:
        FUZZ_CHECK(size % 26 == 0 && !BeginsWithReceiverTextKey(bytes) &&
                       std::memchr(data, 0, size),
                   "26-byte records in a file of " + std::to_string(size) + " bytes");
        resetOnOpen(expected.params, expected.store);
        readRecordFile26(all, expected.params, expected.store);
        PutTablesInForceAfterOpen(false, expected.params, expected.store);
        break;
    default:
        FUZZ_CHECK(false, "unknown file kind " + std::to_string(b.fileKind));
    }
    FUZZ_CHECK(RecordsDifference(fromBuffer, expected).empty(),
               "the open is not the reader after the resets: " +
                   RecordsDifference(fromBuffer, expected));
    return 0;
}
