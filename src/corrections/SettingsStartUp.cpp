#include "corrections/SettingsStartUp.h"

#include "corrections/CorrectionTable.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"

void RunSettingsStartUp(MeasurementParams& params, DataStore& store, const std::string& folder,
                        SettingsFile file, MeasurementParams* asRead) {
    applyDefaults(params, store.testHeader);
    if (file == SettingsFile::WriteBackWhenShort)
        loadParamFile(params, folder);
    else
        readParamFile(params, folder);
    applyDefaults(params, store.testHeader);
    if (asRead)
        *asRead = params;
    LoadLimitStandard(params, store, folder);
    TakeTablesAsChosen(params, store);
}
