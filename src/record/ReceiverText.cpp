#include "record/ReceiverText.h"

#include <cstring>

#include "platform/Messages.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"
#include "record/TextField.h"
#include "record/TextScan.h"

namespace {

constexpr std::string_view kEol = "\r\n";

void AppendTextLine(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += value;
    out += kEol;
}

void AppendRangeLine(std::string& out, double start, double stop, double step) {
    out += "startfreq:";
    AppendFixed(out, start, 3);
    out += " endfreq:";
    AppendFixed(out, stop, 3);
    out += " freqstep:";
    AppendFixed(out, step, 3);
    out += kEol;
}

void AppendPairLine(std::string& out, std::string_view key1, double v1, std::string_view key2,
                    double v2) {
    out += key1;
    AppendFixed(out, v1, 3);
    out += key2;
    AppendFixed(out, v2, 3);
    out += kEol;
}

void AppendTrace(std::string& out, const SpectrumTrace& trace, std::string_view freqKey,
                 std::string_view levelKey) {
    for (const auto& pt : trace.Points()) {
        out += freqKey;
        AppendGeneral(out, pt.freq);
        out += levelKey;
        AppendGeneral(out, pt.level);
        out += kEol;
    }
}

// One column of the final-test table: rows up to the first frequency of exactly 0;
// rows with a negative frequency are skipped.
void AppendFinalTests(std::string& out, const FinalTestTable& t, int column,
                      std::string_view freqKey, std::string_view levelKey) {
    for (int i = 0; i < kFinalTestRows; ++i) {
        float f = t.finalTestFreq[i][column];
        if (f > 0.0f)
            AppendPairLine(out, freqKey, f, levelKey, t.finalTestLevel[i][column]);
        if (f == 0.0f)
            break;
    }
}

} // namespace

std::string FormatReceiverText(const MeasurementParams& p, const DataStore& store,
                               const std::tm& savedAt) {
    std::string out;
    out.reserve(512 + (store.scanTrace.Size() + store.avTrace.Size()) * 28);

    if (store.textHeaderLoaded) {
        // The measurement came with its own header: it goes back into the file as it
        // was read, so that saving a file loses none of what it said about the test.
        const TestHeader& h = store.testHeader;
        AppendTextLine(out, "operator:", GetTextField(h.operatorName));
        AppendTextLine(out, "testorgan:", GetTextField(h.testorgan));
        AppendTextLine(out, "eut:", GetTextField(h.eut));
        AppendTextLine(out, "testplace:", GetTextField(h.testplace));
        AppendTextLine(out, "testtime:", GetTextField(h.testtime));
        out += "detector:";
        AppendInt(out, h.detector);
        out += kEol;
        AppendTextLine(out, "ttime:", GetTextField(h.ttime));
        AppendTextLine(out, "remark:", GetTextField(h.remark));
    } else {
        AppendTextLine(out, "operator:", GetTextField(p.operatorName));
        AppendTextLine(out, "testorgan:", GetTextField(p.testorgan));
        AppendTextLine(out, "eut:", GetTextField(p.eut));
        AppendTextLine(out, "testplace:", GetTextField(p.testplace));
        out += "testtime:";
        AppendTestTime(out, savedAt.tm_year + 1900, savedAt.tm_mon + 1, savedAt.tm_mday,
                       savedAt.tm_hour, savedAt.tm_min);
        out += kEol;
        out += "detector:";
        AppendInt(out, p.detectorMode);
        out += kEol;
        out += "ttime:";
        AppendInt(out, p.measureTimeMs);
        out += kEol;
        AppendTextLine(out, "remark:", GetTextField(p.remark));
    }

    if (p.startFreq > 0 && p.stopFreq > 0 && p.freqStep > 0)
        AppendRangeLine(out, p.startFreq, p.stopFreq, p.freqStep);
    for (int k = 0; k < 4; ++k)
        if (p.rangeStart[k] > 0 && p.rangeStop[k] > 0 && p.rangeStep[k] > 0)
            AppendRangeLine(out, p.rangeStart[k], p.rangeStop[k], p.rangeStep[k]);

    out += "scandata:";
    out += kEol;
    AppendTrace(out, store.scanTrace, "freq:", " lev:");
    AppendTrace(out, store.avTrace, "avfreq:", " avlev:");

    const FinalTestTable& ft = store.finalTests;
    if (ft.finalTestFreq[0][0] > 0.0f) {
        out += "tabletestdata:";
        out += kEol;
        AppendFinalTests(out, ft, 0, "tablefreq:", " tablelev:");
    }
    if (ft.finalTestFreq[0][1] > 0.0f)
        AppendFinalTests(out, ft, 1, "tablefreqav:", " tablelevav:");

    AppendTextLine(out, "limitfilename:", GetTextField(p.limitName));
    const LimitTable& lt = store.limits;
    for (int i = 0; i < kTablePoints && lt.limitFreq[i] > 0.0f && lt.limitLevel[i] > 0.0f; ++i)
        AppendPairLine(out, "limitfreq:", lt.limitFreq[i], " limitlev:", lt.limitLevel[i]);

    AppendTextLine(out, "tdrfilename:", GetTextField(p.transducerName));
    const TransducerTable& td = store.pkqpTransducer;
    for (int i = 0; i < kTablePoints && td.freq[i] > 0.0f && td.factor[i] > 0.0f; ++i)
        AppendPairLine(out, "tdrfreq:", td.freq[i], " tdrlev:", td.factor[i]);
    return out;
}

