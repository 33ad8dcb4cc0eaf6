#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "corrections/FinalTestRows.h"
#include "record/DataStore.h"

namespace {

using Cells = std::array<std::string, 5>;

TEST(FinalTestRows, RowsFollowTheEntriesAndTheLimit) {
    DataStore store;
    // A flat QP line of 40 from 30 to 300 MHz; no AV line of its own.
    store.limits.limitFreq[0] = 30.0f;
    store.limits.limitLevel[0] = 40.0f;
    store.limits.limitFreq[1] = 300.0f;
    store.limits.limitLevel[1] = 40.0f;
    FinalTestTable& t = store.finalTests;
    t.finalTestFreq[0][0] = 100.0f; // QP entry 0
    t.finalTestLevel[0][0] = 36.5f;
    t.finalTestFreq[1][1] = 400.0f; // AV entry 1, outside the limit line
    t.finalTestLevel[1][1] = 20.0f;
    t.finalTestFreq[2][0] = -1.0f; // not a point
    t.finalTestFreq[3][0] = NAN;   // neither
    t.finalTestFreq[4][0] = 50.0f;
    t.finalTestLevel[4][0] = 41.25f;
    t.finalTestFreq[4][1] = 50.0f;
    t.finalTestLevel[4][1] = 30.0f;

    auto qp = FinalTestRows(store, 0);
    ASSERT_EQ(qp.size(), 2u);
    EXPECT_EQ(qp[0].cells, (Cells{"0", "100.000", "36.500", "40.000", "-3.500"}));
    EXPECT_EQ(qp[1].cells, (Cells{"4", "50.000", "41.250", "40.000", "1.250"}));
    auto av = FinalTestRows(store, 1);
    ASSERT_EQ(av.size(), 2u);
    EXPECT_EQ(av[0].cells, (Cells{"1", "400.000", "20.000", "", ""}));
    EXPECT_EQ(av[1].cells, (Cells{"4", "50.000", "30.000", "40.000", "-10.000"}));

    DataStore noLimit;
    noLimit.finalTests = t;
    EXPECT_EQ(FinalTestRows(noLimit, 0)[0].cells, (Cells{"0", "100.000", "36.500", "", ""}));
    EXPECT_TRUE(FinalTestRows(DataStore{}, 1).empty());
}

TEST(FinalTestRows, TheVerdictAndTheWorstRowOfEachList) {
    // A flat QP line of 40 and a flat AV line of 30, from 1 to 100 MHz.
    DataStore base;
    const float limits[][2] = {{1, 40}, {100, 40}, {1, 30}, {100, 30}};
    for (int i = 0; i < 4; ++i) {
        base.limits.limitFreq[i] = limits[i][0];
        base.limits.limitLevel[i] = limits[i][1];
    }
    struct Point {
        int column;
        float freq, level;
    };
    struct Case {
        const char* what;
        std::vector<Point> points;
        Verdict::Kind kind;
        std::optional<int> worstQp, worstAv; // the index of the worst row
        bool unjudged = false;               // a row could not be judged
    } cases[] = {
        {"no rows", {}, Verdict::None, {}, {}},
        {"rows without a limit", {{0, 200, 50}, {1, 300, 40}}, Verdict::None, {}, {}},
        {"all under their limits", {{0, 10, 35}, {0, 20, 38}, {1, 10, 20}}, Verdict::Pass, 1, 0},
        {"exactly on the limit passes", {{0, 10, 40}}, Verdict::Pass, 0, {}},
        {"one average point over", {{0, 10, 35}, {1, 10, 20}, {1, 20, 30.5f}}, Verdict::Fail, 0, 1},
        {"of two alike the first", {{0, 10, 39}, {0, 20, 39}}, Verdict::Pass, 0, {}},
        // Over as listed, with three decimals: "0.000" and "-0.000" are not over.
        {"lists as 0.000", {{0, 10, 40.0004f}}, Verdict::Pass, 0, {}},
        {"lists as -0.000", {{1, 10, 29.9996f}}, Verdict::Pass, {}, 0},
        {"lists as 0.001", {{0, 10, 40.0004f}, {0, 20, 40.001f}}, Verdict::Fail, 1, {}},
        // A level that is no number cannot pass; a row over its limit still fails.
        {"a level of no number", {{0, 10, 35}, {1, 10, NAN}}, Verdict::Unknown, 0, {}, true},
        {"an infinite level", {{0, 10, INFINITY}}, Verdict::Unknown, {}, {}, true},
        {"no number beside a row over", {{0, 10, NAN}, {1, 10, 31}}, Verdict::Fail, {}, 0, true},
        {"no number where no limit applies", {{0, 10, 35}, {0, 200, NAN}}, Verdict::Pass, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStore store = base;
        int rows[2] = {0, 0};
        for (const Point& p : c.points) {
            store.finalTests.finalTestFreq[rows[p.column]][p.column] = p.freq;
            store.finalTests.finalTestLevel[rows[p.column]++][p.column] = p.level;
        }
        const Verdict v = JudgeFinalTests(store);
        EXPECT_EQ(v.kind, c.kind);
        const std::optional<int> worst[2] = {c.worstQp, c.worstAv};
        for (int column = 0; column < 2; ++column) {
            ASSERT_EQ(v.worst[column].has_value(), worst[column].has_value()) << column;
            if (worst[column]) {
                EXPECT_EQ(v.worst[column]->index, *worst[column]) << column;
            }
        }
        // The rows the bar marks red are exactly those that make the verdict fail.
        bool anyOver = false;
        for (int column = 0; column < 2; ++column)
            for (const FinalTestRow& row : FinalTestRows(store, column))
                anyOver = anyOver || row.Over();
        EXPECT_EQ(anyOver, c.kind == Verdict::Fail);
        EXPECT_EQ(v.unjudged.has_value(), c.unjudged);
    }
}

// A limit line whose level is no number is a limit that applies but is not known: the
// row shows it as read, and the verdict names the row that could not be judged.
TEST(FinalTestRows, ALimitOfNoNumberIsListedAndLeavesTheVerdictOpen) {
    DataStore store;
    store.limits.limitFreq[0] = 1.0f;
    store.limits.limitLevel[0] = NAN;
    store.limits.limitFreq[1] = 100.0f;
    store.limits.limitLevel[1] = NAN;
    store.finalTests.finalTestFreq[3][0] = 10.0f;
    store.finalTests.finalTestLevel[3][0] = 35.0f;
    const auto rows = FinalTestRows(store, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells, (Cells{"3", "10.000", "35.000", "nan", "nan"}));
    EXPECT_FALSE(rows[0].Over());
    EXPECT_TRUE(rows[0].Unjudged());

    const Verdict v = JudgeFinalTests(store);
    EXPECT_EQ(v.kind, Verdict::Unknown);
    ASSERT_TRUE(v.unjudged);
    EXPECT_EQ(v.unjudged->index, 3);
    EXPECT_EQ(v.unjudged->column, 0);
    EXPECT_EQ(v.Worst(), nullptr);
    EXPECT_STREQ(VerdictWord(v.kind), "UNKNOWN");
}

TEST(FinalTestRows, TheWorstOfBothListsAndTheMarginWithItsSign) {
    DataStore store;
    const float limits[][2] = {{1, 40}, {100, 40}, {1, 30}, {100, 30}};
    for (int i = 0; i < 4; ++i) {
        store.limits.limitFreq[i] = limits[i][0];
        store.limits.limitLevel[i] = limits[i][1];
    }
    FinalTestTable& t = store.finalTests;
    t.finalTestFreq[0][0] = 10.0f;
    t.finalTestLevel[0][0] = 38.0f; // -2.000
    t.finalTestFreq[0][1] = 20.0f;
    t.finalTestLevel[0][1] = 28.0f; // -2.000 too: the quasi-peak row is the worst
    Verdict v = JudgeFinalTests(store);
    ASSERT_NE(v.Worst(), nullptr);
    EXPECT_EQ(v.Worst()->column, 0);
    EXPECT_EQ(v.Worst()->SignedMargin(), "-2.000");
    t.finalTestLevel[0][1] = 30.033f;
    v = JudgeFinalTests(store);
    ASSERT_NE(v.Worst(), nullptr);
    EXPECT_EQ(v.Worst()->column, 1);
    EXPECT_EQ(v.Worst()->SignedMargin(), "+0.033");
    EXPECT_STREQ(VerdictWord(v.kind), "FAIL");
    EXPECT_STREQ(VerdictWord(Verdict::Pass), "PASS");
    EXPECT_STREQ(VerdictWord(Verdict::None), "none");
}

} // namespace
