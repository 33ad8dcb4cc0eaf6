/*
 * Puts a finished Judgement into English phrases and changes nothing in it. ReasonText chooses its
 * phrase by the reason and takes the numbers from the fields that belong to that reason, so reason
 * and fields have to agree. CheckLine wraps that phrase into one line for a path, while
 * GroundsLines gathers the limit, units, rows, scan and transducer texts into named lines. The
 * small helpers at the top format frequencies and decide which of the two limit lines a phrase
 * names. No state is kept between calls.
 */
#include "judgement/JudgementText.h"

#include <cmath>

#include "record/NumberFormat.h"

namespace {

// The same index, 0 or 1, selects the limit line in `scan` and the list in `rows`, so one function
// names both.
const char* ListName(int column) {
    return column == 0 ? "QP" : "AV";
}

std::string Mhz(double f) {
    return FormatFixed(f, 3) + " MHz";
}

// A frequency as "%g" writes it: "1", "0.15", "1200".
std::string General(float f) {
    std::string text;
    AppendGeneral(text, f);
    return text;
}

// A frequency range of a trace, "1000-1200 MHz".
std::string RangeText(float from, float to) {
    return General(from) + "-" + General(to) + " MHz";
}

std::string Hz(double hz) {
    if (hz >= 1e6)
        return FormatFixed(hz / 1e6, hz >= 10e6 ? 0 : 1) + " MHz";
    if (hz >= 1e3)
        return FormatFixed(hz / 1e3, std::fmod(hz, 1e3) == 0 ? 0 : 1) + " kHz";
    return FormatFixed(hz, 0) + " Hz";
}

std::string NotMeasuredText(const Judgement& j) {
    // Names the line with the worse unmeasured point, the quasi-peak one of two alike. With QP
    // worst at +2.0 dB and AV at +5.5 dB the text names AV; a line without such points is passed
    // over, since its margin is only the default 0.
    const int line = j.scan[0].overNotMeasured > 0 &&
                             (j.scan[1].overNotMeasured == 0 ||
                              j.scan[0].notMeasuredMargin >= j.scan[1].notMeasuredMargin)
                         ? 0
                         : 1;
    const ScanAgainstLine& s = j.scan[line];
    std::string text = std::string("scan over the ") + ListName(line) + " limit at " +
                       Mhz(s.notMeasuredFreq) + " not measured";
    // The count is the sum over both lines, not of the named line alone: 3 on QP and 1 on AV read
    // "4 points". A frequency over both lines counts once for each.
    const std::size_t more = j.scan[0].overNotMeasured + j.scan[1].overNotMeasured;
    if (more > 1)
        text += " (" + std::to_string(more) + " points over the limits with no final test near)";
    return text;
}

// The line whose scan is over (and, for a fail, by a trace of its own detector), the
// worse of the two where both are.
int OverLine(const Judgement& j, bool ownDetector) {
    // With `ownDetector` set, a line counts only if its trace has the line's own detector. If QP
    // is over by 6 dB without it and AV by 2 dB with it, a fail names AV, although QP has the
    // higher margin.
    auto over = [&](const ScanAgainstLine& s) {
        return s.compared > 0 && s.over && (!ownDetector || s.ownDetector);
    };
    const bool qp = over(j.scan[0]);
    const bool av = over(j.scan[1]);
    if (qp && av)
        return j.scan[1].margin > j.scan[0].margin ? 1 : 0;
    // Average is also the answer when neither line is over, so callers ask only for reasons that
    // imply a line is.
    return qp ? 0 : 1;
}

} // namespace

std::string SignedMargin3(double margin) {
    // The sign is read from the rounded text, so it agrees with the digits shown.
    const std::string text = FormatFixed(margin, 3);
    return text[0] == '-' ? text : "+" + text;
}

// 0.04 would round to "0.0" and is written "+0.040" instead, so a scan just over its limit does
// not read as lying on it.
std::string SignedMarginShort(double margin) {
    const std::string text = FormatFixed(margin, 1);
    // A margin that would read "+0.0" or "-0.0" keeps its digits.
    if (text == "0.0" || text == "-0.0")
        return SignedMargin3(margin);
    return text[0] == '-' ? text : "+" + text;
}

