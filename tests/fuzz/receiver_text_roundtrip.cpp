// The receiver text writer, then the reader, against the records the writer was given:
// every number read back is the float the store held (a scan range, a double, as the
// float the reader makes of it), whatever digits the format's "%.3f" and "%g" would have
// left - and as the format's rules have it for what cannot come back as it was: values
// of 0 or less that the writer leaves out (a range with one takes the next range's
// place), rows after a final test at 0, points after a limit or factor of 0 or less,
// trace points that are no measurement (not finite, or beyond ±10^6: skipped and
// counted), texts without their leading blanks and cut to the field they are read into.
// A file whose numbers the format's own digits give back is written with those digits.
//
// Input: the records, part by part (see Generate).

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "record/DataStore.h"
#include "record/MeasurementFile.h"
#include "record/NumberFormat.h"
#include "record/ReceiverText.h"
#include "record/TextField.h"
#include "record/TextScan.h"

namespace {

using namespace std::string_view_literals;

// No line ends in a text: the writer would end its line there, and what follows would
// be read as a line of its own. A zero ends a field.
constexpr std::string_view kNotInText = "\0\r\n"sv;

Records Generate(ByteReader& in) {
    Records w = DefaultRecords();
    MeasurementParams& p = w.params;
    DataStore& s = w.store;
    SetTextField(p.operatorName, in.Text(16, kNotInText));
    SetTextField(p.testorgan, in.Text(16, kNotInText));
    SetTextField(p.eut, in.Text(16, kNotInText));
    SetTextField(p.testplace, in.Text(16, kNotInText));
    SetTextField(p.remark, in.Text(220, kNotInText));
    SetTextField(p.limitName, in.Text(16, kNotInText));
    SetTextField(p.transducerName, in.Text(16, kNotInText));
    SetTextField(s.namesInForce.limitName, in.Text(16, kNotInText));
    SetTextField(s.namesInForce.transducerName, in.Text(16, kNotInText));
    p.detectorMode = static_cast<std::int32_t>(in.U32());
    p.measureTimeMs = static_cast<std::int32_t>(in.U32());
    p.startFreq = in.Double();
    p.stopFreq = in.Double();
    p.freqStep = in.Double();
    for (int k = 0; k < 4; ++k) {
        p.rangeStart[k] = in.Double();
        p.rangeStop[k] = in.Double();
        p.rangeStep[k] = in.Double();
    }

    s.textHeaderLoaded = in.Bool();
    if (s.textHeaderLoaded) {
        TestHeader& h = s.testHeader;
        SetTextField(h.operatorName, in.Text(16, kNotInText));
        SetTextField(h.testorgan, in.Text(16, kNotInText));
        SetTextField(h.eut, in.Text(16, kNotInText));
        SetTextField(h.testplace, in.Text(16, kNotInText));
        SetTextField(h.testtime, in.Text(32, kNotInText));
        SetTextField(h.ttime, in.Text(12, kNotInText));
        SetTextField(h.remark, in.Text(110, kNotInText));
        h.detector = static_cast<std::int32_t>(in.U32());
    }
    for (SpectrumTrace* trace : {&s.scanTrace, &s.avTrace})
        for (int n = in.Byte() % 41; n > 0; --n) {
            const float f = in.Float();
            trace->Set(f, in.Float());
        }
    for (int column = 0; column < 2; ++column)
        for (int i = 0, n = in.Byte() % 121; i < n; ++i) {
            const float f = in.Float();
            s.finalTests.rows[column].push_back({f, in.Float()});
        }
    for (int i = 0, n = in.Byte() % 101; i < n; ++i) {
        s.limits.limitFreq[i] = in.Float();
        s.limits.limitLevel[i] = in.Float();
    }
    for (int i = 0, n = in.Byte() % 101; i < n; ++i) {
        s.pkqpTransducer.freq[i] = in.Float();
        s.pkqpTransducer.factor[i] = in.Float();
    }
    s.avTransducer.freq[0] = in.Float();
    s.avTransducer.factor[0] = in.Float();
    return w;
}

// What the store holds after reading a number written from `value`.
float Fixed3(double value) {
    // A NaN is written "nan" or "-nan": its payload is not.
    if (std::isnan(value))
        return std::strtof(std::signbit(value) ? "-nan" : "nan", nullptr);
    return RoundToFloat(value);
}

// Whether the C library gives `value` back from `text`.
bool GivesBack(const char* text, float value) {
    const float back = std::strtof(text, nullptr);
    return back == value || (std::isnan(back) && std::isnan(value));
}

// Every "startfreq:", "tablefreq:", "limitfreq:", "freq:" ... line of `text` whose
// numbers the format's own digits ("%.3f", "%g") give back as they are written.
bool WrittenAsTheFormatSays(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 2;
        const bool general = line.starts_with("freq:") || line.starts_with("avfreq:");
        const bool fixed = line.starts_with("startfreq:") || line.starts_with("tablefreq") ||
                           line.starts_with("limitfreq:") || line.starts_with("tdrfreq:");
        if (!general && !fixed)
            continue;
        // The numbers after each colon, as written.
        for (std::size_t colon = line.find(':'); colon != std::string::npos;
             colon = line.find(':', colon + 1)) {
            const char* number = line.c_str() + colon + 1;
            const float value = std::strtof(number, nullptr);
            char own[400];
            std::snprintf(own, sizeof own, general ? "%g" : "%.3f",
                          general ? static_cast<double>(value) : std::strtod(number, nullptr));
            const std::size_t length = std::strcspn(number, " ");
            if (GivesBack(own, value) && std::string_view(number, length) != own)
                return false;
        }
    }
    return true;
}

