#include "record/ReceiverText.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fast_float/fast_float.h>
#include <string>
#include <system_error>

#include "platform/FileIo.h"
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

// Whether this program's reader gives back `value` from `text`: the same float (a NaN
// for a NaN).
bool ReadsBackAs(std::string_view text, float value) {
    TextScan scan(text);
    float back;
    return scan.Float(back) && (back == value || (std::isnan(back) && std::isnan(value)));
}

// A number is written as the format says ("%g", "%.3f") wherever the reader gives back
// from that text the float it will hold; otherwise with the fewest further digits that
// do, so that a save loses nothing of what it saves.

// Whether the floats next to `value` lie at different distances from it: the powers of
// two, whose gap below is half the gap above.
bool HasUnevenGaps(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value) & 0x7FFFFFFFu;
    return (bits & 0x007FFFFFu) == 0 && bits > 0x00800000u;
}

// "%g", or as many significant digits more as the float needs: those of the shortest
// text that reads back as it. The digits "%.*g" rounds to are then at least as near to
// the float, and so read back as it too wherever its gaps to the floats next to it are
// alike; where they are not, the reader tells.
void AppendGeneralKept(std::string& out, float value) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    // The reader reads such plain decimal text with fast_float; asked directly, it
    // costs less on this path, which every point of a save takes.
    float back;
    const bool finite = std::isfinite(value);
    if (finite && (fast_float::from_chars(buffer, r.ptr, back).ptr != r.ptr || back != value)) {
        r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        int digits = 0;
        for (const char* c = buffer; c < r.ptr && *c != 'e'; ++c)
            digits += *c >= '0' && *c <= '9';
        for (;; ++digits) {
            r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                              digits);
            if (digits >= 9 || !HasUnevenGaps(value) ||
                ReadsBackAs(std::string_view(buffer, r.ptr), value))
                break;
        }
    }
    out.append(buffer, r.ptr);
}

// "%.3f" of `value`, or as many decimals more as the reader needs to give back
// `target`, the float the store holds after reading (a double is read as a float). The
// text of a float's exact value always gives it back; a double's comes near enough long
// before the buffer is full.
void AppendFixedKept(std::string& out, double value, float target) {
    char buffer[400];
    // No number ("nan", "inf", as a final-test row may hold) is read back as itself.
    if (!std::isfinite(value)) {
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        return;
    }
    std::string_view best;
    for (int decimals = 3; decimals <= 200; ++decimals) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value,
                                     std::chars_format::fixed, decimals);
        if (r.ec != std::errc())
            break;
        best = std::string_view(buffer, r.ptr);
        if (ReadsBackAs(best, target))
            break;
    }
    out += best;
}

void AppendFixedKept(std::string& out, float value) {
    AppendFixedKept(out, static_cast<double>(value), value);
}

void AppendFixedKept(std::string& out, double value) {
    AppendFixedKept(out, value, RoundToFloat(value));
}

void AppendRangeLine(std::string& out, double start, double stop, double step) {
    out += "startfreq:";
    AppendFixedKept(out, start);
    out += " endfreq:";
    AppendFixedKept(out, stop);
    out += " freqstep:";
    AppendFixedKept(out, step);
    out += kEol;
}

void AppendPairLine(std::string& out, std::string_view key1, float v1, std::string_view key2,
                    float v2) {
    out += key1;
    AppendFixedKept(out, v1);
    out += key2;
    AppendFixedKept(out, v2);
    out += kEol;
}

void AppendTrace(std::string& out, const SpectrumTrace& trace, std::string_view freqKey,
                 std::string_view levelKey) {
    for (const auto& pt : trace.Points()) {
        out += freqKey;
        AppendGeneralKept(out, pt.freq);
        out += levelKey;
        AppendGeneralKept(out, pt.level);
        out += kEol;
    }
}

// One column of the final-test table: every row but a receiver's padding, so that a file
// saved keeps every row it was read with, whatever its frequency or level.
void AppendFinalTests(std::string& out, const FinalTestTable& t, int column,
                      std::string_view freqKey, std::string_view levelKey) {
    for (const FinalTestPoint& row : t.rows[column])
        if (!IsPaddingRow(row))
            AppendPairLine(out, freqKey, row.freq, levelKey, row.level);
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
    // A unit other than the format's own goes with the levels, so that a file converted
    // from an export in dBµV/m is read back in dBµV/m.
    if (!store.levelUnit.empty() && store.levelUnit != "dBuV")
        AppendTextLine(
            out, "levelunit:", std::string_view(store.levelUnit).substr(0, kLevelUnitField - 1));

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
    if (ListedRowCount(ft, 0) > 0) {
        out += "tabletestdata:";
        out += kEol;
        AppendFinalTests(out, ft, 0, "tablefreq:", " tablelev:");
    }
    AppendFinalTests(out, ft, 1, "tablefreqav:", " tablelevav:");

    AppendTextLine(out, "limitfilename:", GetTextField(store.namesInForce.limitName));
    const LimitTable& lt = store.limits;
    for (int i = 0; i < kTablePoints && lt.limitFreq[i] > 0.0f && lt.limitLevel[i] > 0.0f; ++i)
        AppendPairLine(out, "limitfreq:", lt.limitFreq[i], " limitlev:", lt.limitLevel[i]);

    AppendTextLine(out, "tdrfilename:", GetTextField(store.namesInForce.transducerName));
    const TransducerTable& td = store.pkqpTransducer;
    for (int i = 0; i < kTablePoints && td.freq[i] > 0.0f && td.factor[i] > 0.0f; ++i)
        AppendPairLine(out, "tdrfreq:", td.freq[i], " tdrlev:", td.factor[i]);
    return out;
}

std::optional<WriteFailure> writeReceiverText(const std::string& path,
                                              const MeasurementParams& params,
                                              const DataStore& store) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string text = FormatReceiverText(params, store, local);
    if (!WriteFileSafely(path, text))
        return WriteFailure{path, errno};
    return std::nullopt;
}
