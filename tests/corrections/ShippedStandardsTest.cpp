#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <string>

#include "corrections/CorrectionTable.h"
#include "corrections/LimitLookup.h"
#include "corrections/ShippedStandards.h"
#include "record/DataStore.h"
#include "support/TestSupport.h"

namespace {

const std::string kShipped = std::string(RAVUR_RESOURCES_DIR) + "/sysdata/";

std::string FileName(const ShippedStandard& s) {
    return std::string(s.name) + ".lmt";
}

// What the standard itself says at f: the curve of the band that holds f, the lower
// limit on an edge between two bands, the top band up to and with its top frequency.
double StandardLevel(std::span<const LimitBand> bands, double f) {
    auto level = [](const LimitBand& b, double g) {
        return b.fromLevel +
               (b.toLevel - b.fromLevel) * std::log(g / b.low) / std::log(double(b.high) / b.low);
    };
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const LimitBand& b = bands[i];
        if (i > 0 && f == b.low)
            return std::min(bands[i - 1].toLevel, b.fromLevel);
        if (b.low <= f && (f < b.high || (i + 1 == bands.size() && f == b.high)))
            return level(b, f);
    }
    return 0.0;
}

// Frequencies across every band: evenly in log f, and at, just below and just above
// every band edge.
std::vector<float> Probes(std::span<const LimitBand> bands) {
    std::vector<float> f;
    for (const LimitBand& b : bands) {
        constexpr int kPerBand = 500;
        for (int k = 0; k < kPerBand; ++k)
            f.push_back(float(b.low * std::pow(double(b.high) / b.low, (k + 0.5) / kPerBand)));
        for (float edge : {b.low, b.high})
            for (float g : {std::nextafter(edge, 0.0f), edge, std::nextafter(edge, 1e9f)})
                f.push_back(g);
    }
    return f;
}

LimitTable LoadShipped(const ShippedStandard& s) {
    LimitTable table{};
    const auto points = ReadCorrectionTable(kShipped + FileName(s));
    EXPECT_TRUE(points.has_value()) << s.name;
    if (!points)
        return table;
    EXPECT_LE(points->size(), std::size_t(kTablePoints)) << s.name;
    for (std::size_t i = 0; i < points->size() && i < std::size_t(kTablePoints); ++i) {
        table.limitFreq[i] = (*points)[i].freq;
        table.limitLevel[i] = (*points)[i].level;
    }
    return table;
}

// Every shipped file, as the program reads and looks it up, gives the standard's limit
// within 0.001 dB everywhere in its band (each chained slope is straight over log f, as
// the curve is), the lower limit on every step, its top level
// at the top frequency, and no limit outside the band.
TEST(ShippedStandards, EveryFileFollowsItsStandardAcrossTheBand) {
    double worst = 0.0;
    for (const ShippedStandard& s : ShippedStandards()) {
        const LimitTable table = LoadShipped(s);
        // A standard without an average line answers average questions from its
        // quasi-peak line.
        const std::span<const LimitBand> lines[] = {s.qp, s.av.empty() ? s.qp : s.av};
        for (int line : {kQpLine, kAvLine}) {
            const std::span<const LimitBand> bands = lines[line];
            for (float f : Probes(bands)) {
                const double want = StandardLevel(bands, f);
                const double got = LookupLimit(table, f, line);
                if (want == 0.0) {
                    EXPECT_EQ(got, 0.0) << s.name << " line " << line << " at " << f;
                    continue;
                }
                EXPECT_NEAR(got, want, 0.001) << s.name << " line " << line << " at " << f;
                worst = std::max(worst, std::abs(got - want));
            }
        }
    }
    RecordProperty("worstDeviationDb", std::to_string(worst));
}

// The committed files are exactly what the generator writes from the definitions, and
// nothing else is shipped: a hand-edited file, or definitions changed without running
// the generator, fail here.
TEST(ShippedStandards, CommittedFilesAreTheGeneratorsOutput) {
    std::set<std::string> defined;
    for (const ShippedStandard& s : ShippedStandards()) {
        defined.insert(FileName(s));
        const std::string text = ShippedStandardFile(s);
        ASSERT_FALSE(text.empty()) << s.name << " does not fit the table or the reader";
        EXPECT_EQ(ReadFileBytes(kShipped + FileName(s)), text)
            << s.name << ": run `make standards` and commit resources/sysdata";
        EXPECT_TRUE(text.starts_with("limitfilename=" + std::string(s.name) + "\r\n")) << s.name;
        std::size_t begin = 0;
        for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos;
             begin = end + 1) {
            ASSERT_GT(end, begin) << s.name;
            EXPECT_EQ(text[end - 1], '\r') << s.name;
            EXPECT_LE(end - 1 - begin, 79u) << s.name;
        }
        EXPECT_EQ(begin, text.size()) << s.name << ": the last line has no line end";
    }
    const std::vector<std::string> files = FilesIn(kShipped);
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()), defined);
}

// A file is an earlier version only byte for byte, and only under its own name.
TEST(ShippedStandards, EarlierVersionsAreKnownByTheirExactBytes) {
    const std::string first = "limitfilename=CISPR32B-R10\r\n"
                              "id=0 freq=30.000 level=30.000\r\n"
                              "id=1 freq=230.000 level=37.000\r\n"
                              "id=2 freq=1000.000 level=37.000\r\n";
    EXPECT_TRUE(IsEarlierShippedVersion("CISPR32B-R10.lmt", first));
    std::string edited = first;
    edited[edited.size() - 4] = '1'; // 37.010 at 1000 MHz
    EXPECT_FALSE(IsEarlierShippedVersion("CISPR32B-R10.lmt", edited));
    EXPECT_FALSE(IsEarlierShippedVersion("CISPR11B-R10.lmt", first));
    EXPECT_FALSE(IsEarlierShippedVersion("CISPR32B-R10.LMT", first));
    EXPECT_FALSE(IsEarlierShippedVersion("Mine.lmt", first));
    // The present file is not an earlier one.
    EXPECT_FALSE(IsEarlierShippedVersion(
        "CISPR32B-R10.lmt", ShippedStandardFile(*FindShippedStandard("CISPR32B-R10.lmt"))));
}

} // namespace
