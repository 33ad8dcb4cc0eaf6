#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "corrections/FinalTestRows.h"
#include "record/DataStore.h"
#include "support/FinalTests.h"

namespace {

using Cells = std::array<std::string, 5>;

// Every row of a list is listed, but a receiver's padding (0 MHz, 0 dB); a row that
// cannot be set against its limit is listed without margin, with why.
TEST(FinalTestRows, EveryRowIsListedAndThoseNotJudgedSayWhy) {
    DataStore store;
    // A flat QP line of 40 from 30 to 300 MHz; no AV line of its own.
    store.limits.limitFreq[0] = 30.0f;
    store.limits.limitLevel[0] = 40.0f;
    store.limits.limitFreq[1] = 300.0f;
    store.limits.limitLevel[1] = 40.0f;
    FinalTestTable& t = store.finalTests;
    t.rows[0] = {{100, 36.5f}, {0, 0}, {-1, 20},  {NAN, 30},     {50, 41.25f},
                 {10, 30},     {0, 5}, {60, NAN}, {70, INFINITY}};
    t.rows[1] = {{0, 0}, {400, 20}, {50, 30}};
    struct Row {
        Cells cells;
        RowNotJudged reason;
    };
    const std::vector<Row> qp = {
        {{"0", "100.000", "36.500", "40.000", "-3.500"}, RowNotJudged::None},
        {{"2", "-1.000", "20.000", "", ""}, RowNotJudged::NegativeFrequency},
        {{"3", "nan", "30.000", "", ""}, RowNotJudged::NoFrequency},
        {{"4", "50.000", "41.250", "40.000", "1.250"}, RowNotJudged::None},
        {{"5", "10.000", "30.000", "", ""}, RowNotJudged::BelowLimit},
        {{"6", "0.000", "5.000", "", ""}, RowNotJudged::BelowLimit},
        // A level of no number has its limit, and no margin.
        {{"7", "60.000", "nan", "40.000", ""}, RowNotJudged::NoLevel},
        {{"8", "70.000", "inf", "40.000", ""}, RowNotJudged::NoLevel},
    };
    const std::vector<Row> av = {
        {{"1", "400.000", "20.000", "", ""}, RowNotJudged::AboveLimit},
        {{"2", "50.000", "30.000", "40.000", "-10.000"}, RowNotJudged::None},
    };
    for (int column : {0, 1}) {
        const std::vector<FinalTestRow> rows = FinalTestRows(store, column);
        const std::vector<Row>& want = column == 0 ? qp : av;
        ASSERT_EQ(rows.size(), want.size()) << column;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].cells, want[i].cells) << column << " " << i;
            EXPECT_EQ(rows[i].notJudged, want[i].reason) << column << " " << i;
            EXPECT_EQ(rows[i].Judged(), rows[i].margin.has_value()) << column << " " << i;
            EXPECT_EQ(rows[i].column, column);
        }
    }
    EXPECT_TRUE(FinalTestRows(store, 0)[3].Over());
    EXPECT_EQ(RowNotJudgedText(RowNotJudged::AboveLimit), "above the limit's last frequency");

    // Without a limit no row is judged.
    DataStore noLimit;
    noLimit.finalTests = t;
    EXPECT_EQ(FinalTestRows(noLimit, 0)[0].cells, (Cells{"0", "100.000", "36.500", "", ""}));
    EXPECT_EQ(FinalTestRows(noLimit, 0)[0].notJudged, RowNotJudged::NoLimit);
    EXPECT_TRUE(FinalTestRows(DataStore{}, 1).empty());
}

// A limit line whose level is no number is a limit that applies but is not known: the
// row is listed without a limit or a margin, and says so.
TEST(FinalTestRows, ALimitOfNoNumberIsNoJudgement) {
    DataStore store;
    store.limits.limitFreq[0] = 1.0f;
    store.limits.limitLevel[0] = NAN;
    store.limits.limitFreq[1] = 100.0f;
    store.limits.limitLevel[1] = NAN;
    SetFinalTestAt(store.finalTests, 3, 0) = {10.0f, 35.0f};
    const auto rows = FinalTestRows(store, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cells, (Cells{"3", "10.000", "35.000", "", ""}));
    EXPECT_FALSE(rows[0].Over());
    EXPECT_EQ(rows[0].notJudged, RowNotJudged::NoLimitValue);
}

// Over as listed, with three decimals: "0.000" and "-0.000" are not over.
TEST(FinalTestRows, OverIsTheListedMarginAboveZero) {
    struct Case {
        double margin;
        bool over;
    } cases[] = {{0.0004, false}, {-0.0004, false}, {0.0005, true}, {0.00049, false},
                 {0.001, true},   {-2.0, false},    {NAN, false},   {INFINITY, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ListedAboveZero(c.margin), c.over) << c.margin;
}

} // namespace
