/*
 * Turns a verdict into a coloured headline with a detail in two parts, and draws these as a small
 * block of text. MakeVerdictNote fills the note from the row the verdict rests on, and
 * DrawVerdictNote paints it without looking at the verdict again. Empty strings carry the state
 * between them: no headline means nothing is drawn, and no `where` means the detail has one part
 * at most.
 */
#include "panels/VerdictNote.h"

#include <cmath>

#include "platform/Translate.h"

namespace {

const char* ListName(int column) {
    // Column 0 is QP; every other value counts as AV.
    return column == 0 ? "QP" : "AV";
}

std::string Where(const FinalTestRow& row) {
    return std::string(ListName(row.column)) + ", " + row.cells[1] + " MHz";
}

} // namespace

VerdictNote MakeVerdictNote(const Verdict& verdict) {
    VerdictNote note;
    const FinalTestRow* row = nullptr;
    switch (verdict.kind) {
    case Verdict::None:
        return note;
    case Verdict::Pass:
        note.headline = TrText("VerdictNote", "结论: 通过");
        note.color = kPassColor;
        row = verdict.Worst();
        break;
    case Verdict::Fail:
        note.headline = TrText("VerdictNote", "结论: 不通过");
        note.color = kFailColor;
        row = verdict.Worst();
        break;
    case Verdict::Unknown:
        note.headline = TrText("VerdictNote", "结论: 无法判定");
        note.color = kUnknownColor;
        if (verdict.unjudged) {
            const FinalTestRow& unjudged = *verdict.unjudged;
            // A finite level leaves the limit as the reason why the row could not be judged.
            note.what = std::isfinite(unjudged.level) ? TrText("VerdictNote", "限值无效")
                                                      : TrText("VerdictNote", "电平值无效");
            note.where = Where(unjudged);
        }
        return note;
    }
    // Without a worst row the note keeps only its headline and colour.
    if (row) {
        note.what = TrText("VerdictNote", "最大裕量 ") + row->SignedMargin() + " dB";
        note.where = Where(*row);
    }
    return note;
}

std::string VerdictNoteDetail(const VerdictNote& note) {
    if (note.where.empty())
        return note.what;
    return note.what + ", " + note.where;
}

void DrawVerdictNote(Dc& dc, const VerdictNote& note, const VerdictNoteLayout& layout) {
    if (note.headline.empty())
        return;
    FontSpec bold = layout.font;
    bold.weight = FW_BOLD;
    const GdiHandle headlineFont = dc.CreateFont(bold);
    const GdiHandle detailFont = dc.CreateFont(layout.font);
    const int previousMode = dc.SetBkMode(TRANSPARENT);
    // This handle is the one to restore later; the second selection returns the headline font
    // instead.
    const GdiHandle previousFont = dc.SelectObject(headlineFont);
    const Color previousColor = dc.SetTextColor(note.color);
    const int x = layout.at.x;
    int y = layout.at.y;
    dc.TextOut(x, y, note.headline);

    dc.SelectObject(detailFont);
    dc.SetTextColor(kNoteTextColor);
    if (note.what.empty()) {
        // Nothing to say under the headline.
    } else if (layout.detailOnOneLine) {
        // `y` advances inside the argument: with the headline at 10 and a line height of 16, the
        // detail goes to 26 and a separate `where` to 42.
        dc.TextOut(x, y += layout.lineHeight, VerdictNoteDetail(note));
    } else {
        dc.TextOut(x, y += layout.lineHeight, note.where.empty() ? note.what : note.what + ",");
        if (!note.where.empty())
            dc.TextOut(x, y += layout.lineHeight, note.where);
    }

    dc.SetTextColor(previousColor);
    // The old font goes back first because DeleteObject takes only objects that are not selected.
    dc.SelectObject(previousFont);
    dc.SetBkMode(previousMode);
    dc.DeleteObject(headlineFont);
    dc.DeleteObject(detailFont);
}