bool writeReceiverText(const std::string& path, const MeasurementParams& params,
                       const DataStore& store) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string text = FormatReceiverText(params, store, local);
    if (!WriteFileSafely(path, text)) {
        ShowMessage(msg::kSaveFailed);
        return false;
    }
    return true;
}

namespace {

// Reads the lines of one receiver text file into the store.
class ReceiverTextReader final {
public:
    ReceiverTextReader(MeasurementParams& params, DataStore& store)
        : params_(params), store_(store) {}

    void Line(std::string_view line, const char* readableEnd) {
        readable_ = readableEnd;
        if (line.empty())
            return;
        switch (line[0]) {
        case 'f':
            if (Starts(line, "freq:"))
                TracePoint(line, "freq:", " lev:", store_.scanTrace);
            break;
        case 'a':
            if (Starts(line, "avfreq:"))
                TracePoint(line, "avfreq:", " avlev:", store_.avTrace);
            break;
        case 'o':
            TextLine(line, "operator:", store_.testHeader.operatorName);
            break;
        case 'e':
            TextLine(line, "eut:", store_.testHeader.eut);
            break;
        case 'd':
            if (Starts(line, "detector:")) {
                TextScan scan(line.substr(9));
                std::int32_t code;
                if (scan.Int(code))
                    store_.testHeader.detector = code;
            }
            break;
        case 'r':
            TextLine(line, "remark:", store_.testHeader.remark);
            break;
        case 's':
            if (Starts(line, "startfreq:"))
                RangeLine(line);
            break;
        case 'l':
            if (Starts(line, "limitfilename:"))
                TextValue(line.substr(14), params_.limitName);
            else if (Starts(line, "limitfreq:"))
                TablePoint(line.substr(10), " limitlev:", store_.limits.limitFreq,
                           store_.limits.limitLevel, limitPoints_);
            break;
        case 't':
            if (TextLine(line, "testorgan:", store_.testHeader.testorgan) ||
                TextLine(line, "testplace:", store_.testHeader.testplace) ||
                TextLine(line, "testtime:", store_.testHeader.testtime) ||
                TextLine(line, "ttime:", store_.testHeader.ttime))
                break;
            if (Starts(line, "tablefreq:"))
                FinalTest(line, "tablefreq:", " tablelev:", 0);
            else if (Starts(line, "tablefreqav:"))
                FinalTest(line, "tablefreqav:", " tablelevav:", 1);
            else if (Starts(line, "tdrfilename:"))
                TextValue(line.substr(12), params_.transducerName);
            else if (Starts(line, "tdrfreq:"))
                TablePoint(line.substr(8), " tdrlev:", store_.pkqpTransducer.freq,
                           store_.pkqpTransducer.factor, transducerPoints_);
            break;
        default:
            break;
        }
    }

private:
    static bool Starts(std::string_view line, std::string_view key) {
        return line.substr(0, key.size()) == key;
    }

    // A text value is the rest of the line after the key and any blanks, blanks
    // within included (the writer writes a text as it stands), cut to its field.
    template <std::size_t N>
    static void TextValue(std::string_view rest, char (&field)[N]) {
        std::size_t from = 0;
        while (from < rest.size() && IsScanSpace(rest[from]))
            ++from;
        rest.remove_prefix(from);
        while (!rest.empty() && rest.back() == '\r')
            rest.remove_suffix(1);
        SetTextField(field, rest);
    }

    template <std::size_t N>
    static bool TextLine(std::string_view line, std::string_view key, char (&field)[N]) {
        if (!Starts(line, key))
            return false;
        TextValue(line.substr(key.size()), field);
        return true;
    }

