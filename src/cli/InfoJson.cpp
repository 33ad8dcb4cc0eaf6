#include "cli/InfoJson.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/CommandLine.h"
#include "corrections/CorrectionTable.h"
#include "corrections/FinalTestRows.h"
#include "judgement/Judgement.h"
#include "judgement/JudgementText.h"
#include "platform/Cp936.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"

namespace {

using json = nlohmann::ordered_json;

// The shortest decimal that reads back as `value` in single precision, held as the
// double of that decimal: written with the fewest digits, read back exactly.
json Float(float value) {
    if (!std::isfinite(value))
        return nullptr;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double decimal = 0;
    std::from_chars(text, written.ptr, decimal);
    return decimal;
}

json Double(double value) {
    if (!std::isfinite(value))
        return nullptr;
    return value;
}

json Optional(const std::optional<double>& value) {
    return value ? Double(*value) : json(nullptr);
}

template <std::size_t N> std::string Text(const char (&field)[N]) {
    return Cp936ToUtf8(GetTextField(field));
}

json Trace(const SpectrumTrace& trace, const char* detector) {
    const auto points = trace.Points();
    return {
        {"points", points.size()},
        {"firstFrequency", points.empty() ? json(nullptr) : Float(points.front().freq)},
        {"lastFrequency", points.empty() ? json(nullptr) : Float(points.back().freq)},
        {"detector", detector},
    };
}

// A margin as the list shows it (three decimals), which the verdict goes by: a consumer
// that tests it against 0 agrees with the verdict. The exact value stands beside it.
json ListedMargin(const FinalTestRow& row) {
    if (!row.margin || row.cells[4].empty())
        return nullptr;
    double listed = 0;
    const std::string& text = row.cells[4];
    std::from_chars(text.data(), text.data() + text.size(), listed);
    return listed;
}

json Row(const FinalTestRow& row) {
    // The frequency and level as the lists hold them, in single precision.
    return {
        {"list", row.column == 0 ? "QP" : "AV"},
        {"index", row.index},
        {"frequency", Float(row.freq)},
        {"level", Float(static_cast<float>(row.level))},
        {"limit", Optional(row.limit)},
        {"margin", ListedMargin(row)},
        {"exactMargin", Optional(row.margin)},
        {"judged", row.Judged()},
        {"notJudged",
         row.Judged() ? json(nullptr) : json(std::string(RowNotJudgedText(row.notJudged)))},
    };
}

json OptionalRow(const std::optional<FinalTestRow>& row) {
    return row ? Row(*row) : json(nullptr);
}

json Scan(const ScanAgainstLine& s) {
    if (s.compared == 0)
        return nullptr;
    return {
        {"trace", s.fromAverageTrace ? "average" : "main"},
        {"comparedPoints", s.compared},
        {"frequency", Float(s.freq)},
        {"level", Double(s.level)},
        {"limit", Double(s.limit)},
        {"margin", Double(s.margin)},
        {"over", s.over},
        {"overNotMeasured", s.overNotMeasured},
        {"notMeasuredFrequency", s.overNotMeasured > 0 ? Float(s.notMeasuredFreq) : json(nullptr)},
    };
}

json VerdictFields(const Judgement& j) {
    const FinalTestRow* worst = j.WorstRow();
    json notJudged = json::array();
    for (const FinalTestRow& row : j.notJudged)
        notJudged.push_back(Row(row));
    const char* origins[] = {"none", "library", "file", "command line"};
    return {
        {"verdict", VerdictWord(j.verdict)},
        {"verdictReason", ReasonText(j)},
        {"worst", worst ? Row(*worst) : json(nullptr)},
        {"worstQP", OptionalRow(j.worstRow[0])},
        {"worstAV", OptionalRow(j.worstRow[1])},
        {"unjudged", j.notJudged.empty() ? json(nullptr) : Row(j.notJudged.front())},
        {"limitSource",
         {{"text", LimitText(j)},
          {"origin", origins[static_cast<int>(j.limitOrigin)]},
          {"name", j.limitName},
          {"fileLinesNotUsed", j.fileLinesNotUsed ? json(*j.fileLinesNotUsed) : json(nullptr)},
          {"libraryDifference",
           j.libraryDifference ? Double(*j.libraryDifference) : json(nullptr)}}},
        {"units",
         {{"levels", j.levelUnit ? json(UnitShown(*j.levelUnit)) : json(nullptr)},
          {"levelsFromDbm", j.levelsFromDbm},
          {"limit", j.limitUnit ? json(UnitShown(*j.limitUnit)) : json(nullptr)},
          {"mismatch", j.unitMismatch}}},
        {"rowsJudged", {{"QP", j.judgedRows[0]}, {"AV", j.judgedRows[1]}}},
        {"rowsNotJudged", notJudged},
        {"scan", {{"QP", Scan(j.scan[0])}, {"AV", Scan(j.scan[1])}}},
        {"transducers", {{"PKQP", TransducerText(j, 0)}, {"AV", TransducerText(j, 1)}}},
        {"rule", kMarginRule},
    };
}

json Difference(const std::optional<ReferenceDifference>& d) {
    if (!d)
        return nullptr;
    return {{"difference", Double(d->difference)}, {"frequency", Float(d->freq)}};
}

const char* MainDetectorName(int code) {
    switch (code) {
    case kDetectorAverage:
        return "average";
    case kDetectorQuasiPeak:
        return "quasi-peak";
    default:
        return "peak";
    }
}

} // namespace

