#include <cmath>
#include <optional>
#include <vector>
#include <gtest/gtest.h>

#include "panels/FinalTestRows.h"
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
    } cases[] = {
        {"no rows", {}, Verdict::None, {}, {}},
        {"rows without a limit", {{0, 200, 50}, {1, 300, 40}}, Verdict::None, {}, {}},
        {"all under their limits", {{0, 10, 35}, {0, 20, 38}, {1, 10, 20}}, Verdict::Pass, 1, 0},
        {"exactly on the limit passes", {{0, 10, 40}}, Verdict::Pass, 0, {}},
        {"one average point over", {{0, 10, 35}, {1, 10, 20}, {1, 20, 30.5f}}, Verdict::Fail, 0, 1},
        {"of two alike the first", {{0, 10, 39}, {0, 20, 39}}, Verdict::Pass, 0, {}},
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
    }
}

} // namespace
