#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "judgement/Judgement.h"
#include "platform/Dc.h"

// The verdict as the status panel shows it under its text: a headline in the verdict's
// colour, under it what the verdict rests on, then its grounds in short lines.
struct VerdictNote {
    std::string headline; // "结论: 通过" and the like; empty where there is nothing to show
    Color color = Rgb(0, 0, 0);
    // What the verdict rests on, in two parts that stand on one line where it fits:
    // "最大裕量 +0.033 dB" and "AV, 0.330 MHz".
    std::string what;
    std::string where;
    // The grounds: "依据: CISPR32B-CE (文件自带)", "未判定: 1 行 (超出限值频段)",
    // "扫描: 最大超限 +4.0 dB @ 0.150 MHz".
    std::vector<std::string> grounds;
};

// The colours of the headline, dark enough to read on the panel's light blue.
inline constexpr Color kPassColor = Rgb(0, 120, 0);
inline constexpr Color kFailColor = Rgb(200, 0, 0);
inline constexpr Color kUnknownColor = Rgb(140, 80, 0);
inline constexpr Color kNotJudgedColor = Rgb(80, 80, 80);
// The colour of the lines under the headline, that of the panel's text.
inline constexpr Color kNoteTextColor = Rgb(0, 0, 0);

VerdictNote MakeVerdictNote(const Judgement& judgement);

// Where the note goes: the headline's top-left corner, the spacing of its lines, the
// panel's font (its face and cell height; the headline is drawn bold) and the width the
// lines have: a line that is wider is broken between its words (or its characters).
struct VerdictNoteLayout {
    Point at;
    int lineHeight = 0;
    FontSpec font;
    int width = 0; // 0: no bound
};

// What the rest stands on, as one line: "最大裕量 +0.033 dB, AV, 0.330 MHz".
std::string VerdictNoteDetail(const VerdictNote& note);

// `text` in lines no wider than `width` in the context's font: broken at its blanks, and
// between two characters where a word alone is wider. Every line holds something.
std::vector<std::string> WrapText(Dc& dc, const std::string& text, int width);
// The same with widths as `measure` tells them.
std::vector<std::string> WrapText(const std::function<int(std::string_view)>& measure,
                                  const std::string& text, int width);

// Draws the note with a transparent background; nothing for a note without a headline.
// The context's font, text colour and background mode are as before afterwards. Returns
// the number of lines drawn.
int DrawVerdictNote(Dc& dc, const VerdictNote& note, const VerdictNoteLayout& layout);
