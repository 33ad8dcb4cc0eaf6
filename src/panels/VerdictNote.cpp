/*
 * Turns a finished judgement into the short text of the verdict and draws that text line by line.
 * MakeVerdictNote picks the headline, its colour and the deciding row, then has AddGrounds append
 * the reasons behind the verdict as separate texts. The note holds unwrapped text, and
 * DrawVerdictNote breaks it to the layout's width at each call, so a note made once follows later
 * changes of width. Wrapping measures with the font selected in the Dc, which is why each font is
 * selected before its texts are measured.
 */
#include "panels/VerdictNote.h"

#include <algorithm>
#include <initializer_list>

#include "judgement/JudgementText.h"
#include "platform/Translate.h"
#include "record/NumberFormat.h"

namespace {

const char* ListName(int column) {
    return column == 0 ? "QP" : "AV";
}

// A text of the panel in the language in force, its %1, %2 ... filled in.
std::string Text(const char* source, std::initializer_list<std::string> values = {}) {
    // The marks are looked up by number, so a translation may put %2 before %1. A mark the
    // translation leaves out is skipped, and the later values still go to their own numbers.
    // Raising the digit works for nine values at the most.
    std::string out = TrText("VerdictNote", source);
    char mark[] = "%1";
    for (const std::string& value : values) {
        const std::size_t at = out.find(mark);
        if (at != std::string::npos)
            out.replace(at, 2, value);
        ++mark[1];
    }
    return out;
}

// Three decimals, as in the frequency cells of the final-test rows: 0.15 becomes "0.150".
std::string Mhz(double f) {
    return FormatFixed(f, 3);
}

// Folds the detailed reasons into three wordings. Reasons that leave the switch by break share the
// last one, outside the limit's bands.
std::string NotJudgedGroup(RowNotJudged reason) {
    switch (reason) {
    case RowNotJudged::NoFrequency:
    case RowNotJudged::NoLevel:
    case RowNotJudged::NoLimitValue:
        return Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "无数值"));
    case RowNotJudged::NegativeFrequency:
        return Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "频率为负"));
    case RowNotJudged::BelowLimit:
    case RowNotJudged::AboveLimit:
    case RowNotJudged::BetweenBands:
    case RowNotJudged::NoLimit:
    case RowNotJudged::None:
        break;
    }
    return Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "超出限值频段"));
}

std::string LimitGround(const Judgement& j) {
    if (j.reason == VerdictReason::NoLimit)
        return Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "依据: 未选择限值"));
    // An unnamed limit gets a placeholder, so that the line still says a limit was applied.
    const std::string name =
        j.limitName.empty() ? Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "(未命名)")) : j.limitName;
    switch (j.limitOrigin) {
    case LimitOrigin::Library:
        return Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "依据: %1 (标准库)"), {name});
    case LimitOrigin::File:
        return Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "依据: %1 (文件自带)"), {name});
    case LimitOrigin::CommandLine:
        return Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "依据: %1 (命令行)"), {name});
    case LimitOrigin::None:
        break;
    }
    return Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "依据: %1"), {name});
}

