#pragma once

#include <string>

#include "corrections/FinalTestRows.h"
#include "platform/Dc.h"

// The verdict of the final tests as the status panel shows it under its text: a
// headline in the verdict's colour and, under it, the row it rests on.
struct VerdictNote {
    std::string headline; // "结论: 通过" and the like; empty where there is no verdict
    Color color = Rgb(0, 0, 0);
    // What the verdict rests on, in two parts that stand on one line where it fits:
    // "最大裕量 +0.033 dB" and "AV, 0.330 MHz".
    std::string what;
    std::string where;
};

// The colours of the headline, dark enough to read on the panel's light blue.
inline constexpr Color kPassColor = Rgb(0, 120, 0);
inline constexpr Color kFailColor = Rgb(200, 0, 0);
inline constexpr Color kUnknownColor = Rgb(140, 80, 0);
// The colour of the line under the headline, that of the panel's text.
inline constexpr Color kNoteTextColor = Rgb(0, 0, 0);

VerdictNote MakeVerdictNote(const Verdict& verdict);

// Where the note goes: the headline's top-left corner, the spacing of its lines, and
// the panel's font (its face and cell height; the headline is drawn bold).
struct VerdictNoteLayout {
    Point at;
    int lineHeight = 0;
    FontSpec font;
    // The two parts of the detail on one line ("what, where"), or on two.
    bool detailOnOneLine = true;
};

// The detail as one line.
std::string VerdictNoteDetail(const VerdictNote& note);

// Draws the note with a transparent background; nothing for a note without a headline.
// The context's font, text colour and background mode are as before afterwards.
void DrawVerdictNote(Dc& dc, const VerdictNote& note, const VerdictNoteLayout& layout);
