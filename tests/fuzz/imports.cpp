// Other receivers' exports, on any bytes: a file the recognition takes is read the same
// from a file and from its bytes in memory, and cut into small blocks read side by side
// as it is read in one block; it opens as a measurement, leaving no point
// without a frequency or beyond any scale, no text beyond its field and no range the
// record cannot hold, or it is refused with a reason and changes nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "platform/FileIo.h"
#include "record/DataStore.h"
#include "record/imports/ImportReaders.h"
#include "record/imports/Imports.h"
#include "record/MeasurementFile.h"

namespace {

std::string DescribeImport(const ImportInfo& i) {
    std::string out = i.format + ", unit '" + i.levelUnit + "', frequencies in '" +
                      i.frequencyUnit + "', skipped " + std::to_string(i.skippedRows) + ", unused";
    for (const std::string& u : i.unused)
        out += " '" + u + "'";
    return out;
}

// Where two reads of an export differ, in words; empty when they do not.
std::string ReadDifference(const ImportedMeasurement& a, const ImportedMeasurement& b) {
    std::string out;
    const auto note = [&](bool same, const char* what) {
        if (!same)
            out += std::string(what) + "; ";
    };
    note(a.refusal == b.refusal, ("refusal '" + a.refusal + "' / '" + b.refusal + "'").c_str());
    for (const auto trace : {&ImportedMeasurement::main, &ImportedMeasurement::average}) {
        const auto x = (a.*trace).Points(), y = (b.*trace).Points();
        note(x.size() == y.size() &&
                 std::equal(x.begin(), x.end(), y.begin(),
                            [](const SpectrumTrace::Point& p, const SpectrumTrace::Point& q) {
                                return std::memcmp(&p, &q, sizeof p) == 0;
                            }) &&
                 (a.*trace).Replaced() == (b.*trace).Replaced(),
             trace == &ImportedMeasurement::main ? "main trace" : "average trace");
    }
    const ImportFindings &f = a.found, &g = b.found;
    note(f.testtime == g.testtime && f.eut == g.eut && f.operatorName == g.operatorName,
         "header texts");
    note(f.levelUnit == g.levelUnit && f.frequencyUnit == g.frequencyUnit, "units");
    note(f.ranges == g.ranges, "ranges");
    note(f.bandwidths == g.bandwidths, "bandwidths");
    note(f.main == g.main && f.mainDetector == g.mainDetector && f.average == g.average,
         "traces found");
    note(f.unused == g.unused, "unused");
    note(f.skippedRows == g.skippedRows,
         ("skipped " + std::to_string(f.skippedRows) + " / " + std::to_string(g.skippedRows))
             .c_str());
    note(f.noTrace == g.noTrace, "no trace");
    return out;
}

// Where the lines that a table's reader takes with their text end (its preamble, names
// and units; a line end is CR, LF or CR LF); 0 for a trace export, whose reader takes
// the text of every line it needs anyway.
std::uint64_t HeaderEnd(const ImportPlan& plan, std::string_view bytes) {
    if (plan.format != ImportFormat::DelimitedTable)
        return 0;
    std::size_t lines = DelimitedTableReader::HeaderLines(plan.table);
    std::size_t at = 0;
    for (; lines > 0 && at < bytes.size(); ++at) {
        if (bytes[at] == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n')
            ++at;
        if (bytes[at] == '\r' || bytes[at] == '\n')
            --lines;
    }
    return at;
}

bool SameImport(const ImportInfo& a, const ImportInfo& b) {
    return a.format == b.format && a.levelUnit == b.levelUnit &&
           a.frequencyUnit == b.frequencyUnit && a.unused == b.unused &&
           a.skippedRows == b.skippedRows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SilenceMessages();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ImportPlan plan = RecognizeImport(bytes, true);
    if (plan.format == ImportFormat::None)
        return 0;

    // Blocks of a size the input chooses, on three threads, as one block on one.
    const ImportedMeasurement whole =
        ReadImportedMeasurement(plan, bytes, {1, std::uint64_t{1} << 40});
    const std::uint64_t block = 1 + (size > 0 ? data[size - 1] % 23 : 0);
    const ImportedMeasurement blocked = ReadImportedMeasurement(plan, bytes, {3, block});
    FUZZ_CHECK(ReadDifference(whole, blocked).empty(),
               "blocks of " + std::to_string(block) +
                   " bytes read otherwise than one block: " + ReadDifference(whole, blocked));

    // The rows after the header read on their short way wherever they can be (not only
    // after the first 64 KiB): as the general reading reads them.
    if (plan.encoding == TextEncoding::Bytes) {
        ImportPlan rowsAfterHeader = plan;
        rowsAfterHeader.headBytes = std::min(plan.headBytes, HeaderEnd(plan, bytes));
        const ImportedMeasurement shortWay =
            ReadImportedMeasurement(rowsAfterHeader, bytes, {3, block});
        FUZZ_CHECK(ReadDifference(whole, shortWay).empty(),
                   "the rows read on the short way read otherwise: " +
                       ReadDifference(whole, shortWay));
    }

    Records fromBuffer = DefaultRecords();
    resetOnOpen(fromBuffer.params, fromBuffer.store);
    const std::string refusal = ReadImport(plan, bytes, fromBuffer.params, fromBuffer.store);

    Records fromFile = DefaultRecords();
    resetOnOpen(fromFile.params, fromFile.store);
    InputFile file;
    FUZZ_CHECK(file.Open(WriteScratchFile("export.txt", bytes)), "the scratch file opens");
    const std::string fileRefusal = ReadImport(plan, file, fromFile.params, fromFile.store);
    FUZZ_CHECK(refusal == fileRefusal,
               "the buffer was refused for '" + refusal + "', the file for '" + fileRefusal + "'");
    FUZZ_CHECK(RecordsDifference(fromBuffer, fromFile).empty(),
               "the buffer and the file read differently: " +
                   RecordsDifference(fromBuffer, fromFile));
    FUZZ_CHECK(SameImport(fromBuffer.store.import, fromFile.store.import),
               "the buffer found " + DescribeImport(fromBuffer.store.import) + ", the file " +
                   DescribeImport(fromFile.store.import));

    const DataStore& s = fromBuffer.store;
    if (!refusal.empty()) {
        FUZZ_CHECK(s.scanTrace.Empty() && s.avTrace.Empty() && s.import.format.empty(),
                   "a refused export filled the store");
    } else {
        FUZZ_CHECK(!s.scanTrace.Empty() || !s.avTrace.Empty(), "an export opened without a point");
        for (const SpectrumTrace* t : {&s.scanTrace, &s.avTrace})
            for (const SpectrumTrace::Point& p : t->Points())
                FUZZ_CHECK(std::fabs(p.freq) <= 1e6f && std::fabs(p.level) <= 1e6f,
                           "a point without a frequency or level within any scale");
        // Each text ends within its own field (the time's is wider than the others).
        const TestHeader& h = s.testHeader;
        FUZZ_CHECK(std::memchr(h.testtime, 0, sizeof h.testtime) != nullptr &&
                       std::memchr(h.eut, 0, sizeof h.eut) != nullptr &&
                       std::memchr(h.operatorName, 0, sizeof h.operatorName) != nullptr,
                   "a text beyond its field");
        FUZZ_CHECK(s.textHeaderLoaded, "an import carries a header of its own");
    }

    // What the recognition takes, the document's open opens (perhaps as a receiver text
    // file, which goes first), or refuses for the same reason.
    Records opened = DefaultRecords();
    const OpenResult r = OpenMeasurementBuffer(bytes, opened.params, opened.store);
    FUZZ_CHECK(r.opened || !refusal.empty(), "a recognised export does not open: " + r.error);
    FUZZ_CHECK(!r.opened || opened.store.import.format.empty() || refusal.empty(),
               "a refused export opened as one");
    FUZZ_CHECK(r.opened || (r.noMeasurement && r.reason == refusal),
               "a refused export is refused for another reason: " + r.reason);
    return 0;
}
