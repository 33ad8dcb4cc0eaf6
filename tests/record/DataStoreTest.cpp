#include <gtest/gtest.h>
#include <utility>

#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "support/FinalTests.h"

namespace {

struct Filled {
    MeasurementParams params{};
    DataStore store;
    Filled() {
        params.startFreq = 0.15;
        params.stopFreq = 30.0;
        params.freqStep = 0.005;
        for (int k = 0; k < 4; ++k)
            params.rangeStart[k] = params.rangeStop[k] = params.rangeStep[k] = 1.0 + k;
        store.scanTrace.Set(1.0f, 40.0f);
        store.avTrace.Set(1.0f, 30.0f);
        SetFinalTestAt(store.finalTests, 0, 0).freq = 1.0f;
        SetFinalTestAt(store.finalTests, 99, 1).level = 2.0f;
        store.limits.limitFreq[0] = 0.15f;
        store.limits.limitLevel[99] = 60.0f;
        store.pkqpTransducer.freq[0] = 1.0f;
        store.pkqpTransducer.factor[99] = 1.0f;
        store.avTransducer.freq[0] = 1.0f;
        SetTextField(store.pkqpTransducer.unit, "dBuV/m");
        SetTextField(store.avTransducer.unit, "dBuA");
        TestHeader& h = store.testHeader;
        for (char* field : {h.operatorName, h.testorgan, h.eut, h.testplace, h.testtime,
                            h.limitLabel, h.transducerLabel, h.ttime, h.remark})
            field[0] = 'x';
        h.detector = 3;
        store.textHeaderLoaded = true;
    }
};

TEST(DataStore, ResetOnOpenEmptiesEverythingOfTheMeasurementShownBefore) {
    Filled f;
    resetOnOpen(f.params, f.store);
    EXPECT_TRUE(f.store.scanTrace.Empty());
    EXPECT_TRUE(f.store.avTrace.Empty());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(+f.params.rangeStart[k] + f.params.rangeStop[k] + f.params.rangeStep[k], 0.0);
    // No final test and no header of the earlier file stays beside the new one.
    EXPECT_EQ(FinalTestAt(std::as_const(f.store.finalTests), 0, 0).freq, 0.0f);
    EXPECT_EQ(FinalTestAt(std::as_const(f.store.finalTests), 99, 1).level, 0.0f);
    const TestHeader& h = f.store.testHeader;
    for (const char* field : {h.operatorName, h.testorgan, h.eut, h.testplace, h.testtime,
                              h.limitLabel, h.transducerLabel, h.ttime, h.remark})
        EXPECT_EQ(field[0], 0);
    EXPECT_EQ(h.detector, kDetectorQuasiPeak);
    EXPECT_FALSE(f.store.textHeaderLoaded);
    // Kept: the first range, and the tables in force.
    EXPECT_EQ(+f.params.freqStep, 0.005);
    EXPECT_EQ(f.store.limits.limitFreq[0], 0.15f);
    EXPECT_EQ(f.store.pkqpTransducer.freq[0], 1.0f);
    EXPECT_EQ(f.store.avTransducer.freq[0], 1.0f);
    EXPECT_EQ(GetTextField(f.store.pkqpTransducer.unit), "dBuV/m");
}

TEST(DataStore, ResetForTextFileAlsoEmptiesTheLimitsAndThePkQpTransducer) {
    Filled f;
    resetForTextFile(f.params, f.store);
    EXPECT_TRUE(f.store.scanTrace.Empty());
    EXPECT_EQ(FinalTestAt(std::as_const(f.store.finalTests), 0, 0).freq, 0.0f);
    EXPECT_EQ(FinalTestAt(std::as_const(f.store.finalTests), 99, 1).level, 0.0f);
    EXPECT_EQ(f.store.limits.limitFreq[0], 0.0f);
    EXPECT_EQ(f.store.limits.limitLevel[99], 0.0f);
    EXPECT_EQ(f.store.limits.limitFreq[kTablePoints], 0.0f);
    EXPECT_EQ(f.store.pkqpTransducer.freq[0], 0.0f);
    EXPECT_EQ(f.store.pkqpTransducer.factor[99], 0.0f);
    // The file's own factors do not take over the unit of the table they replace.
    EXPECT_EQ(GetTextField(f.store.pkqpTransducer.unit), "");
    EXPECT_EQ(+f.params.rangeStep[3], 0.0);
    // Kept.
    EXPECT_EQ(f.store.avTransducer.freq[0], 1.0f);
    EXPECT_EQ(GetTextField(f.store.avTransducer.unit), "dBuA");
    EXPECT_EQ(+f.params.startFreq, 0.15);
}

} // namespace
