// Transducer factors by frequency, and their application to a trace.

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <utility>
#include <vector>

#include "record/DataStore.h"
#include "record/Trace.h"
#include "record/Transducer.h"

namespace {

using Entries = std::vector<std::pair<float, float>>; // frequency (MHz), factor (dB)

TransducerTable Table(const Entries& entries) {
    TransducerTable table{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        table.freq[i] = entries[i].first;
        table.factor[i] = entries[i].second;
    }
    return table;
}

// The geometric mean: half-way between two frequencies on a log axis.
double Mid(double a, double b) {
    return std::sqrt(a * b);
}

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct FactorCase {
    double freq;
    std::optional<double> factor;
};

void ExpectFactors(const TransducerTable& table, const std::vector<FactorCase>& cases) {
    for (const FactorCase& c : cases) {
        SCOPED_TRACE(c.freq);
        const std::optional<double> factor = TransducerFactorAt(table, c.freq);
        ASSERT_EQ(factor.has_value(), c.factor.has_value());
        if (factor) {
            EXPECT_NEAR(*factor, *c.factor, 1e-9);
        }
    }
}

// Between two points the factor is a straight line over log f: 1 MHz at 10 dB and
// 100 MHz at 30 dB give 20 dB at 10 MHz, a decade being half of the two.
TEST(TransducerFactor, RunsStraightOverLogFrequencyBetweenPoints) {
    ExpectFactors(Table({{1.0f, 10.0f}, {100.0f, 30.0f}}),
                  {{10.0, 20.0}, {std::sqrt(10.0), 15.0}, {std::sqrt(1000.0), 25.0}});
    // Several segments, one of them flat: each point's neighbours alone decide.
    ExpectFactors(Table({{0.15f, 10.0f}, {1.5f, 20.0f}, {30.0f, 20.0f}, {300.0f, 0.0f}}),
                  {{Mid(0.15f, 1.5f), 15.0},
                   {10.0, 20.0},
                   {Mid(30.0f, 300.0f), 10.0},
                   {Mid(Mid(30.0f, 300.0f), 300.0f), 5.0}});
}

// A point's frequency gives its own factor exactly; a table covers its first to its last
// frequency and nothing beside them.
TEST(TransducerFactor, IsExactAtThePointsAndAbsentOutsideTheTable) {
    const TransducerTable table = Table({{0.15f, 13.3f}, {1.0f, 10.1f}, {30.0f, 20.7f}});
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TransducerFactorAt(table, table.freq[i]), double(table.factor[i]));
    }
    ExpectFactors(table, {{std::nextafter(double(0.15f), 0.0), std::nullopt},
                          {std::nextafter(30.0, kInf), std::nullopt},
                          {0.0, std::nullopt},
                          {-1.0, std::nullopt},
                          {kNan, std::nullopt},
                          {kInf, std::nullopt},
                          {-kInf, std::nullopt}});

    const TransducerTable one = Table({{10.0f, 5.0f}});
    ExpectFactors(one, {{10.0, 5.0},
                        {std::nextafter(10.0, 0.0), std::nullopt},
                        {std::nextafter(10.0, kInf), std::nullopt}});
    for (double f : {0.0, 1.0, 1e3})
        EXPECT_FALSE(TransducerFactorAt(TransducerTable{}, f)) << f;
}

// The table ends at its first 0 frequency, and at an entry that cannot continue it: a
// falling frequency or a number that is none. Equal frequencies are a step, the later
// factor in force from the step on.
TEST(TransducerFactor, EndsWhereTheTableCannotGoOnAndStepsAtEqualFrequencies) {
    ExpectFactors(Table({{1.0f, 10.0f}, {10.0f, 20.0f}, {10.0f, 30.0f}, {100.0f, 40.0f}}),
                  {{std::sqrt(10.0), 15.0},
                   {std::nextafter(10.0, 0.0), 20.0},
                   {10.0, 30.0},
                   {std::sqrt(1000.0), 35.0},
                   {100.0, 40.0}});
    ExpectFactors(Table({{1.0f, 10.0f}, {10.0f, 20.0f}, {10.0f, 30.0f}}), {{10.0, 30.0}});
    const struct {
        const char* what;
        float freq;
        float factor;
    } breaks[] = {
        {"a 0 frequency", 0.0f, 99.0f},
        {"a falling frequency", 5.0f, 99.0f},
        {"a negative frequency", -50.0f, 99.0f},
        {"a frequency that is no number", std::numeric_limits<float>::quiet_NaN(), 99.0f},
        {"an infinite frequency", std::numeric_limits<float>::infinity(), 99.0f},
        {"a factor that is no number", 50.0f, std::numeric_limits<float>::quiet_NaN()},
        {"an infinite factor", 50.0f, -std::numeric_limits<float>::infinity()},
    };
    for (const auto& b : breaks) {
        SCOPED_TRACE(b.what);
        // Points after the break, however good, are not used.
        ExpectFactors(Table({{1.0f, 10.0f}, {10.0f, 20.0f}, {b.freq, b.factor}, {100.0f, 40.0f}}),
                      {{std::sqrt(10.0), 15.0}, {10.0, 20.0}, {50.0, std::nullopt}});
    }
    ExpectFactors(Table({{kNan, 1.0f}, {10.0f, 20.0f}}), {{10.0, std::nullopt}});
}