// The order of the pushes is the order on the panel: the limit first, then what qualifies it, the
// scan, and the transducers last.
void AddGrounds(const Judgement& j, VerdictNote& note) {
    std::vector<std::string>& g = note.grounds;
    g.push_back(LimitGround(j));
    if (j.fileLinesNotUsed)
        g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "文件自带限值 %1 未采用"),
                         {*j.fileLinesNotUsed}));
    // Without a judgement only the limit and the file's unused lines are given; the grounds below
    // explain a verdict that was reached.
    if (j.verdict == VerdictKind::NotJudged)
        return;
    if (j.libraryDifference)
        g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "与标准库相差 %1 dB"),
                         {FormatFixed(*j.libraryDifference, 2)}));
    // Both units are dereferenced here, so unitMismatch may be set only together with limitUnit,
    // and with levelUnit unless levelsFromDbm is set.
    if (j.unitMismatch)
        g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "单位不符: %1 对 %2 限值"),
                         {j.levelsFromDbm ? std::string("dBm") : UnitShown(*j.levelUnit),
                          UnitShown(*j.limitUnit)}));
    // The number counts all rows left out, while the bracket gives the group of the first one:
    // three rows led by one without a level read "未判定: 3 行 (无数值)".
    if (!j.notJudged.empty())
        g.push_back(Text(
            RAVUR_TRANSLATE_NOOP("VerdictNote", "未判定: %1 行 (%2)"),
            {std::to_string(j.notJudged.size()), NotJudgedGroup(j.notJudged.front().notJudged)}));
    // The scan's worst point: with final tests a ground of its own, without them what
    // the verdict rests on.
    const int line = j.WorstScanLine();
    // A negative index means that the scan has no worst point to report.
    if (line >= 0) {
        const ScanAgainstLine& s = j.scan[line];
        g.push_back(Text(s.over
                             ? RAVUR_TRANSLATE_NOOP("VerdictNote", "扫描: 最大超限 %1 dB @ %2 MHz")
                             : RAVUR_TRANSLATE_NOOP("VerdictNote", "扫描: 最大裕量 %1 dB @ %2 MHz"),
                         {SignedMarginShort(s.margin), Mhz(s.freq)}));
    }
    // Where final tests were made, the points over a line none of them measured.
    for (int k = 0; k < 2 && j.HasFinalTests(); ++k)
        if (j.scan[k].overNotMeasured > 0)
            g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "%1 扫描超限未终测 @ %2 MHz"),
                             {ListName(k), Mhz(j.scan[k].notMeasuredFreq)}));
    // Only these four reasons add a line of their own; any other leaves the grounds as they are.
    switch (j.reason) {
    case VerdictReason::ScanOver:
        g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "扫描超限, 需要终测")));
        break;
    case VerdictReason::ScanBelow:
        g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "扫描低于限值")));
        break;
    case VerdictReason::DetectorNotKnown:
        g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "检波器未知")));
        break;
    case VerdictReason::NarrowBandwidth:
        g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "RBW 窄于 CISPR 带宽")));
        break;
    default:
        break;
    }
    // One transducer can give two lines: a sample of the correction applied, and the first range
    // it does not cover. Further uncovered ranges are not listed.
    for (int k = 0; k < 2; ++k) {
        const TransducerUse& use = j.transducerUse[k];
        if (use.kind == TransducerUse::Kind::Applied && use.corrected > 0)
            g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "%1 已计入 %2 dB @ %3 MHz"),
                             {j.transducer[k], SignedMarginShort(use.sampleFactor),
                              FormatFixed(use.sampleFreq, 3)}));
        if (use.kind == TransducerUse::Kind::Applied && !use.uncovered.empty())
            g.push_back(Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "%1 未覆盖 %2-%3 MHz"),
                             {j.transducer[k], FormatFixed(use.uncovered.front().from, 3),
                              FormatFixed(use.uncovered.front().to, 3)}));
    }
}

} // namespace

// The deciding row is the worst judged one, else the first that could not be judged. With neither,
// what and where stay empty and the grounds follow the headline directly.
VerdictNote MakeVerdictNote(const Judgement& j) {
    VerdictNote note;
    switch (j.verdict) {
    case VerdictKind::NotJudged:
        note.headline = Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "结论: 未判定"));
        note.color = kNotJudgedColor;
        note.what = j.reason == VerdictReason::NoLimit
                        ? Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "未选择限值"))
                        : Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "频率超出限值范围"));
        AddGrounds(j, note);
        return note;
    case VerdictKind::Pass:
        note.headline = Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "结论: 通过"));
        note.color = kPassColor;
        break;
    case VerdictKind::Fail:
        note.headline = Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "结论: 不通过"));
        note.color = kFailColor;
        break;
    case VerdictKind::Unknown:
        note.headline = Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "结论: 无法判定"));
        note.color = kUnknownColor;
        break;
    }
    if (const FinalTestRow* row = j.WorstRow()) {
        note.what =
            Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "最大裕量 %1 dB"), {row->SignedMargin()});
        // Cell 1 is the frequency, already formatted, so this reads like "QP, 0.150 MHz".
        note.where = std::string(ListName(row->column)) + ", " + row->cells[1] + " MHz";
    } else if (!j.notJudged.empty()) {
        // Nothing judged of the lists: the first row that could not be.
        const FinalTestRow& row = j.notJudged.front();
        const bool noLevel = row.notJudged == RowNotJudged::NoLevel;
        note.what = row.notJudged == RowNotJudged::NoLimitValue
                        ? Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "限值无效"))
                    : noLevel ? Text(RAVUR_TRANSLATE_NOOP("VerdictNote", "电平值无效"))
                              : NotJudgedGroup(row.notJudged);
        note.where = std::string(ListName(row.column)) + ", " + row.cells[1] + " MHz";
    }
    AddGrounds(j, note);
    return note;
}