// A text as the reader takes it: without the blanks after the key.
std::string_view Unblanked(std::string_view text) {
    while (!text.empty() && IsScanSpace(text.front()))
        text.remove_prefix(1);
    return text;
}

template <std::size_t N> void ReadBack(char (&field)[N], std::string_view written) {
    SetTextField(field, Unblanked(written));
}

// The records a save and a reopen of `w` give, by the rules of the format.
Records Expected(const Records& w) {
    const MeasurementParams& p = w.params;
    const DataStore& s = w.store;
    Records e = w;

    // The ranges, in the order they are written: the first sets range 1, the next ones
    // ranges 2 to 5; what is not written is 0 after the open.
    for (int k = 0; k < 4; ++k)
        e.params.rangeStart[k] = e.params.rangeStop[k] = e.params.rangeStep[k] = 0.0;
    int line = 0;
    const auto range = [&](double start, double stop, double step) {
        if (!(start > 0 && stop > 0 && step > 0))
            return;
        if (line == 0) {
            e.params.startFreq = Fixed3(start);
            e.params.stopFreq = Fixed3(stop);
            e.params.freqStep = Fixed3(step);
        } else {
            e.params.rangeStart[line - 1] = Fixed3(start);
            e.params.rangeStop[line - 1] = Fixed3(stop);
            e.params.rangeStep[line - 1] = Fixed3(step);
        }
        ++line;
    };
    range(p.startFreq, p.stopFreq, p.freqStep);
    for (int k = 0; k < 4; ++k)
        range(p.rangeStart[k], p.rangeStop[k], p.rangeStep[k]);
    // The names written are those of the tables in force; the choice stays the settings'.
    ReadBack(e.store.namesInForce.limitName, GetTextField(s.namesInForce.limitName));
    ReadBack(e.store.namesInForce.transducerName, GetTextField(s.namesInForce.transducerName));

    // The traces: every point that is a measurement comes back as it was.
    e.store.import = ImportInfo{};
    for (auto [from, to] :
         {std::pair{&s.scanTrace, &e.store.scanTrace}, std::pair{&s.avTrace, &e.store.avTrace}}) {
        to->Clear();
        for (const auto& pt : from->Points()) {
            if (std::fabs(pt.freq) <= 1e6f && std::fabs(pt.level) <= 1e6f)
                to->Set(pt.freq, pt.level);
            else
                ++e.store.import.skippedRows;
        }
    }

    e.store.finalTests = FinalTestTable{};
    // Every row but a receiver's padding, however many, whatever its numbers.
    for (int column = 0; column < 2; ++column)
        for (const FinalTestPoint& row : s.finalTests.rows[column])
            if (!IsPaddingRow(row))
                e.store.finalTests.rows[column].push_back({Fixed3(row.freq), Fixed3(row.level)});

    e.store.limits = LimitTable{};
    for (int i = 0;
         i < kTablePoints && s.limits.limitFreq[i] > 0.0f && s.limits.limitLevel[i] > 0.0f; ++i) {
        e.store.limits.limitFreq[i] = Fixed3(s.limits.limitFreq[i]);
        e.store.limits.limitLevel[i] = Fixed3(s.limits.limitLevel[i]);
    }
    e.store.pkqpTransducer = TransducerTable{};
    for (int i = 0;
         i < kTablePoints && s.pkqpTransducer.freq[i] > 0.0f && s.pkqpTransducer.factor[i] > 0.0f;
         ++i) {
        e.store.pkqpTransducer.freq[i] = Fixed3(s.pkqpTransducer.freq[i]);
        e.store.pkqpTransducer.factor[i] = Fixed3(s.pkqpTransducer.factor[i]);
    }
    // A file saved without limit lines is judged by the choice when it is opened again.
    PutTablesInForceAfterOpen(true, e.params, e.store);

    // The header: the measurement's own when it came with one, else the settings' at
    // the time of saving.
    TestHeader& h = e.store.testHeader;
    h = TestHeader{};
    if (s.textHeaderLoaded) {
        const TestHeader& from = s.testHeader;
        ReadBack(h.operatorName, GetTextField(from.operatorName));
        ReadBack(h.testorgan, GetTextField(from.testorgan));
        ReadBack(h.eut, GetTextField(from.eut));
        ReadBack(h.testplace, GetTextField(from.testplace));
        ReadBack(h.testtime, GetTextField(from.testtime));
        ReadBack(h.ttime, GetTextField(from.ttime));
        ReadBack(h.remark, GetTextField(from.remark));
        h.detector = from.detector;
    } else {
        ReadBack(h.operatorName, GetTextField(p.operatorName));
        ReadBack(h.testorgan, GetTextField(p.testorgan));
        ReadBack(h.eut, GetTextField(p.eut));
        ReadBack(h.testplace, GetTextField(p.testplace));
        ReadBack(h.testtime, "2024/2/29/13:7");
        ReadBack(h.ttime, std::to_string(p.measureTimeMs));
        ReadBack(h.remark, GetTextField(p.remark));
        h.detector = p.detectorMode;
    }
    // The file always states its detector: the one written.
    e.store.mainDetector = StatedDetector(h.detector);
    e.store.textHeaderLoaded = true;
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    const Records written = Generate(in);
    std::tm savedAt{};
    savedAt.tm_year = 2024 - 1900;
    savedAt.tm_mon = 1;
    savedAt.tm_mday = 29;
    savedAt.tm_hour = 13;
    savedAt.tm_min = 7;
    const std::string text = FormatReceiverText(written.params, written.store, savedAt);

    // Saved and opened again in the same program: the records are the ones written.
    Records read = written;
    const OpenResult opened = OpenMeasurementBuffer(text, read.params, read.store);
    FUZZ_CHECK(opened.opened && opened.fileKind == kFileReceiverText,
               "the saved file does not open as a receiver text file");
    const Records expected = Expected(written);
    FUZZ_CHECK(RecordsDifference(read, expected).empty(),
               RecordsDifference(read, expected) + "\n  in the file:\n" + Printable(text));
    FUZZ_CHECK(WrittenAsTheFormatSays(text),
               "a number is written with more digits than it needs:\n" + Printable(text));
    return 0;
}
