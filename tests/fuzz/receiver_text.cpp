// The receiver text reader on any bytes: the same records from a buffer, from a path
// and from an open file, and every text field within its width.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/FileIo.h"
#include "record/DataStore.h"
#include "record/ReceiverText.h"

namespace {

template <std::size_t N> void CheckField(const char (&field)[N], const char* name) {
    FUZZ_CHECK(std::memchr(field, 0, N) != nullptr,
               std::string(name) + " has no terminator within its " + std::to_string(N) + " bytes");
}

void CheckTrace(const SpectrumTrace& trace, const char* name) {
    const auto points = trace.Points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        FUZZ_CHECK(std::fabs(points[i].freq) <= 1e6f && std::fabs(points[i].level) <= 1e6f,
                   std::string(name) + " holds a value that is no measurement at point " +
                       std::to_string(i));
        FUZZ_CHECK(i == 0 || points[i - 1].freq < points[i].freq,
                   std::string(name) + " is not in ascending frequency at point " +
                       std::to_string(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // A store that already holds something, as the document's does: the reader must
    // set what the file says, whatever was there.
    Records before = DefaultRecords();
    before.store.avTransducer.freq[0] = 1.0f;
    resetForTextFile(before.params, before.store);

    Records fromBuffer = before;
    readReceiverTextBuffer(text, fromBuffer.params, fromBuffer.store);

    const std::string path = WriteScratchFile("text.bsa", text);
    Records fromPath = before;
    FUZZ_CHECK(readReceiverText(path, fromPath.params, fromPath.store), "cannot read " + path);
    FUZZ_CHECK(RecordsDifference(fromBuffer, fromPath).empty(),
               "from a buffer and from a path: " + RecordsDifference(fromBuffer, fromPath));

    // From an open file, read from where it stands: the document's way.
    InputFile file;
    FUZZ_CHECK(file.Open(path), "cannot open " + path);
    Records fromFile = before;
    readReceiverText(file, fromFile.params, fromFile.store);
    FUZZ_CHECK(RecordsDifference(fromBuffer, fromFile).empty(),
               "from a buffer and from an open file: " + RecordsDifference(fromBuffer, fromFile));

    const Records& r = fromBuffer;
    FUZZ_CHECK(r.store.textHeaderLoaded, "the header is not marked as read");
    const TestHeader& h = r.store.testHeader;
    CheckField(h.operatorName, "operator");
    CheckField(h.testorgan, "testorgan");
    CheckField(h.eut, "eut");
    CheckField(h.testplace, "testplace");
    CheckField(h.testtime, "testtime");
    CheckField(h.ttime, "ttime");
    CheckField(h.remark, "remark");
    CheckField(h.limitLabel, "limitLabel");
    CheckField(h.transducerLabel, "transducerLabel");
    CheckField(r.store.namesInForce.limitName, "limitName");
    CheckField(r.store.namesInForce.transducerName, "transducerName");
    CheckTrace(r.store.scanTrace, "scan trace");
    CheckTrace(r.store.avTrace, "average trace");
    FUZZ_CHECK(r.store.limits.limitFreq[kTablePoints] == 0.0f,
               "the limit table's end marker was overwritten");
    // The AV transducer belongs to the settings, not to the file.
    FUZZ_CHECK(r.store.avTransducer.freq[0] == 1.0f, "the AV transducer was touched");
    return 0;
}
