// Whole number lines of a receiver text file through its reader, from a buffer and from
// a file, against the C library's reading of the line's pattern: trace, final-test,
// limit, transducer, scan-range and detector lines.
//
// Input: one byte that chooses the kind of line (and whether more text follows it in
// memory), then the rest of the line after its key; what follows the first line end
// becomes a line of no key after it, for the reader to read ahead into.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Patterns.h"
#include "record/DataStore.h"
#include "record/ReceiverText.h"
#include "ScanReference.h"

namespace {

const LinePattern* const kLines[] = {&kTraceLine,       &kAverageLine, &kFinalTestLine,
                                     &kFinalTestAvLine, &kLimitLine,   &kTransducerLine,
                                     &kRangeLine,       &kDetectorLine};

// What the line does to the records, read as `r` says.
Records Expected(const Records& before, const LinePattern* line, const ScanReading& r) {
    Records e = before;
    e.store.textHeaderLoaded = true;
    const auto value = [&](std::size_t i) { return static_cast<float>(r.values[i]); };
    if (line == &kTraceLine || line == &kAverageLine) {
        // A point needs both numbers, each a measurement: finite and within ±10^6. A
        // line without one is counted as a row that could not be read.
        if (r.matched == 3 && std::fabs(value(0)) <= 1e6f && std::fabs(value(1)) <= 1e6f)
            (line == &kTraceLine ? e.store.scanTrace : e.store.avTrace).Set(value(0), value(1));
        else
            e.store.import.skippedRows = 1;
    } else if (line == &kFinalTestLine || line == &kFinalTestAvLine) {
        // Every line is a row of its list; a number it does not give is none.
        const float none = std::numeric_limits<float>::quiet_NaN();
        const int column = line == &kFinalTestLine ? 0 : 1;
        e.store.finalTests.rows[column] = {
            {r.matched >= 1 ? value(0) : none, r.matched == 3 ? value(1) : none}};
    } else if (line == &kLimitLine || line == &kTransducerLine) {
        // The point counts, with 0 for a number that is not there.
        float* freq = line == &kLimitLine ? e.store.limits.limitFreq : e.store.pkqpTransducer.freq;
        float* level =
            line == &kLimitLine ? e.store.limits.limitLevel : e.store.pkqpTransducer.factor;
        freq[0] = r.matched >= 1 ? value(0) : 0.0f;
        level[0] = r.matched == 3 ? value(1) : 0.0f;
    } else if (line == &kRangeLine) {
        e.params.startFreq = r.matched >= 1 ? value(0) : 0.0f;
        e.params.stopFreq = r.matched >= 3 ? value(1) : 0.0f;
        e.params.freqStep = r.matched >= 5 ? value(2) : 0.0f;
    } else if (line == &kDetectorLine) {
        if (r.matched == 1) {
            const auto code = static_cast<std::int32_t>(r.values[0]);
            e.store.testHeader.detector = code;
            e.store.mainDetector = StatedDetector(code);
        }
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const LinePattern* line = kLines[(data[0] & 0x0F) % std::size(kLines)];
    const bool lastLine = data[0] & 0x10;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t lineEnd = input.find('\n');
    // A CR alone ends a line too: within the line it becomes a blank, as it is to the
    // C library, and only a CR right before the line end stays.
    std::string line1(input.substr(0, lineEnd));
    for (std::size_t i = 0; i + 1 < line1.size(); ++i)
        line1[i] = line1[i] == '\r' ? ' ' : line1[i];
    std::string_view rest = line1;
    std::string text = std::string(line->key) + line1;
    if (!lastLine && lineEnd != std::string_view::npos) {
        std::string more(input.substr(lineEnd + 1));
        for (char& c : more)
            c = c == '\n' || c == '\r' ? ' ' : c;
        text += "\n#" + more;
    }
    // The reader takes a CR at the end of a line as part of the line end.
    if (!rest.empty() && rest.back() == '\r')
        rest.remove_suffix(1);

    Records before = DefaultRecords();
    resetForTextFile(before.params, before.store);
    Records fromBuffer = before;
    readReceiverTextBuffer(text, fromBuffer.params, fromBuffer.store);
    Records fromFile = before;
    FUZZ_CHECK(
        readReceiverText(WriteScratchFile("line.bsa", text), fromFile.params, fromFile.store),
        "the file cannot be read back");
    FUZZ_CHECK(RecordsDifference(fromBuffer, fromFile).empty(),
               "\"" + Printable(text) + "\" read from a buffer and from a file: " +
                   RecordsDifference(fromBuffer, fromFile));

    if (std::memchr(rest.data(), 0, rest.size()))
        return 0; // beyond what the C library can read
    const std::vector<ScanReading> readings = ReferenceReadings(rest, line->rest);
    bool matches = false;
    std::string differences;
    for (const ScanReading& r : readings) {
        const std::string d = RecordsDifference(fromBuffer, Expected(before, line, r));
        matches = matches || d.empty();
        differences += "\n    " + DescribeReading(r) + ": " + d;
    }
    FUZZ_CHECK(matches,
               "\"" + Printable(text) + "\" is not read as the C library reads it:" + differences);
    return 0;
}
