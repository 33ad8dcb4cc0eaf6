#include "corrections/SettingsStartUp.h"

#include "record/DataStore.h"
#include "record/MeasurementParams.h"

StartUpFailures RunSettingsStartUp(MeasurementParams& params, DataStore& store,
                                   const std::string& folder, SettingsFile file,
                                   MeasurementParams* asRead) {
    StartUpFailures failures;
    applyDefaults(params, store.testHeader);
    if (file == SettingsFile::WriteBackWhenShort)
        failures.settingsFile = loadParamFile(params, folder);
    else
        readParamFile(params, folder);
    applyDefaults(params, store.testHeader);
    if (asRead)
        *asRead = params;
    failures.limitStandard = LoadLimitStandard(params, store, folder);
    TakeTablesAsChosen(params, store);
    return failures;
}
