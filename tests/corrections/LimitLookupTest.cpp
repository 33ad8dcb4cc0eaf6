#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

#include "corrections/LimitLookup.h"
#include "record/DataStore.h"

namespace {

LimitTable Table(std::initializer_list<std::pair<float, float>> points) {
    LimitTable t{};
    int i = 0;
    for (auto [f, l] : points) {
        t.limitFreq[i] = f;
        t.limitLevel[i] = l;
        ++i;
    }
    return t;
}

std::string At(const LimitTable& t, float f, int line) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", LookupLimit(t, f, line));
    return text;
}

const LimitTable kClassB = Table({{0.15f, 66},
                                  {0.15f, 56},
                                  {0.5f, 56},
                                  {5, 60},
                                  {30, 60},
                                  {0.15f, 56},
                                  {0.15f, 46},
                                  {0.5f, 46},
                                  {5, 50},
                                  {30, 50}});

TEST(LookupLimit, FlatSlopedAndStepSegmentsOfClassBOnBothLines) {
    struct Case {
        float f;
        const char* qp;
        const char* av;
    } cases[] = {
        {0.1f, "0.000", "0.000"},    {0.15f, "66.000", "56.000"},  {0.3f, "60.243", "50.243"},
        {0.5f, "56.000", "46.000"},  {4.999f, "56.000", "46.000"}, {5.0f, "60.000", "50.000"},
        {10.0f, "60.000", "50.000"}, {30.0f, "60.000", "50.000"},  {31.0f, "0.000", "0.000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(At(kClassB, c.f, kQpLine), c.qp) << c.f;
        EXPECT_EQ(At(kClassB, c.f, kAvLine), c.av) << c.f;
    }
    // Sloped results are straight over log f, as the standards write their slopes (a
    // straight line in f gave 61.714 at 0.3 MHz), in double precision and not rounded to
    // float.
    double expected = 66.0 + std::log(double(0.3f) / double(0.15f)) /
                                 std::log(double(0.5f) / double(0.15f)) * -10.0;
    EXPECT_EQ(LookupLimit(kClassB, 0.3f, kQpLine), expected);
    // Any line other than 1 is the QP line.
    EXPECT_EQ(LookupLimit(kClassB, 0.3f, 7), LookupLimit(kClassB, 0.3f, kQpLine));
}

TEST(LookupLimit, TablesWithoutAnswers) {
    LimitTable empty{};
    LimitTable holes = Table({{0, 0}, {10, 40}}); // only F[0] is tested
    LimitTable single = Table({{10, 40}});
    for (int line : {kQpLine, kAvLine}) {
        EXPECT_EQ(LookupLimit(empty, 10.0f, line), 0.0);
        EXPECT_EQ(LookupLimit(holes, 10.0f, line), 0.0);
        EXPECT_EQ(LookupLimit(single, 10.0f, line), 40.0);
        EXPECT_EQ(LookupLimit(single, 10.5f, line), 0.0);
        EXPECT_EQ(LookupLimit(single, 9.5f, line), 0.0);
    }
    // A table filled to the last slot reads the always-zero element after it.
    LimitTable full{};
    for (int i = 0; i < kTablePoints; ++i) {
        full.limitFreq[i] = 1.0f + i;
        full.limitLevel[i] = 40.0f;
    }
    EXPECT_EQ(LookupLimit(full, 100.0f, kQpLine), 40.0);
    EXPECT_EQ(LookupLimit(full, 100.5f, kAvLine), 0.0);
}

TEST(LookupLimit, AQpOnlyTableAnswersTheAvLineToo) {
    LimitTable qp = Table({{0.15f, 66}, {0.15f, 56}, {0.5f, 56}, {5, 60}, {30, 60}});
    EXPECT_EQ(At(qp, 0.3f, kAvLine), "60.243");
    EXPECT_EQ(At(qp, 30.0f, kAvLine), "60.000");
}

TEST(LookupLimit, TwoPointsAtOneFrequencyBeginASlopeNotAStep) {
    LimitTable t = Table({{0.15f, 66}, {0.5f, 56}, {5, 56}, {5, 60}, {30, 60}});
    struct Case {
        float f;
        const char* qp;
    } cases[] = {
        {0.3f, "66.000"}, {1.0f, "56.000"}, {5.0f, "56.000"}, {10.0f, "57.547"}, {30.0f, "60.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(At(t, c.f, kQpLine), c.qp) << c.f;
    // A slope over frequencies that have no logarithm stays straight in f.
    LimitTable negative = Table({{-1, 40}, {-1, 50}, {9, 50}});
    EXPECT_EQ(At(negative, 4.0f, kQpLine), "45.000");
}

TEST(LookupLimit, AQpSearchWalksIntoTheAvLine) {
    LimitTable t = Table({{30, 40}, {230, 47}, {300, 47}, {30, 30}, {230, 37}, {600, 37}});
    struct Case {
        float f;
        const char* qp;
        const char* av;
    } cases[] = {{100, "40.000", "30.000"}, {250, "47.000", "37.000"}, {300, "47.000", "37.000"},
                 {301, "37.000", "37.000"}, {400, "37.000", "37.000"}, {600, "37.000", "37.000"},
                 {601, "0.000", "0.000"},   {20, "0.000", "0.000"}};
    for (const auto& c : cases) {
        EXPECT_EQ(At(t, c.f, kQpLine), c.qp) << c.f;
        EXPECT_EQ(At(t, c.f, kAvLine), c.av) << c.f;
    }
    // Below the start of the AV line the AV line has no value, whatever the QP line has.
    LimitTable late = Table({{30, 40}, {1000, 47}, {100, 30}, {1000, 37}});
    EXPECT_EQ(At(late, 50.0f, kAvLine), "0.000");
    EXPECT_EQ(At(late, 50.0f, kQpLine), "40.000");
}

} // namespace
