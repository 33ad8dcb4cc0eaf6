// The verdict under the status text: what it says for each verdict, and how it is
// drawn.
#include <cmath>
#include <gtest/gtest.h>

#include "judgement/Judgement.h"
#include "panels/VerdictNote.h"
#include "record/DataStore.h"
#include "record/TextField.h"
#include "support/FinalTests.h"
#include "support/RecordingDc.h"

namespace {

// A flat QP line of 40 and a flat AV line of 30 from 0.15 to 30 MHz, a QP point at
// 0.2 MHz and an AV point at 0.33 MHz.
DataStore Store(float qpLevel, float avLevel) {
    DataStore store;
    const float limits[][2] = {{0.15f, 40}, {30, 40}, {0.15f, 30}, {30, 30}};
    for (int i = 0; i < 4; ++i) {
        store.limits.limitFreq[i] = limits[i][0];
        store.limits.limitLevel[i] = limits[i][1];
    }
    SetTextField(store.namesInForce.limitName, "ClassB");
    store.limitGrounds.origin = LimitOrigin::Library;
    SetFinalTestAt(store.finalTests, 0, 0).freq = 0.2f;
    SetFinalTestAt(store.finalTests, 0, 0).level = qpLevel;
    SetFinalTestAt(store.finalTests, 0, 1).freq = 0.33f;
    SetFinalTestAt(store.finalTests, 0, 1).level = avLevel;
    return store;
}

TEST(VerdictNote, SaysTheVerdictWhatItRestsOnAndItsGrounds) {
    struct Case {
        const char* what;
        DataStore store;
        const char* headline;
        Color color;
        const char* detail;
        std::vector<std::string> grounds;
    } cases[] = {
        {"pass",
         Store(35, 25),
         "结论: 通过",
         kPassColor,
         "最大裕量 -5.000 dB, QP, 0.200 MHz",
         {"依据: ClassB (标准库)"}},
        {"fail",
         Store(35, 30.033f),
         "结论: 不通过",
         kFailColor,
         "最大裕量 +0.033 dB, AV, 0.330 MHz",
         {"依据: ClassB (标准库)"}},
        {"no level",
         Store(35, NAN),
         "结论: 无法判定",
         kUnknownColor,
         "最大裕量 -5.000 dB, QP, 0.200 MHz",
         {"依据: ClassB (标准库)", "未判定: 1 行 (无数值)"}},
        {"no limit",
         DataStore{},
         "结论: 未判定",
         kNotJudgedColor,
         "未选择限值",
         {"依据: 未选择限值"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VerdictNote note = MakeVerdictNote(JudgeMeasurement(c.store));
        EXPECT_EQ(note.headline, c.headline);
        EXPECT_EQ(note.color, c.color);
        EXPECT_EQ(VerdictNoteDetail(note), c.detail);
        EXPECT_EQ(note.grounds, c.grounds);
    }
    // Nothing judged of the lists: the row that could not be, and why.
    DataStore noLimit = Store(35, 25);
    noLimit.limits.limitLevel[2] = NAN;
    noLimit.limits.limitLevel[3] = NAN;
    noLimit.finalTests.rows[0].clear();
    EXPECT_EQ(VerdictNoteDetail(MakeVerdictNote(JudgeMeasurement(noLimit))),
              "限值无效, AV, 0.330 MHz");
}

TEST(VerdictNote, DrawnUnderEachOtherInThePanelsFaceAndWithinItsWidth) {
    const VerdictNote note = MakeVerdictNote(JudgeMeasurement(Store(35, 30.033f)));
    const FontSpec face{"宋体", 15, FW_NORMAL, FF_DONTCARE};
    const FontSpec bold{"宋体", 15, FW_BOLD, FF_DONTCARE};
    // The recording context measures 8 a narrow character, 16 a wide one.
    struct Case {
        int width;
        std::vector<std::pair<Point, std::string>> texts;
    } cases[] = {
        {0,
         {{{12, 300}, "结论: 不通过"},
          {{12, 318}, "最大裕量 +0.033 dB, AV, 0.330 MHz"},
          {{12, 336}, "依据: ClassB (标准库)"}}},
        {160,
         {{{12, 300}, "结论: 不通过"},
          {{12, 318}, "最大裕量 +0.033 dB,"},
          {{12, 336}, "AV, 0.330 MHz"},
          {{12, 354}, "依据: ClassB"},
          {{12, 372}, "(标准库)"}}},
        // Narrower than a word: the word is cut between its characters.
        {40,
         {{{12, 300}, "结论:"},
          {{12, 318}, "不通"},
          {{12, 336}, "过"},
          {{12, 354}, "最大"},
          {{12, 372}, "裕量"},
          {{12, 390}, "+0.03"},
          {{12, 408}, "3 dB,"},
          {{12, 426}, "AV,"},
          {{12, 444}, "0.330"},
          {{12, 462}, "MHz"},
          {{12, 480}, "依据:"},
          {{12, 498}, "Class"},
          {{12, 516}, "B"},
          {{12, 534}, "(标准"},
          {{12, 552}, "库)"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        RecordingDc dc;
        dc.SetTextColor(Rgb(0, 0, 255));
        dc.ClearRecords();
        const int drawn =
            DrawVerdictNote(dc, note, VerdictNoteLayout{{12, 300}, 18, face, c.width});
        ASSERT_EQ(dc.texts.size(), c.texts.size()) << dc.Log();
        EXPECT_EQ(drawn, static_cast<int>(c.texts.size()));
        const std::size_t headlineLines = c.width == 40 ? 3 : 1;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const TextRecord& t = dc.texts[i];
            EXPECT_EQ(t.at, c.texts[i].first) << i;
            EXPECT_EQ(t.text, c.texts[i].second) << i;
            if (c.width > 0) {
                EXPECT_LE(dc.GetTextWidth(t.text), c.width) << t.text;
            }
            // The headline bold in the verdict's colour, the rest as the panel's text;
            // all on the panel's face, which shows through.
            EXPECT_EQ(t.font, i < headlineLines ? bold : face) << i;
            EXPECT_EQ(t.color, i < headlineLines ? kFailColor : kNoteTextColor) << i;
            EXPECT_EQ(t.bkMode, TRANSPARENT) << i;
        }
        // The context as it was.
        EXPECT_TRUE(dc.IsClean()) << dc.Log();
        EXPECT_EQ(dc.TextColor(), Rgb(0, 0, 255));
        EXPECT_EQ(dc.BkMode(), OPAQUE);
    }

    // Without a headline nothing is drawn at all.
    RecordingDc none;
    EXPECT_EQ(DrawVerdictNote(none, VerdictNote{}, VerdictNoteLayout{{12, 300}, 18, face, 0}), 0);
    EXPECT_TRUE(none.calls.empty()) << none.Log();
}

} // namespace
