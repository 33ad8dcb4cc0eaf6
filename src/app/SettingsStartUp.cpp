#include "app/SettingsStartUp.h"

#include "corrections/CorrectionTable.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"

void RunSettingsStartUp(MeasurementParams& params, DataStore& store, const std::string& folder) {
    applyDefaults(params, store.testHeader);
    loadParamFile(params, folder);
    applyDefaults(params, store.testHeader);
    LoadLimitStandard(params, store, folder);
    TakeTablesAsChosen(params, store);
}