std::string InfoJson(const std::string& path, const MeasurementParams& p, const DataStore& store,
                     int fileKind, int replacedFinalTests, const ReferenceScans& references) {
    const ImportInfo& import = store.import;
    json o;
    o["file"] = path;
    o["kind"] = FileKindName(fileKind, store);
    o["fileKind"] = fileKind;
    // A receiver's own files hold MHz and dBµV; an import says what it held.
    o["frequencyUnit"] = import.frequencyUnit.empty() ? "MHz" : import.frequencyUnit;
    o["levelUnit"] = import.levelUnit.empty() ? "dBµV" : import.levelUnit;
    json ranges = json::array();
    ranges.push_back({{"range", 1},
                      {"start", Double(p.startFreq)},
                      {"stop", Double(p.stopFreq)},
                      {"step", Double(p.freqStep)}});
    for (int k = 0; k < 4; ++k) {
        if (!(p.rangeStart[k] > 0 || p.rangeStop[k] > 0 || p.rangeStep[k] > 0))
            continue;
        ranges.push_back({{"range", k + 2},
                          {"start", Double(p.rangeStart[k])},
                          {"stop", Double(p.rangeStop[k])},
                          {"step", Double(p.rangeStep[k])}});
    }
    o["ranges"] = ranges;
    const TestHeader& h = store.testHeader;
    o["detector"] = {{"code", h.detector}, {"name", DetectorName(h.detector)}};
    o["traces"] = {{"main", Trace(store.scanTrace, MainDetectorName(h.detector))},
                   {"average", Trace(store.avTrace, "average")}};
    o["header"] = {
        {"operator", Text(h.operatorName)},
        {"testorgan", Text(h.testorgan)},
        {"eut", Text(h.eut)},
        {"testplace", Text(h.testplace)},
        {"testtime", Text(h.testtime)},
        {"ttime", Text(h.ttime)},
        {"remark", Text(h.remark)},
    };
    o["limit"] = {{"name", Text(store.namesInForce.limitName)},
                  {"points", TablePointCount(store.limits.limitFreq)}};
    o["transducer"] = {{"name", Text(store.namesInForce.transducerName)}};
    const Judgement judgement = JudgeMeasurement(store);
    json lists;
    for (int column = 0; column < 2; ++column) {
        json rows = json::array();
        for (const FinalTestRow& row : judgement.rows[column])
            rows.push_back(Row(row));
        lists[column == 0 ? "QP" : "AV"] = rows;
    }
    o["finalTests"] = lists;
    o.update(VerdictFields(judgement));
    o["import"] = import.format.empty() ? json(nullptr) : json(import.format);
    o["unused"] = import.unused;
    o["skippedRows"] = import.skippedRows;
    o["pointsDropped"] = store.scanTrace.Replaced() + store.avTrace.Replaced();
    o["finalTestsReplacedByPeaks"] = replacedFinalTests;
    json refs = json::array();
    for (std::size_t i = 0; i < references.Size(); ++i) {
        const ReferenceScan& r = references[i];
        const ReferenceComparison c = CompareWithReference(store.scanTrace, r.scanTrace);
        refs.push_back({{"name", r.name},
                        {"main", Trace(r.scanTrace, MainDetectorName(h.detector))},
                        {"average", Trace(r.avTrace, "average")},
                        {"comparedPoints", c.compared},
                        {"largestDifference", Difference(c.largest)},
                        {"smallestDifference", Difference(c.smallest)}});
    }
    o["references"] = refs;
    // Texts that are no UTF-8 (a name of the file system) are written with the
    // replacement character rather than ending the output.
    return o.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
}

std::string CheckJson(const std::string& path, const DataStore& store) {
    json o = {{"file", path}};
    o.update(VerdictFields(JudgeMeasurement(store)));
    return o.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
}
