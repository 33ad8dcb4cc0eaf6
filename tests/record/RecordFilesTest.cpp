#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/RecordFiles.h"

namespace {

std::vector<unsigned char> Records(std::initializer_list<std::vector<double>> records, int size) {
    std::vector<unsigned char> out;
    for (const auto& values : records) {
        std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(size), 0xEE); // leading bytes: anything
        for (std::size_t k = 0; k < values.size(); ++k)
            std::memcpy(&out[at + 2 + 8 * k], &values[k], 8);
    }
    return out;
}

struct Records0 {
    MeasurementParams params{};
    DataStore store;
};

TEST(RecordFiles, KindIsChosenByLength) {
    struct Case {
        std::uint64_t length;
        FileKind kind;
    } cases[] = {{0, kFileRecords18},    {36, kFileRecords18},  {52, kFileRecords26},
                 {468, kFileRecords18},  {26, kFileRecords26},  {53, kFileReceiverText},
                 {1, kFileReceiverText}, {9000, kFileRecords18}};
    for (const auto& c : cases)
        EXPECT_EQ(FileKindForLength(c.length), c.kind) << c.length;
}

TEST(RecordFiles, EighteenByteRecordsFillTheMainTrace) {
    Records0 r;
    readRecordFile18(Records({{10.0, 40.5}, {20.0, 41.5}}, 18), r.params, r.store);
    EXPECT_EQ(r.store.scanTrace.Size(), 2u);
    EXPECT_EQ(r.store.scanTrace.Find(20.0f), 41.5f);
    EXPECT_TRUE(r.store.avTrace.Empty());
    EXPECT_EQ(+r.params.startFreq, 10.0);
    EXPECT_EQ(+r.params.stopFreq, 20.0);
    EXPECT_EQ(+r.params.freqStep, 0.002);
}

TEST(RecordFiles, TwentySixByteRecordsFillBothTraces) {
    Records0 r;
    readRecordFile26(Records({{30.0, 40.0, 30.0}, {20.0, 41.0, 31.0}}, 26), r.params, r.store);
    EXPECT_EQ(r.store.scanTrace.Size(), 2u);
    EXPECT_EQ(r.store.avTrace.Find(20.0f), 31.0f);
    // Start and stop are the first and the last record, whatever their order.
    EXPECT_EQ(+r.params.startFreq, 30.0);
    EXPECT_EQ(+r.params.stopFreq, 20.0);
}

TEST(RecordFiles, ReadsAtMost402Records) {
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 500; ++i) {
        auto one = Records({{1.0 + i, double(i)}}, 18);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    Records0 r;
    readRecordFile18(bytes, r.params, r.store);
    EXPECT_EQ(r.store.scanTrace.Size(), 402u);
    EXPECT_EQ(+r.params.stopFreq, 402.0);
}

TEST(RecordFiles, EqualFloatFrequenciesAreOnePointWithTheLaterLevel) {
    Records0 r;
    readRecordFile18(Records({{30.0, 1.0}, {30.0000000001, 2.0}, {1e300, 3.0}}, 18), r.params,
                     r.store);
    EXPECT_EQ(r.store.scanTrace.Size(), 1u);
    EXPECT_EQ(r.store.scanTrace.Find(30.0f), 2.0f);
    // A frequency beyond any receiver's (infinite as a float) is no point: it is counted.
    EXPECT_EQ(r.store.import.skippedRows, 1u);
    EXPECT_EQ(+r.params.stopFreq, 30.0000000001);
}

TEST(RecordFiles, AnEmptyFileUsesNoValueItDidNotRead) {
    Records0 r;
    r.params.startFreq = 0.15;
    r.params.stopFreq = 30.0;
    r.params.freqStep = 0.005;
    readRecordFile18({}, r.params, r.store);
    EXPECT_TRUE(r.store.scanTrace.Empty());
    EXPECT_EQ(+r.params.startFreq, 0.15);
    EXPECT_EQ(+r.params.stopFreq, 30.0);
    EXPECT_EQ(+r.params.freqStep, 0.005);
}

} // namespace
