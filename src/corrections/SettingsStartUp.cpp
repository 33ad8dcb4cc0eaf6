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
    // The transducers' names stay as the settings hold them whatever their files are.
    MeasurementParams names = params;
    for (TableKind kind : {kPkQpTransducer, kAvTransducer})
        if (std::optional<TableLoadFailure> failure = LoadTransducer(kind, names, store, folder))
            failures.transducers.push_back(std::move(*failure));
    TakeTablesAsChosen(params, store);
    return failures;
}
