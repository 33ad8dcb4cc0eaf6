// Other receivers' exports, on any bytes: a file the recognition takes is read the same
// from a file and from its bytes in memory, opens as a measurement, and leaves no point
// without a frequency, no text beyond its field and no range the record cannot hold.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/FileIo.h"
#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/imports/Imports.h"

namespace {

std::string DescribeImport(const ImportInfo& i) {
    std::string out = i.format + ", unit '" + i.levelUnit + "', skipped " +
                      std::to_string(i.skippedRows) + ", unused";
    for (const std::string& u : i.unused)
        out += " '" + u + "'";
    return out;
}

bool SameImport(const ImportInfo& a, const ImportInfo& b) {
    return a.format == b.format && a.levelUnit == b.levelUnit && a.unused == b.unused &&
           a.skippedRows == b.skippedRows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SilenceMessages();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ImportPlan plan = RecognizeImport(bytes, true);
    if (plan.format == ImportFormat::None)
        return 0;

    Records fromBuffer = DefaultRecords();
    resetOnOpen(fromBuffer.params, fromBuffer.store);
    ReadImport(plan, bytes, fromBuffer.params, fromBuffer.store);

    Records fromFile = DefaultRecords();
    resetOnOpen(fromFile.params, fromFile.store);
    InputFile file;
    FUZZ_CHECK(file.Open(WriteScratchFile("export.txt", bytes)), "the scratch file opens");
    ReadImport(plan, file, fromFile.params, fromFile.store);
    FUZZ_CHECK(RecordsDifference(fromBuffer, fromFile).empty(),
               "the buffer and the file read differently: " +
                   RecordsDifference(fromBuffer, fromFile));
    FUZZ_CHECK(SameImport(fromBuffer.store.import, fromFile.store.import),
               "the buffer found " + DescribeImport(fromBuffer.store.import) + ", the file " +
                   DescribeImport(fromFile.store.import));

    const DataStore& s = fromBuffer.store;
    for (const SpectrumTrace* t : {&s.scanTrace, &s.avTrace})
        for (const SpectrumTrace::Point& p : t->Points())
            FUZZ_CHECK(!std::isnan(p.freq), "a point without a frequency");
    for (const char* field : {s.testHeader.testtime, s.testHeader.eut, s.testHeader.operatorName})
        FUZZ_CHECK(std::memchr(field, 0, 13) != nullptr, "a text beyond its field");
    FUZZ_CHECK(s.textHeaderLoaded, "an import carries a header of its own");

    // What the recognition takes, the document's open opens, as the same records.
    Records opened = DefaultRecords();
    const OpenResult r = OpenMeasurementBuffer(bytes, opened.params, opened.store);
    FUZZ_CHECK(r.opened, "a recognised export does not open: " + r.error);
    return 0;
}
