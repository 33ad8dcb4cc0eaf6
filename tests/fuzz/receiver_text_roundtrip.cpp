// The receiver text writer, then the reader, against the records the writer was given:
// what is read back is what was written, to the precision of the format - "%.3f" for
// the scan ranges, the final tests, the limit and transducer points, six significant
// digits ("%g") for the traces - and as the format's rules have it for what cannot come
// back as it was: values of 0 or less that the writer leaves out (a range with one
// takes the next range's place), rows after a final test at 0, points after a limit or
// factor of 0 or less, trace points that print alike (the later level stays), trace
// points that are no measurement (skipped and counted), texts without their leading
// blanks and cut to the field they are read into.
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
        for (int i = 0, n = in.Byte() % 101; i < n; ++i) {
            s.finalTests.finalTestFreq[i][column] = in.Float();
            s.finalTests.finalTestLevel[i][column] = in.Float();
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

// A number as the format writes it and the C library reads it back.
float Back(const char* format, double value) {
    char text[400];
    std::snprintf(text, sizeof text, format, value);
    return std::strtof(text, nullptr);
}
float Fixed3(double value) {
    return Back("%.3f", value);
}
float General(float value) {
    return Back("%g", static_cast<double>(value));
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

    // The traces: a later point that prints like an earlier one replaces its level; a
    // point that reads back as no measurement (not finite, or beyond +-10^6) is skipped
    // and counted.
    e.store.import = ImportInfo{};
    for (auto [from, to] :
         {std::pair{&s.scanTrace, &e.store.scanTrace}, std::pair{&s.avTrace, &e.store.avTrace}}) {
        std::map<float, float> points;
        for (const auto& pt : from->Points()) {
            const float f = General(pt.freq), level = General(pt.level);
            if (std::fabs(f) <= 1e6f && std::fabs(level) <= 1e6f)
                points.insert_or_assign(f, level);
            else
                ++e.store.import.skippedRows;
        }
        to->Clear();
        for (const auto& [f, level] : points)
            to->Set(f, level);
    }

    e.store.finalTests = FinalTestTable{};
    for (int column = 0; column < 2; ++column) {
        if (!(s.finalTests.finalTestFreq[0][column] > 0.0f))
            continue;
        for (int i = 0, row = 0; i < kFinalTestRows; ++i) {
            const float f = s.finalTests.finalTestFreq[i][column];
            if (f > 0.0f) {
                e.store.finalTests.finalTestFreq[row][column] = Fixed3(f);
                e.store.finalTests.finalTestLevel[row][column] =
                    Fixed3(s.finalTests.finalTestLevel[i][column]);
                ++row;
            }
            if (f == 0.0f)
                break;
        }
    }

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
    return 0;
}
