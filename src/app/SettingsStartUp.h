#pragma once

#include <string>

struct MeasurementParams;
struct DataStore;

// The settings start-up of the program, run once: defaults, `param.bin` of the working
// folder, defaults again (so the defaulted fields never come from the file), then the
// limit standard named in the settings, which is then the chosen one and in force.
void RunSettingsStartUp(MeasurementParams& params, DataStore& store, const std::string& folder);
