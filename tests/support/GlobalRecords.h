#pragma once

#include "record/Globals.h"

// Gives a test fresh global records (defaults applied, store empty) and puts back
// what was there before when it ends, so that no test sees another's data.
class GlobalRecords final {
  public:
    GlobalRecords() : savedParams_(gParams) {
        gParams = MeasurementParams{};
        ResetStore();
        applyDefaults(gParams, gStore.testHeader);
    }
    ~GlobalRecords() {
        gParams = savedParams_;
        ResetStore();
    }
    GlobalRecords(const GlobalRecords&) = delete;
    GlobalRecords& operator=(const GlobalRecords&) = delete;

  private:
    static void ResetStore() {
        gStore.scanTrace.Clear();
        gStore.avTrace.Clear();
        gStore.finalTests = FinalTestTable{};
        gStore.testHeader = TestHeader{};
        gStore.textHeaderLoaded = false;
        gStore.limits = LimitTable{};
        gStore.pkqpTransducer = TransducerTable{};
        gStore.avTransducer = TransducerTable{};
    }
    MeasurementParams savedParams_;
};