std::string VerdictNoteDetail(const VerdictNote& note) {
    if (note.where.empty())
        return note.what;
    return note.what + ", " + note.where;
}

namespace {

// The length of the UTF-8 character that begins with `lead`.
std::size_t CharacterLength(unsigned char lead) {
    // A stray continuation byte (0x80 to 0xBF) counts as one byte, so the caller moves on even in
    // malformed text.
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

} // namespace

std::vector<std::string> WrapText(Dc& dc, const std::string& text, int width) {
    return WrapText([&dc](std::string_view piece) { return dc.GetTextWidth(piece); }, text, width);
}

std::vector<std::string> WrapText(const std::function<int(std::string_view)>& measure,
                                  const std::string& text, int width) {
    std::vector<std::string> lines;
    // A width of 0 or less means no limit. Text that fits is returned untouched, repeated spaces
    // included, and empty text gives one empty line; only the path below collapses spaces.
    if (width <= 0 || measure(text) <= width) {
        lines.push_back(text);
        return lines;
    }
    std::vector<std::string> words;
    for (std::size_t at = 0; at < text.size();) {
        // Without a further space, find gives npos and min turns it into the text's end, which
        // also ends the loop.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::string line;
    for (const std::string& word : words) {
        const std::string longer = line.empty() ? word : line + " " + word;
        if (measure(longer) <= width) {
            line = longer;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
        // A word wider than the whole line is cut between its characters.
        for (std::size_t i = 0; i < word.size();) {
            const std::size_t n = CharacterLength(static_cast<unsigned char>(word[i]));
            const std::string next = line + word.substr(i, n);
            // An empty line takes its first character even when that is too wide, otherwise a very
            // small width would loop for ever. After a flush, i stays put and the same character
            // opens the next line. With 10 pixels a character and a width of 30, "ab cdefg"
            // becomes "ab", "cde", "fg".
            if (!line.empty() && measure(next) > width) {
                lines.push_back(line);
                line.clear();
                continue;
            }
            line = next;
            i += n;
        }
    }
    // The tail of a cut word stays in line, so the next word may join it.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

int DrawVerdictNote(Dc& dc, const VerdictNote& note, const VerdictNoteLayout& layout) {
    // Leaves before any font is created or any state of the Dc is changed, so there is nothing to
    // undo.
    if (note.headline.empty())
        return 0;
    FontSpec bold = layout.font;
    bold.weight = FW_BOLD;
    const GdiHandle headlineFont = dc.CreateFont(bold);
    const GdiHandle detailFont = dc.CreateFont(layout.font);
    const int previousMode = dc.SetBkMode(TRANSPARENT);
    // This first selection returns the caller's font, the one to put back at the end; the later
    // switch to the detail font must not overwrite it.
    const GdiHandle previousFont = dc.SelectObject(headlineFont);
    const Color previousColor = dc.SetTextColor(note.color);
    const int x = layout.at.x;
    int y = layout.at.y;
    int drawn = 0;
    for (const std::string& line : WrapText(dc, note.headline, layout.width)) {
        dc.TextOut(x, y, line);
        y += layout.lineHeight;
        ++drawn;
    }

    // Must come before the width test below, which has to measure in the regular font and not in
    // bold.
    dc.SelectObject(detailFont);
    dc.SetTextColor(kNoteTextColor);
    std::vector<std::string> texts;
    if (!note.what.empty()) {
        // What and where on one line where it fits, else each on its own.
        const std::string detail = VerdictNoteDetail(note);
        if (note.where.empty() || layout.width <= 0 || dc.GetTextWidth(detail) <= layout.width) {
            texts.push_back(detail);
        } else {
            texts.push_back(note.what + ",");
            texts.push_back(note.where);
        }
    }
    texts.insert(texts.end(), note.grounds.begin(), note.grounds.end());
    for (const std::string& text : texts) {
        for (const std::string& line : WrapText(dc, text, layout.width)) {
            dc.TextOut(x, y, line);
            y += layout.lineHeight;
            ++drawn;
        }
    }

    dc.SetTextColor(previousColor);
    // The caller's font goes back before the two fonts are deleted, since a font must not be
    // deleted while it is selected.
    dc.SelectObject(previousFont);
    dc.SetBkMode(previousMode);
    dc.DeleteObject(headlineFont);
    dc.DeleteObject(detailFont);
    // Counts the lines after wrapping, so the height used is this number times lineHeight.
    return drawn;
}
