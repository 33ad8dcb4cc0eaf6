#include <cmath>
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

} // namespace
