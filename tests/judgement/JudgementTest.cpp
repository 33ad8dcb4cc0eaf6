// The judgement of a measurement: the final-test rows, the scan, the limit, the units,
// and the verdict they give together.
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "corrections/CorrectionTable.h"
#include "corrections/LimitLookup.h"
#include "judgement/Judgement.h"
#include "judgement/JudgementText.h"
#include "record/DataStore.h"
#include "record/TextField.h"

namespace {

// A flat QP line of 40 and a flat AV line of 30 from 1 to 100 MHz: the library's "Flat".
DataStore FlatLimits() {
    DataStore store;
    const float limits[][2] = {{1, 40}, {100, 40}, {1, 30}, {100, 30}};
    for (int i = 0; i < 4; ++i) {
        store.limits.limitFreq[i] = limits[i][0];
        store.limits.limitLevel[i] = limits[i][1];
    }
    SetTextField(store.namesInForce.limitName, "Flat");
    store.limitGrounds.origin = LimitOrigin::Library;
    return store;
}

struct Row {
    int column;
    float freq, level;
};

TEST(Judgement, TheFinalTestRowsDecideAndSayWhatTheyLeftOut) {
    struct Case {
        const char* what;
        std::vector<Row> rows;
        VerdictKind verdict;
        std::optional<int> worstQp, worstAv; // the index of the worst row
        std::size_t notJudged = 0;
    } cases[] = {
        {"all under their limits",
         {{0, 10, 35}, {0, 20, 38}, {1, 10, 20}},
         VerdictKind::Pass,
         1,
         0},
        {"exactly on the limit passes", {{0, 10, 40}}, VerdictKind::Pass, 0, {}},
        {"one average row over",
         {{0, 10, 35}, {1, 10, 20}, {1, 20, 30.5f}},
         VerdictKind::Fail,
         0,
         1},
        {"of two alike the first", {{0, 10, 39}, {0, 20, 39}}, VerdictKind::Pass, 0, {}},
        // Over as listed, with three decimals.
        {"lists as 0.000", {{0, 10, 40.0004f}}, VerdictKind::Pass, 0, {}},
        {"lists as 0.001", {{0, 10, 40.0004f}, {0, 20, 40.001f}}, VerdictKind::Fail, 1, {}},
        // A row not judged makes a pass into UNKNOWN; a fail stays a fail.
        {"a level of no number", {{0, 10, 35}, {1, 10, NAN}}, VerdictKind::Unknown, 0, {}, 1},
        {"no number beside a row over", {{0, 10, NAN}, {1, 10, 31}}, VerdictKind::Fail, {}, 0, 1},
        {"a row above the limit's band",
         {{0, 10, 35}, {0, 200, 90}},
         VerdictKind::Unknown,
         0,
         {},
         1},
        {"a row of a negative frequency",
         {{1, -5, 20}, {1, 5, 20}},
         VerdictKind::Unknown,
         {},
         1,
         1},
        // A receiver's padding is no row at all.
        {"padding", {{0, 10, 35}, {0, 0, 0}}, VerdictKind::Pass, 0, {}},
        {"rows outside alone", {{0, 200, 50}, {1, 300, 40}}, VerdictKind::NotJudged, {}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStore store = FlatLimits();
        for (const Row& r : c.rows)
            store.finalTests.rows[r.column].push_back({r.freq, r.level});
        const Judgement j = JudgeMeasurement(store);
        EXPECT_EQ(j.verdict, c.verdict);
        const std::optional<int> worst[2] = {c.worstQp, c.worstAv};
        for (int column = 0; column < 2; ++column) {
            ASSERT_EQ(j.worstRow[column].has_value(), worst[column].has_value()) << column;
            if (worst[column]) {
                EXPECT_EQ(j.worstRow[column]->index, *worst[column]) << column;
            }
        }
        EXPECT_EQ(j.notJudged.size(), c.notJudged);
        EXPECT_EQ(j.reason == VerdictReason::RowsNotJudged,
                  c.verdict == VerdictKind::Unknown && c.notJudged > 0);
    }
}

// A list holds every row its file gives: the 121st of 150 fails the measurement.
TEST(Judgement, RowsBeyondTheHundredthAreJudged) {
    DataStore store = FlatLimits();
    for (int i = 0; i < 150; ++i)
        store.finalTests.rows[0].push_back({1.0f + 0.5f * static_cast<float>(i), 30.0f});
    store.finalTests.rows[0][120].level = 60.0f;
    const Judgement j = JudgeMeasurement(store);
    EXPECT_EQ(j.verdict, VerdictKind::Fail);
    ASSERT_TRUE(j.WorstRow());
    EXPECT_EQ(j.WorstRow()->index, 120);
    EXPECT_EQ(j.judgedRows[0], 150);
    EXPECT_EQ(CheckLine("f.bsa", j), "f.bsa: FAIL worst QP +20.000 dB at 61.000 MHz\n");
}

// Without final tests the scan decides, as far as its detector lets it.
TEST(Judgement, WithoutFinalTestsTheScanIsJudgedByItsDetector) {
    struct Case {
        const char* what;
        MainDetector detector;
        float mainLevel;   // at every point but the first
        float firstLevel;  // the scan's first point, at 1 MHz
        bool averageTrace; // an average trace, 15 dB under the main one
        VerdictKind verdict;
        VerdictReason reason;
        const char* text;
    } cases[] = {
        {"peak below both", MainDetector::Peak, 25, 25, true, VerdictKind::Pass,
         VerdictReason::ScanBelow, "scan below the limits"},
        {"quasi-peak below both", MainDetector::QuasiPeak, 25, 25, false, VerdictKind::Pass,
         VerdictReason::ScanBelow, "scan below the limits"},
        {"detector not stated", MainDetector::Unknown, 25, 25, true, VerdictKind::Unknown,
         VerdictReason::DetectorNotKnown, "detector not known"},
        // An average main trace below the QP line proves nothing of the QP readings.
        {"an average main trace", MainDetector::Average, 25, 25, false, VerdictKind::Unknown,
         VerdictReason::DetectorNotKnown, "detector not known"},
        // Over at the very first point of the trace.
        {"peak over at the first point", MainDetector::Peak, 25, 44, true, VerdictKind::Unknown,
         VerdictReason::ScanOver,
         "scan over the QP limit by +4.0 dB at 1.000 MHz: final measurement needed"},
        {"a quasi-peak trace over its line", MainDetector::QuasiPeak, 25, 44, false,
         VerdictKind::Fail, VerdictReason::ScanFails,
         "scan over the QP limit by +4.0 dB at 1.000 MHz"},
        // The main trace stands in for the average line where there is no average trace.
        {"peak over the AV line only", MainDetector::Peak, 35, 35, false, VerdictKind::Unknown,
         VerdictReason::ScanOver,
         "scan over the AV limit by +5.0 dB at 1.000 MHz: final measurement needed"},
        // The average trace over the AV line: an average reading over an average limit.
        {"the average trace over its line", MainDetector::Peak, 25, 50, true, VerdictKind::Fail,
         VerdictReason::ScanFails, "scan over the AV limit by +5.0 dB at 1.000 MHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataStore store = FlatLimits();
        store.mainDetector = c.detector;
        for (int i = 0; i < 100; ++i) {
            const float f = 1.0f + static_cast<float>(i);
            store.scanTrace.Set(f, i == 0 ? c.firstLevel : c.mainLevel);
            if (c.averageTrace)
                store.avTrace.Set(f, (i == 0 ? c.firstLevel : c.mainLevel) - 15);
        }
        const Judgement j = JudgeMeasurement(store);
        EXPECT_EQ(j.verdict, c.verdict);
        EXPECT_EQ(j.reason, c.reason);
        EXPECT_EQ(ReasonText(j), c.text);
        EXPECT_EQ(j.scan[0].compared, 100u);
        EXPECT_EQ(j.scan[1].fromAverageTrace, c.averageTrace);
    }
}

// A scan over a line where no final test of that line was made leaves a pass open; a
// final test within a fiftieth of the scan's range in log f measured it.
TEST(Judgement, AScanOverTheLimitWithoutAFinalTestNearIsNotMeasured) {
    struct Case {
        float rowFreq;
        VerdictKind verdict;
    } cases[] = {
        // The scan runs 1 to 100 MHz: a fiftieth of it is a factor of 100^0.02 = 1.096.
        {10.9f, VerdictKind::Pass},
        {11.1f, VerdictKind::Unknown},
        {9.2f, VerdictKind::Pass},
        {9.0f, VerdictKind::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rowFreq);
        DataStore store = FlatLimits();
        store.mainDetector = MainDetector::Peak;
        for (int i = 0; i <= 200; ++i) {
            const float f = static_cast<float>(std::pow(10.0, i / 100.0));
            store.scanTrace.Set(f, std::abs(f - 10.0f) < 0.05f ? 20.0f : 5.0f);
            store.avTrace.Set(f, std::abs(f - 10.0f) < 0.05f ? 30.5f : 5.0f);
        }
        // The AV list measured near 10 MHz, or not near enough; the scan is over the
        // AV line there.
        store.finalTests.rows[0].push_back({10.0f, 20.0f});
        store.finalTests.rows[1].push_back({c.rowFreq, 25.0f});
        const Judgement j = JudgeMeasurement(store);
        EXPECT_EQ(j.verdict, c.verdict);
        if (c.verdict == VerdictKind::Unknown) {
            EXPECT_EQ(j.reason, VerdictReason::ScanNotMeasured);
            EXPECT_EQ(ReasonText(j), "scan over the AV limit at 10.000 MHz not measured");
            EXPECT_EQ(j.scan[1].overNotMeasured, 1u);
        }
    }
}

// Scan points where the limit has no value change nothing; where nothing of the file
// has a limit, nothing is judged.
TEST(Judgement, WhatLiesOutsideTheLimitIsLeftOutAndNothingJudgedIsNone) {
    DataStore store = FlatLimits();
    store.mainDetector = MainDetector::Peak;
    store.scanTrace.Set(0.5f, 90.0f); // below the limit's band
    store.scanTrace.Set(50.0f, 20.0f);
    store.scanTrace.Set(200.0f, 90.0f); // above it
    Judgement j = JudgeMeasurement(store);
    EXPECT_EQ(j.verdict, VerdictKind::Pass);
    EXPECT_EQ(j.scan[0].compared, 1u);

    DataStore outside = FlatLimits();
    outside.scanTrace.Set(200.0f, 90.0f);
    j = JudgeMeasurement(outside);
    EXPECT_EQ(j.verdict, VerdictKind::NotJudged);
    EXPECT_EQ(CheckLine("o.bsa", j),
              "o.bsa: none (the file's frequencies lie outside the limit)\n");

    DataStore noLimit;
    noLimit.scanTrace.Set(2.0f, 90.0f);
    noLimit.finalTests.rows[0].push_back({2.0f, 90.0f});
    j = JudgeMeasurement(noLimit);
    EXPECT_EQ(j.verdict, VerdictKind::NotJudged);
    EXPECT_TRUE(j.notJudged.empty());
    EXPECT_EQ(CheckLine("n.bsa", j), "n.bsa: none (no limit chosen)\n");
}

// A stated bandwidth narrower than the one the standards measure in proves nothing of
// a scan below the limit.
TEST(Judgement, ANarrowBandwidthProvesNothingOfAScanBelow) {
    struct Case {
        std::vector<StatedBandwidth> stated;
        VerdictKind verdict;
    } cases[] = {
        {{}, VerdictKind::Pass},
        {{{0, 0, 9000}}, VerdictKind::Pass},
        {{{0, 0, 10000}}, VerdictKind::Pass},
        {{{0, 0, 3000}}, VerdictKind::Unknown},
        {{{0.15, 30, 9000}, {30, 100, 10000}}, VerdictKind::Unknown}, // 120 kHz above 30 MHz
        {{{0.15, 30, 9000}, {30, 100, 120000}}, VerdictKind::Pass},
    };
    for (const Case& c : cases) {
        DataStore store = FlatLimits();
        store.mainDetector = MainDetector::Peak;
        // A scan within band B: a bandwidth for the whole file is held to 9 kHz.
        for (float f : {1.0f, 20.0f, 29.0f})
            store.scanTrace.Set(f, 20.0f);
        store.import.bandwidths = c.stated;
        const Judgement j = JudgeMeasurement(store);
        EXPECT_EQ(j.verdict, c.verdict) << c.stated.size();
        if (c.verdict == VerdictKind::Unknown) {
            EXPECT_EQ(j.reason, VerdictReason::NarrowBandwidth);
            EXPECT_TRUE(ReasonText(j).starts_with("RBW ")) << ReasonText(j);
        }
    }
    EXPECT_EQ(CisprBandwidthHz(0.1), 200);
    EXPECT_EQ(CisprBandwidthHz(0.15), 9000);
    EXPECT_EQ(CisprBandwidthHz(30), 120000);
    EXPECT_EQ(CisprBandwidthHz(1000), 1e6);
}

// Levels of another quantity than the shipped standard's are never judged against it.
TEST(Judgement, LevelsOfAnotherUnitThanTheStandardsAreNotJudged) {
    struct Case {
        const char* limitName;
        std::string levelUnit;
        bool fromDbm;
        bool mismatch;
        const char* text;
    } cases[] = {
        {"CISPR32B-CE", "dBuA", false, true, "unit dBµA judged against a dBµV limit"},
        {"CISPR32B-CE", "dBuV/m", false, true, "unit dBµV/m judged against a dBµV limit"},
        {"CISPR32B-R10", "dBuV", true, true, "unit dBm judged against a dBµV/m limit"},
        {"CISPR32B-R10", "dBuV", false, true, "unit dBµV judged against a dBµV/m limit"},
        {"CISPR32B-R10", "dBµV/m", false, false, nullptr},
        {"CISPR32B-CE", "dBuV", true, false, nullptr},
        // A file that states no unit, and a table of the user's own, are not checked.
        {"CISPR32B-CE", "", false, false, nullptr},
        {"MyLimit", "dBuA", false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limitName) + " " + c.levelUnit);
        DataStore store = FlatLimits();
        SetTextField(store.namesInForce.limitName, c.limitName);
        store.levelUnit = c.levelUnit;
        if (c.fromDbm)
            store.import.levelUnit = "dBm";
        store.finalTests.rows[0].push_back({10, 60}); // over: a fail, where it is judged
        const Judgement j = JudgeMeasurement(store);
        EXPECT_EQ(j.unitMismatch, c.mismatch);
        EXPECT_EQ(j.verdict, c.mismatch ? VerdictKind::Unknown : VerdictKind::Fail);
        if (c.text) {
            EXPECT_EQ(ReasonText(j), c.text);
        }
    }
}

// The limit is named with where it came from, and the file's own lines where they do not
// judge.
TEST(Judgement, TheLimitIsNamedWithItsSource) {
    DataStore store = FlatLimits();
    EXPECT_EQ(LimitText(JudgeMeasurement(store)), "Flat (library)");
    store.limitGrounds.origin = LimitOrigin::File;
    store.limitGrounds.fileHasLines = true;
    store.limitGrounds.fileLinesName = "Flat";
    EXPECT_EQ(LimitText(JudgeMeasurement(store)), "Flat (from the file)");
    store.limitGrounds.libraryDifference = 1.48;
    EXPECT_EQ(LimitText(JudgeMeasurement(store)),
              "Flat (from the file); the file's lines differ from the library's Flat by up to "
              "1.48 dB");
    store.limitGrounds.origin = LimitOrigin::CommandLine;
    SetTextField(store.namesInForce.limitName, "CISPR32B-CE");
    EXPECT_EQ(LimitText(JudgeMeasurement(store)),
              "--limit CISPR32B-CE; the file's own lines Flat not used");
}

LimitTable ShippedLimits(const char* name) {
    LimitTable t{};
    const auto points =
        ReadCorrectionTable(std::string(RAVUR_RESOURCES_DIR) + "/sysdata/" + name + ".lmt");
    EXPECT_TRUE(points.has_value());
    for (std::size_t i = 0; points && i < points->size(); ++i) {
        t.limitFreq[i] = (*points)[i].freq;
        t.limitLevel[i] = (*points)[i].level;
    }
    return t;
}

// A scan of a million points is judged in parts on several threads, a stretch of the
// limit at a time: the parts join into what one pass of the lookup at every point gives,
// on a flat limit, on the shipped one of slopes and steps (the scan reaching beyond it
// at both ends) and on a table whose frequencies cannot be sorted.
TEST(Judgement, AScanJudgedInPartsIsJudgedAsInOnePass) {
    LimitTable unsorted = ShippedLimits("CISPR32B-CE");
    unsorted.limitFreq[20] = NAN;
    const struct {
        const char* what;
        LimitTable limits;
        float from, to, low, high; // the sweep and its levels
    } cases[] = {
        {"flat", FlatLimits().limits, 0.5f, 100.5f, 0.0f, 42.0f},
        {"slopes and steps", ShippedLimits("CISPR32B-CE"), 0.1f, 40.0f, 20.0f, 67.0f},
        {"unsorted", unsorted, 0.1f, 40.0f, 20.0f, 67.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DataStore store;
        store.limits = c.limits;
        store.mainDetector = MainDetector::Peak;
        constexpr int kPoints = 1'000'000;
        std::mt19937 random(3);
        std::uniform_real_distribution<float> level(c.low, c.high);
        const std::span<SpectrumTrace::Point> room = store.scanTrace.BeginAppend(kPoints);
        for (int i = 0; i < kPoints; ++i)
            room[i] = {c.from * std::pow(c.to / c.from, static_cast<float>(i) / (kPoints - 1)),
                       level(random)};
        // Two points of the same worst margin, far apart: the lower one is the worst.
        room[300'000].level = c.high + 20;
        room[900'000].level = c.high + 20;
        store.scanTrace.EndAppend(room.size(), true);
        store.finalTests.rows[0].push_back({room[600'000].freq, 30.0f});

        // One pass, the lookup at every point.
        ScanAgainstLine want;
        const double within = kMeasuredWithin * std::log(double(c.to) / c.from);
        const double measured = std::log(double(room[600'000].freq));
        for (const auto& p : store.scanTrace.Points()) {
            const double limit = LookupLimit(store.limits, p.freq, kQpLine);
            if (!(limit > 0) || !std::isfinite(limit))
                continue;
            const double margin = p.level - limit;
            if (want.compared++ == 0 || margin > want.margin) {
                want.margin = margin;
                want.freq = p.freq;
            }
            if (ListedAboveZero(margin) && std::abs(std::log(double(p.freq)) - measured) > within &&
                (want.overNotMeasured++ == 0 || margin > want.notMeasuredMargin)) {
                want.notMeasuredMargin = margin;
                want.notMeasuredFreq = p.freq;
            }
        }
        const ScanAgainstLine& got = JudgeMeasurement(store).scan[0];
        EXPECT_EQ(got.compared, want.compared);
        EXPECT_EQ(got.margin, want.margin);
        EXPECT_EQ(got.freq, want.freq);
        EXPECT_EQ(got.overNotMeasured, want.overNotMeasured);
        EXPECT_EQ(got.notMeasuredMargin, want.notMeasuredMargin);
        EXPECT_EQ(got.notMeasuredFreq, want.notMeasuredFreq);
        if (std::string(c.what) == "flat") {
            EXPECT_EQ(got.freq, room[300'000].freq);
        }
    }
}

} // namespace
