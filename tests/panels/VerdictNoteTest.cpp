// The verdict under the status text: what it says for each verdict, and how it is
// drawn.
#include <cmath>
#include <gtest/gtest.h>

#include "panels/VerdictNote.h"
#include "record/DataStore.h"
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
    store.finalTests.finalTestFreq[0][0] = 0.2f;
    store.finalTests.finalTestLevel[0][0] = qpLevel;
    store.finalTests.finalTestFreq[0][1] = 0.33f;
    store.finalTests.finalTestLevel[0][1] = avLevel;
    return store;
}

TEST(VerdictNote, SaysTheVerdictAndTheRowItRestsOn) {
    struct Case {
        const char* what;
        DataStore store;
        const char* headline;
        Color color;
        const char* detail;
    } cases[] = {
        {"pass", Store(35, 25), "结论: 通过", kPassColor, "最大裕量 -5.000 dB, QP, 0.200 MHz"},
        {"fail", Store(35, 30.033f), "结论: 不通过", kFailColor,
         "最大裕量 +0.033 dB, AV, 0.330 MHz"},
        {"no level", Store(35, NAN), "结论: 无法判定", kUnknownColor, "电平值无效, AV, 0.330 MHz"},
        {"no rows", DataStore{}, "", Rgb(0, 0, 0), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VerdictNote note = MakeVerdictNote(JudgeFinalTests(c.store));
        EXPECT_EQ(note.headline, c.headline);
        EXPECT_EQ(note.color, c.color);
        EXPECT_EQ(VerdictNoteDetail(note), c.detail);
    }
    // A limit of no number is named as such.
    DataStore noLimit = Store(35, 25);
    noLimit.limits.limitLevel[2] = NAN;
    noLimit.limits.limitLevel[3] = NAN;
    EXPECT_EQ(VerdictNoteDetail(MakeVerdictNote(JudgeFinalTests(noLimit))),
              "限值无效, AV, 0.330 MHz");
}

TEST(VerdictNote, DrawnUnderEachOtherInThePanelsFace) {
    const VerdictNote note = MakeVerdictNote(JudgeFinalTests(Store(35, 30.033f)));
    const FontSpec face{"宋体", 15, FW_NORMAL, FF_DONTCARE};
    const FontSpec bold{"宋体", 15, FW_BOLD, FF_DONTCARE};
    struct Case {
        bool oneLine;
        std::vector<std::pair<Point, std::string>> texts;
    } cases[] = {
        {true, {{{12, 300}, "结论: 不通过"}, {{12, 318}, "最大裕量 +0.033 dB, AV, 0.330 MHz"}}},
        {false,
         {{{12, 300}, "结论: 不通过"},
          {{12, 318}, "最大裕量 +0.033 dB,"},
          {{12, 336}, "AV, 0.330 MHz"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oneLine);
        RecordingDc dc;
        dc.SetTextColor(Rgb(0, 0, 255));
        dc.ClearRecords();
        DrawVerdictNote(dc, note, VerdictNoteLayout{{12, 300}, 18, face, c.oneLine});
        ASSERT_EQ(dc.texts.size(), c.texts.size()) << dc.Log();
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            const TextRecord& t = dc.texts[i];
            EXPECT_EQ(t.at, c.texts[i].first) << i;
            EXPECT_EQ(t.text, c.texts[i].second) << i;
            // The headline bold in the verdict's colour, the rest as the panel's text;
            // all on the panel's face, which shows through.
            EXPECT_EQ(t.font, i == 0 ? bold : face) << i;
            EXPECT_EQ(t.color, i == 0 ? kFailColor : kNoteTextColor) << i;
            EXPECT_EQ(t.bkMode, TRANSPARENT) << i;
        }
        // The context as it was.
        EXPECT_TRUE(dc.IsClean()) << dc.Log();
        EXPECT_EQ(dc.TextColor(), Rgb(0, 0, 255));
        EXPECT_EQ(dc.BkMode(), OPAQUE);
    }

    // Without a verdict nothing is drawn at all.
    RecordingDc none;
    DrawVerdictNote(none, VerdictNote{}, VerdictNoteLayout{{12, 300}, 18, face, true});
    EXPECT_TRUE(none.calls.empty()) << none.Log();
}

} // namespace
