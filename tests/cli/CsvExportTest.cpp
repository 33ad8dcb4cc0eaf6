#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "cli/CsvExport.h"
#include "record/DataStore.h"

namespace {

TEST(CsvExport, TracesByFrequencyThenTheFinalTestRows) {
    DataStore store;
    store.scanTrace.Set(0.15f, 45.25f);
    store.scanTrace.Set(0.2f, 44.0f);
    store.scanTrace.Set(30.0f, -1.5f);
    store.avTrace.Set(0.2f, 30.125f);
    store.avTrace.Set(0.25f, 29.0f);
    // A flat limit of 40 from 0.15 to 30 MHz, which both lists are asked against.
    store.limits.limitFreq[0] = 0.15f;
    store.limits.limitLevel[0] = 40.0f;
    store.limits.limitFreq[1] = 30.0f;
    store.limits.limitLevel[1] = 40.0f;
    store.finalTests.finalTestFreq[0][0] = 0.2f;
    store.finalTests.finalTestLevel[0][0] = 44.0f;
    store.finalTests.finalTestFreq[2][1] = 0.25f;
    store.finalTests.finalTestLevel[2][1] = 29.0f;
    EXPECT_EQ(FormatCsv(store), "frequency (MHz),main level,average level\n"
                                "0.15,45.25,\n"
                                "0.2,44,30.125\n"
                                "0.25,,29\n"
                                "30,-1.5,\n"
                                "\n"
                                "list,index,frequency (MHz),level,limit,margin\n"
                                "QP,0,0.200,44.000,40.000,4.000\n"
                                "AV,2,0.250,29.000,40.000,-11.000\n"
                                "verdict,FAIL\n");
    EXPECT_EQ(FormatCsv(DataStore{}), "frequency (MHz),main level,average level\n\n"
                                      "list,index,frequency (MHz),level,limit,margin\n"
                                      "verdict,none\n");
}

// The last line says what the rows above it say of the measurement.
TEST(CsvExport, EndsWithTheVerdictOnTheRows) {
    struct Case {
        float qpLevel;
        const char* last;
    } cases[] = {
        {44.0f, "QP,0,0.200,44.000,40.000,4.000\nverdict,FAIL\n"},
        {39.0f, "QP,0,0.200,39.000,40.000,-1.000\nverdict,PASS\n"},
        // Listed as read, and no pass for it.
        {NAN, "QP,0,0.200,nan,40.000,nan\nverdict,UNKNOWN\n"},
    };
    for (const Case& c : cases) {
        DataStore store;
        store.limits.limitFreq[0] = 0.15f;
        store.limits.limitLevel[0] = 40.0f;
        store.limits.limitFreq[1] = 30.0f;
        store.limits.limitLevel[1] = 40.0f;
        store.finalTests.finalTestFreq[0][0] = 0.2f;
        store.finalTests.finalTestLevel[0][0] = c.qpLevel;
        EXPECT_TRUE(FormatCsv(store).ends_with(c.last)) << FormatCsv(store);
    }
}

// The two traces meet at every frequency they share, -0 and +0 as one, infinities in
// their places: every row takes a point of one of the traces at least, and the export
// has a row for each frequency.
TEST(CsvExport, EveryRowTakesAPointOfATrace) {
    const float inf = std::numeric_limits<float>::infinity();
    DataStore store;
    for (float f : {-inf, 0.0f, 1.0f, 3.0f})
        store.scanTrace.Set(f, 10.0f + f);
    for (float f : {-0.0f, 2.0f, 3.0f, inf})
        store.avTrace.Set(f, 20.0f);
    EXPECT_EQ(FormatCsv(store), "frequency (MHz),main level,average level\n"
                                "-inf,-inf,\n"
                                "0,10,20\n"
                                "1,11,\n"
                                "2,,20\n"
                                "3,13,20\n"
                                "inf,,20\n"
                                "\n"
                                "list,index,frequency (MHz),level,limit,margin\n"
                                "verdict,none\n");
}

} // namespace