class ApplyTransducerTest : public ::testing::Test {
  protected:
    // Points at the given frequencies, each with a level of its own.
    void Fill(const std::vector<float>& freqs) {
        for (std::size_t i = 0; i < freqs.size(); ++i)
            trace.Set(freqs[i], 40.0f + static_cast<float>(i) * 0.25f);
        before.assign(trace.Points().begin(), trace.Points().end());
    }
    // Each point took the factor at its frequency, or kept its level where there is none.
    void ExpectEachLevelCorrected(const TransducerTable& table) {
        ASSERT_EQ(trace.Size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            const std::optional<double> factor = TransducerFactorAt(table, before[i].freq);
            const float expected =
                factor ? static_cast<float>(double(before[i].level) + *factor) : before[i].level;
            ASSERT_EQ(trace[i].freq, before[i].freq) << i;
            ASSERT_EQ(trace[i].level, expected) << "at " << before[i].freq << " MHz";
        }
    }

    SpectrumTrace trace;
    std::vector<SpectrumTrace::Point> before;
};

TEST_F(ApplyTransducerTest, CorrectsTheCoveredPointsAndNamesTheRunsLeftOnBothSides) {
    const TransducerTable table = Table({{1.0f, 10.0f}, {100.0f, 30.0f}});
    Fill({0.15f, 0.5f, 1.0f, 10.0f, 100.0f, 150.0f, 1000.0f, 1200.0f});
    const TransducerApplied applied = ApplyTransducer(table, trace);
    EXPECT_EQ(applied.corrected, 3u);
    EXPECT_EQ(applied.uncovered, (std::vector<FrequencyRange>{{0.15f, 0.5f}, {150.0f, 1200.0f}}));
    EXPECT_EQ(trace.Find(10.0f), 40.75f + 20.0f); // by hand
    EXPECT_EQ(trace.Find(100.0f), 41.0f + 30.0f);
    ExpectEachLevelCorrected(table);
}

TEST_F(ApplyTransducerTest, ATableThatCoversNothingLeavesEveryLevel) {
    Fill({0.15f, 1.0f, 30.0f});
    const struct {
        const char* what;
        TransducerTable table;
    } cases[] = {{"above the trace", Table({{100.0f, 10.0f}, {1000.0f, 20.0f}})},
                 {"below the trace", Table({{0.01f, 10.0f}, {0.1f, 20.0f}})},
                 {"between two points", Table({{2.0f, 10.0f}, {20.0f, 20.0f}})},
                 {"no points", TransducerTable{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TransducerApplied applied = ApplyTransducer(c.table, trace);
        EXPECT_EQ(applied.corrected, 0u);
        EXPECT_EQ(applied.uncovered, (std::vector<FrequencyRange>{{0.15f, 30.0f}}));
        ExpectEachLevelCorrected(c.table);
    }
    SpectrumTrace empty;
    const TransducerApplied none = ApplyTransducer(cases[0].table, empty);
    EXPECT_EQ(none.corrected, 0u);
    EXPECT_TRUE(none.uncovered.empty());
}

// Walking the table beside the points gives each point exactly the factor asked for at
// its frequency alone, through slopes, flats and steps, and at every point of the table.
TEST_F(ApplyTransducerTest, TheWalkGivesEachPointItsFactorAtItsFrequency) {
    const TransducerTable table = Table({{0.009f, 40.0f},
                                         {0.15f, 20.0f},
                                         {0.15f, 13.0f},
                                         {30.0f, 12.5f},
                                         {30.0f, 12.5f},
                                         {200.0f, 18.0f},
                                         {1000.0f, 25.0f},
                                         {1000.0f, 20.0f},
                                         {3000.0f, 30.0f}});
    std::vector<float> freqs;
    for (int i = 0; i < 20000; ++i)
        freqs.push_back(static_cast<float>(0.005 * std::pow(10.0, i * 6.0 / 20000)));
    for (std::size_t i = 0; i < 9; ++i)
        freqs.push_back(table.freq[i]);
    Fill(freqs);
    const TransducerApplied applied = ApplyTransducer(table, trace);
    ExpectEachLevelCorrected(table);
    ASSERT_EQ(applied.uncovered.size(), 2u);
    EXPECT_EQ(applied.uncovered[0].last, before[trace.LowerBound(0.009f) - 1].freq);
    EXPECT_EQ(applied.uncovered[1].first, before[trace.LowerBound(3000.0f) + 1].freq);
    EXPECT_EQ(applied.corrected, trace.LowerBound(3000.0f) + 1 - trace.LowerBound(0.009f));
}

TEST(TransducerFactor, IsWrittenSignedWithOneDecimal) {
    const struct {
        double factor;
        const char* text;
    } cases[] = {{10.0, "+10.0 dB"},    {-0.5, "-0.5 dB"}, {0.0, "+0.0 dB"},
                 {-0.04, "+0.0 dB"},    {0.04, "+0.0 dB"}, {-12.36, "-12.4 dB"},
                 {1e6, "+1000000.0 dB"}};
    for (const auto& c : cases)
        EXPECT_EQ(FactorText(c.factor), c.text) << c.factor;
}

} // namespace