std::string UnitShown(std::string_view unit) {
    std::string shown;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        // Three bytes of input are used up, two here and one by the loop's own step, and the micro
        // sign goes out as its two UTF-8 bytes. Other bytes are copied one by one, which leaves
        // multi-byte characters whole.
        if (unit.substr(i).starts_with("dBu")) {
            shown += "dB\xC2\xB5";
            i += 2;
        } else {
            shown += unit[i];
        }
    }
    return shown;
}

std::string NotJudgedRowText(const FinalTestRow& row) {
    return std::string(ListName(row.column)) + " " + row.cells[0] + " at " + row.cells[1] +
           " MHz: " + std::string(RowNotJudgedText(row.notJudged));
}

std::string ScanWorstText(const ScanAgainstLine& s) {
    // With no compared point the level, limit and margin are still their defaults and would read
    // as a measured 0.
    if (s.compared == 0)
        return "none";
    return SignedMargin3(s.margin) + " dB at " + Mhz(s.freq) + " (level " +
           FormatFixed(s.level, 3) + ", limit " + FormatFixed(s.limit, 3) + ", " +
           std::to_string(s.compared) + " points" + (s.fromAverageTrace ? ", average trace)" : ")");
}

std::string ReasonText(const Judgement& j) {
    switch (j.reason) {
    case VerdictReason::None:
        if (j.verdict == VerdictKind::Fail) {
            if (const FinalTestRow* worst = j.WorstRow())
                return "worst margin " + worst->SignedMargin() + " dB at " + worst->cells[1] +
                       " MHz, " + ListName(worst->column);
        }
        if (j.verdict == VerdictKind::Pass)
            return "every final-test row below its limit";
        // Empty when the verdict is neither of these, or is a fail without a judged row to name.
        return {};
    case VerdictReason::NoLimit:
        return "no limit chosen";
    case VerdictReason::OutsideLimit:
        return "the file's frequencies lie outside the limit";
    case VerdictReason::UnitMismatch:
        // Levels converted from dBm are named by the file's unit, as `levelUnit` holds the
        // converted one. Otherwise `levelUnit` must be set, and `limitUnit` in either case.
        return "unit " + (j.levelsFromDbm ? std::string("dBm") : UnitShown(*j.levelUnit)) +
               " judged against a " + UnitShown(*j.limitUnit) + " limit";
    case VerdictReason::RowsNotJudged: {
        const std::size_t n = j.notJudged.size();
        // Only the first row is spelled out, so `notJudged` must not be empty for this reason;
        // GroundsLines lists them all.
        return std::to_string(n) + (n == 1 ? " row" : " rows") +
               " not judged: " + NotJudgedRowText(j.notJudged.front()) + (n > 1 ? " and more" : "");
    }
    case VerdictReason::ScanNotMeasured:
        return NotMeasuredText(j);
    case VerdictReason::TransducerGap:
        // The first applied transducer with a gap is named, by its first uncovered range only;
        // TransducerText tells every range.
        for (int k = 0; k < 2; ++k) {
            const TransducerUse& use = j.transducerUse[k];
            if (use.kind == TransducerUse::Kind::Applied && !use.uncovered.empty())
                return "transducer " + j.transducer[k] + " does not cover " +
                       RangeText(use.uncovered.front().from, use.uncovered.front().to);
        }
        return "transducer does not cover the scan";
    case VerdictReason::ScanOver:
    case VerdictReason::ScanFails: {
        const int line = OverLine(j, j.reason == VerdictReason::ScanFails);
        const ScanAgainstLine& s = j.scan[line];
        std::string text = std::string("scan over the ") + ListName(line) + " limit by " +
                           SignedMarginShort(s.margin) + " dB at " + Mhz(s.freq);
        if (j.reason == VerdictReason::ScanOver)
            text += ": final measurement needed";
        return text;
    }
    case VerdictReason::ScanBelow:
        return "scan below the limits";
    case VerdictReason::DetectorNotKnown:
        return "detector not known";
    case VerdictReason::NarrowBandwidth: {
        // This reason requires `narrowBandwidth` to be set.
        const NarrowBandwidth& b = *j.narrowBandwidth;
        return "RBW " + Hz(b.rbwHz) + " narrower than the CISPR bandwidth " + Hz(b.cisprHz);
    }
    }
    return {};
}

