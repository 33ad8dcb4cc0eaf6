#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "corrections/CorrectionTable.h"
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

namespace {

LimitTable Shipped(const char* name) {
    LimitTable t{};
    const auto points =
        ReadCorrectionTable(std::string(RAVUR_RESOURCES_DIR) + "/sysdata/" + name + ".lmt");
    EXPECT_TRUE(points.has_value()) << name;
    for (std::size_t i = 0; points && i < points->size(); ++i) {
        t.limitFreq[i] = (*points)[i].freq;
        t.limitLevel[i] = (*points)[i].level;
    }
    return t;
}

bool SameAnswer(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// The walk over a trace's frequencies answers exactly as the lookup, on every kind of
// table, at and beside every point of it, in rising order and in any other.
TEST(LimitWalk, AnswersAsTheLookupInAnyOrder) {
    LimitTable withNan = kClassB;
    withNan.limitFreq[3] = NAN;
    const LimitTable tables[] = {
        kClassB,
        Table({{30, 40}, {230, 47}, {300, 47}, {30, 30}, {230, 37}, {600, 37}}),
        Table({{0.15f, 66}, {0.5f, 56}, {5, 56}, {5, 60}, {30, 60}}),
        Table({{10, 40}}),
        Shipped("CISPR32B-CE"),
        Shipped("FCC15B-R3"),
        withNan,
        LimitTable{},
    };
    std::mt19937 random(7);
    for (const LimitTable& table : tables) {
        std::vector<float> fs;
        for (int i = 0; i < kTablePoints && table.limitFreq[i] != 0.0f; ++i)
            for (float f : {table.limitFreq[i], std::nextafter(table.limitFreq[i], 0.0f),
                            std::nextafter(table.limitFreq[i], 1e9f)})
                fs.push_back(f);
        std::uniform_real_distribution<double> logF(std::log(0.01), std::log(2000.0));
        for (int k = 0; k < 2000; ++k)
            fs.push_back(static_cast<float>(std::exp(logF(random))));
        std::sort(fs.begin(), fs.end());
        for (const bool shuffled : {false, true}) {
            if (shuffled)
                std::shuffle(fs.begin(), fs.end(), random);
            for (int line : {kQpLine, kAvLine}) {
                LimitWalk walk(table, line);
                for (float f : fs)
                    ASSERT_TRUE(SameAnswer(walk.At(f), LookupLimit(table, f, line)))
                        << "line " << line << " at " << f << (shuffled ? ", shuffled" : "");
            }
        }
    }
}

// Two tables are the same limit where they differ by nothing but where a step stands
// within a float of its frequency; a stretch that differs is found, on either line.
TEST(LargestLimitDifference, FindsWhereTwoLimitsDifferAndNothingElse) {
    // The sample's own class B lines against the shipped standard's chain of slopes, whose
    // step up at 5 MHz begins a float above it.
    const std::optional<double> same = LargestLimitDifference(kClassB, Shipped("CISPR32B-CE"));
    ASSERT_TRUE(same.has_value());
    EXPECT_LT(*same, 0.001);

    LimitTable higher = kClassB;
    higher.limitLevel[8] = 51.5f; // the AV line from 5 to 30 MHz
    EXPECT_NEAR(LargestLimitDifference(kClassB, higher).value_or(0), 1.5, 1e-6);
    EXPECT_NEAR(LargestLimitDifference(higher, kClassB).value_or(0), 1.5, 1e-6);

    EXPECT_FALSE(LargestLimitDifference(kClassB, Table({{100, 40}, {200, 40}})).has_value());
    EXPECT_FALSE(LargestLimitDifference(kClassB, LimitTable{}).has_value());
}

} // namespace
