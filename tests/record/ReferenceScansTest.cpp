#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/ReferenceScans.h"
#include "support/TestSupport.h"

namespace {

SpectrumTrace TraceOf(std::initializer_list<std::pair<float, float>> points) {
    SpectrumTrace t;
    for (auto [f, level] : points)
        t.Set(f, level);
    return t;
}

TEST(OpenReferenceScan, TakesTheFilesTracesAndLeavesTheSettingsAsTheyAre) {
    TempDir dir;
    const std::string path = dir.File("ambient.bsa");
    WriteFileBytes(path, "startfreq:30 endfreq:300 freqstep:0.05\n"
                         "freq:1 lev:40\nfreq:2 lev:41\nfreq:3 lev:42\n"
                         "avfreq:1 avlev:30\navfreq:2 avlev:31\n"
                         "limitfreq:0.15 limitlev:66\n");
    MeasurementParams params{};
    DataStore unused;
    applyDefaults(params, unused.testHeader);
    const MeasurementParams before = params;
    ReferenceScan ref;
    const OpenResult r = OpenReferenceScan(path, params, ref);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(ref.scanTrace.Size(), 3u);
    EXPECT_EQ(ref.avTrace.Size(), 2u);
    EXPECT_EQ(ref.scanTrace.Find(2.0f), 41.0f);
    EXPECT_EQ(ref.avTrace.Find(2.0f), 31.0f);
    // The scan ranges of the reference are its own business.
    EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0);
}

TEST(OpenReferenceScan, RefusesWhatOpeningTheFileWouldRefuseAndAFileWithoutPoints) {
    TempDir dir;
    WriteFileBytes(dir.File("empty.bsa"), "");
    WriteFileBytes(dir.File("header-only.bsa"), "operator:Li\neut:TV\n");
    const struct {
        const char* name;
        bool noMeasurement;
    } cases[] = {{"missing.bsa", false}, {"empty.bsa", true}, {"header-only.bsa", true}};
    for (const auto& c : cases) {
        MeasurementParams params{};
        ReferenceScan ref;
        const OpenResult r = OpenReferenceScan(dir.File(c.name), params, ref);
        EXPECT_FALSE(r.opened) << c.name;
        EXPECT_EQ(r.noMeasurement, c.noMeasurement) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
        EXPECT_TRUE(ref.scanTrace.Empty() && ref.avTrace.Empty()) << c.name;
    }
}

TEST(ReferenceScans, HoldFourAtMostAndKeepEachInPlace) {
    ReferenceScans refs;
    std::vector<const SpectrumTrace*> places;
    for (int i = 0; i < 4; ++i) {
        ReferenceScan scan;
        scan.name = "r" + std::to_string(i);
        scan.scanTrace.Set(1.0f, static_cast<float>(i));
        EXPECT_TRUE(refs.Add(std::move(scan)));
        places.push_back(&refs[i].scanTrace);
    }
    EXPECT_TRUE(refs.Full());
    ReferenceScan fifth;
    fifth.name = "r4";
    EXPECT_FALSE(refs.Add(std::move(fifth)));
    ASSERT_EQ(refs.Size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(&refs[i].scanTrace, places[i]); // adding did not move the ones before
        EXPECT_EQ(refs[i].name, "r" + std::to_string(i));
    }
    refs.Clear();
    EXPECT_TRUE(refs.Empty());
}

TEST(NearestPoint, TakesTheNearerNeighbourAndTheLowerOfTwoAlike) {
    const SpectrumTrace t = TraceOf({{1.0f, 0}, {2.0f, 0}, {4.0f, 0}});
    const struct {
        double freq;
        std::size_t index;
    } cases[] = {{0.1, 0}, {1.0, 0},  {1.4, 0}, {1.5, 0},  {1.6, 1},
                 {3.0, 1}, {3.01, 2}, {4.0, 2}, {100.0, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(NearestPoint(t.Points(), c.freq), c.index) << c.freq;
    EXPECT_EQ(NearestPoint(SpectrumTrace().Points(), 1.0), std::nullopt);
}

TEST(CompareWithReference, FindsTheExtremesAtTheReferencesPointsInsideTheBand) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SpectrumTrace measurement =
        TraceOf({{1.0f, 50}, {2.0f, 40}, {3.0f, 44}, {4.0f, nan}, {5.0f, 30}});
    // 0.5 and 6 lie outside the band; 2.1 meets 2 (40 - 37 = +3), 2.9 meets 3 (44 - 50
    // = -6), 3.9 meets the level that is no number; 1.0 and 5.0 give +3 and -6 too,
    // later or earlier than the extremes they equal.
    const SpectrumTrace reference =
        TraceOf({{0.5f, 0}, {1.0f, 47}, {2.1f, 37}, {2.9f, 50}, {3.9f, 1}, {5.0f, 36}, {6.0f, 99}});
    const ReferenceComparison c = CompareWithReference(measurement, reference);
    EXPECT_EQ(c.compared, 4u);
    ASSERT_TRUE(c.largest && c.smallest);
    EXPECT_EQ(c.largest->freq, 1.0f);
    EXPECT_DOUBLE_EQ(c.largest->difference, 3.0);
    EXPECT_EQ(c.smallest->freq, 2.9f);
    EXPECT_DOUBLE_EQ(c.smallest->difference, -6.0);

    const ReferenceComparison none = CompareWithReference(measurement, TraceOf({{9.0f, 1}}));
    EXPECT_EQ(none.compared, 0u);
    EXPECT_FALSE(none.largest || none.smallest);
    EXPECT_FALSE(CompareWithReference(SpectrumTrace(), reference).largest);
}

} // namespace