std::string CheckLine(const std::string& path, const Judgement& j) {
    std::string line = path + ": " + VerdictWord(j.verdict);
    if (j.reason == VerdictReason::None) {
        // The worst row of both lists of a failing file, as scripts have read it; a file
        // that passes on its final tests needs no more than its word.
        if (const FinalTestRow* worst = j.WorstRow(); worst && j.verdict == VerdictKind::Fail)
            line += std::string(" worst ") + ListName(worst->column) + " " + worst->SignedMargin() +
                    " dB at " + worst->cells[1] + " MHz";
    } else if (const std::string reason = ReasonText(j); !reason.empty()) {
        line += " (" + reason + ")";
    }
    return line + '\n';
}

std::string TransducerText(const Judgement& j, int which) {
    const std::string& name = j.transducer[which];
    const TransducerUse& use = j.transducerUse[which];
    // The name is tested before the kind, so a missing transducer reads "none" whatever its use
    // says.
    if (name.empty())
        return "none";
    switch (use.kind) {
    case TransducerUse::Kind::InTheLevels:
        return name + ": in the levels (the receiver's)";
    case TransducerUse::Kind::Applied: {
        std::string text = name + " applied";
        // The sample factor and its frequency are told only if at least one level was corrected.
        if (use.corrected > 0)
            text += ", " + SignedMarginShort(use.sampleFactor) + " dB at " +
                    General(use.sampleFreq) + " MHz";
        if (!use.unit.empty())
            text += ", to " + UnitShown(use.unit);
        for (const UncoveredRange& gap : use.uncovered)
            text += "; does not cover " + RangeText(gap.from, gap.to);
        return text;
    }
    case TransducerUse::Kind::NotApplied:
        return name + " not applied: the file's levels are in " +
               UnitShown(j.levelUnit.value_or("their own unit"));
    case TransducerUse::Kind::None:
        break;
    }
    return name + " not applied";
}

std::string LimitText(const Judgement& j) {
    std::string text = j.limitSource;
    // An unnamed set of file lines is still reported as not used, just without a name.
    if (j.fileLinesNotUsed)
        text += "; the file's own lines" +
                (j.fileLinesNotUsed->empty() ? std::string() : " " + *j.fileLinesNotUsed) +
                " not used";
    if (j.libraryDifference)
        text += "; the file's lines differ from the library's " + j.limitName + " by up to " +
                FormatFixed(*j.libraryDifference, 2) + " dB";
    return text;
}

std::vector<std::pair<std::string, std::string>> GroundsLines(const Judgement& j) {
    // A vector of pairs rather than a map, because the order matters and "row not judged" repeats
    // for each such row.
    std::vector<std::pair<std::string, std::string>> lines;
    lines.emplace_back("limit source", LimitText(j));
    // The units line is left out only when neither unit is known; if one is, the other is said to
    // be missing.
    if (j.limitUnit || j.levelUnit)
        lines.emplace_back(
            "units",
            "levels " +
                (j.levelUnit ? UnitShown(*j.levelUnit) + (j.levelsFromDbm ? " (from dBm)" : "")
                             : std::string("not stated")) +
                ", limit " + (j.limitUnit ? UnitShown(*j.limitUnit) : "not known"));
    lines.emplace_back("rows judged", "QP " + std::to_string(j.judgedRows[0]) + ", AV " +
                                          std::to_string(j.judgedRows[1]));
    lines.emplace_back("rows not judged", std::to_string(j.notJudged.size()));
    for (const FinalTestRow& row : j.notJudged)
        lines.emplace_back("row not judged", NotJudgedRowText(row));
    lines.emplace_back("scan worst QP", ScanWorstText(j.scan[0]));
    lines.emplace_back("scan worst AV", ScanWorstText(j.scan[1]));
    lines.emplace_back("transducer", TransducerText(j, 0));
    lines.emplace_back("av transducer", TransducerText(j, 1));
    return lines;
}
