#include "cli/InfoJson.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "cli/CommandLine.h"
#include "corrections/CorrectionTable.h"
#include "corrections/FinalTestRows.h"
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

json Row(const FinalTestRow& row, const DataStore& store) {
    // The frequency and level as the lists hold them, in single precision.
    return {
        {"list", row.column == 0 ? "QP" : "AV"},
        {"index", row.index},
        {"frequency", Float(store.finalTests.finalTestFreq[row.index][row.column])},
        {"level", Float(store.finalTests.finalTestLevel[row.index][row.column])},
        {"limit", Optional(row.limit)},
        {"margin", Optional(row.margin)},
    };
}

json OptionalRow(const std::optional<FinalTestRow>& row, const DataStore& store) {
    return row ? Row(*row, store) : json(nullptr);
}

json VerdictFields(const DataStore& store) {
    const Verdict verdict = JudgeFinalTests(store);
    const FinalTestRow* worst = verdict.Worst();
    return {
        {"verdict", VerdictWord(verdict.kind)},
        {"worst", worst ? Row(*worst, store) : json(nullptr)},
        {"worstQP", OptionalRow(verdict.worst[0], store)},
        {"worstAV", OptionalRow(verdict.worst[1], store)},
        {"unjudged", OptionalRow(verdict.unjudged, store)},
    };
}

json Difference(const std::optional<ReferenceDifference>& d) {
    if (!d)
        return nullptr;
    return {{"difference", Double(d->difference)}, {"frequency", Float(d->freq)}};
}

const char* MainDetector(int code) {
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
    o["traces"] = {{"main", Trace(store.scanTrace, MainDetector(h.detector))},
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
    json lists;
    for (int column = 0; column < 2; ++column) {
        json rows = json::array();
        for (const FinalTestRow& row : FinalTestRows(store, column))
            rows.push_back(Row(row, store));
        lists[column == 0 ? "QP" : "AV"] = rows;
    }
    o["finalTests"] = lists;
    o.update(VerdictFields(store));
    o["import"] = import.format.empty() ? json(nullptr) : json(import.format);
    o["unused"] = import.unused;
    o["skippedRows"] = import.skippedRows;
    o["finalTestRowsDropped"] = store.finalTestRowsDropped;
    o["pointsDropped"] = store.scanTrace.Replaced() + store.avTrace.Replaced();
    o["finalTestsReplacedByPeaks"] = replacedFinalTests;
    json refs = json::array();
    for (std::size_t i = 0; i < references.Size(); ++i) {
        const ReferenceScan& r = references[i];
        const ReferenceComparison c = CompareWithReference(store.scanTrace, r.scanTrace);
        refs.push_back({{"name", r.name},
                        {"main", Trace(r.scanTrace, MainDetector(h.detector))},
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
    o.update(VerdictFields(store));
    return o.dump(-1, ' ', false, json::error_handler_t::replace) + '\n';
}