    // Frequency and level of one line; false unless both numbers are there.
    bool Pair(std::string_view line, std::string_view key1, std::string_view key2, float& v1,
              float& v2) const {
        TextScan scan(line.substr(key1.size()), readable_);
        return scan.Float(v1) && scan.Literal(key2) && scan.Float(v2);
    }

    void TracePoint(std::string_view line, std::string_view key1, std::string_view key2,
                    SpectrumTrace& trace) {
        float f, level;
        // Most lines are exactly as the writer puts them; the scanner decides the rest.
        const char* end = line.data() + line.size();
        const char* p = TextScan::PlainDecimal(line.data() + key1.size(), end, readable_, f);
        if (p && static_cast<std::size_t>(end - p) >= key2.size() &&
            std::memcmp(p, key2.data(), key2.size()) == 0 &&
            TextScan::PlainDecimal(p + key2.size(), end, readable_, level)) {
            trace.Set(f, level);
            return;
        }
        if (Pair(line, key1, key2, f, level))
            trace.Set(f, level);
    }

    void FinalTest(std::string_view line, std::string_view key1, std::string_view key2,
                   int column) {
        int& row = finalTestRows_[column];
        if (row >= kFinalTestRows)
            return;
        float f, level;
        if (!Pair(line, key1, key2, f, level))
            return;
        store_.finalTests.finalTestFreq[row][column] = f;
        store_.finalTests.finalTestLevel[row][column] = level;
        ++row;
    }

    // A number that does not parse keeps its value from the previous range line of
    // the file; the line still counts.
    void RangeLine(std::string_view line) {
        if (rangeLines_ >= 5)
            return;
        TextScan scan(line.substr(10));
        if (scan.Float(range_[0]) && scan.Literal(" endfreq:") && scan.Float(range_[1]) &&
            scan.Literal(" freqstep:"))
            scan.Float(range_[2]);
        if (rangeLines_ == 0) {
            params_.startFreq = range_[0];
            params_.stopFreq = range_[1];
            params_.freqStep = range_[2];
        } else {
            params_.rangeStart[rangeLines_ - 1] = range_[0];
            params_.rangeStop[rangeLines_ - 1] = range_[1];
            params_.rangeStep[rangeLines_ - 1] = range_[2];
        }
        ++rangeLines_;
    }

    // The next point of a table (the limit line, or the transducer points, kept so that
    // a save writes them again): a number that does not parse leaves 0 in its place,
    // and the point still counts.
    static void TablePoint(std::string_view rest, std::string_view key2, float* freq,
                           float* level, int& points) {
        if (points >= kTablePoints)
            return;
        TextScan scan(rest);
        float f = 0.0f, v = 0.0f;
        if (scan.Float(f) && scan.Literal(key2))
            scan.Float(v);
        freq[points] = f;
        level[points] = v;
        ++points;
    }

    MeasurementParams& params_;
    DataStore& store_;
    int rangeLines_ = 0;
    float range_[3] = {0.0f, 0.0f, 0.0f};
    int finalTestRows_[2] = {0, 0};
    int limitPoints_ = 0;
    int transducerPoints_ = 0;
    const char* readable_ = nullptr;
};

} // namespace

bool BeginsWithReceiverTextKey(std::string_view line) {
    static constexpr std::string_view kKeys[] = {
        "operator:",  "testorgan:", "eut:",          "testplace:", "testtime:",
        "detector:",  "ttime:",     "remark:",       "startfreq:", "scandata:",
        "freq:",      "avfreq:",    "tabletestdata:", "tablefreq:", "tablefreqav:",
        "limitfilename:", "limitfreq:", "tdrfilename:", "tdrfreq:"};
    for (std::string_view key : kKeys)
        if (line.substr(0, key.size()) == key)
            return true;
    return false;
}

void readReceiverTextBuffer(std::string_view text, MeasurementParams& params, DataStore& store) {
    store.textHeaderLoaded = true;
    ReceiverTextReader reader(params, store);
    ForEachLine(text, [&](std::string_view line, const char* readable) { reader.Line(line, readable); });
}

void readReceiverText(InputFile& file, MeasurementParams& params, DataStore& store) {
    store.textHeaderLoaded = true;
    ReceiverTextReader reader(params, store);
    ForEachLine(file, [&](std::string_view line, const char* readable) { reader.Line(line, readable); });
}

bool readReceiverText(const std::string& path, MeasurementParams& params, DataStore& store) {
    InputFile file;
    if (!file.Open(path))
        return false;
    readReceiverText(file, params, store);
    return true;
}
