#pragma once

#include <string>

#include "record/RecordFiles.h"

struct MeasurementParams;
struct DataStore;

struct OpenResult {
    bool opened = false;
    FileKind fileKind = kFileRecords18;
    std::string error; // why the file could not be opened, in words
};

// Opens a measurement file into the store, as the document does: a file that cannot
// be opened changes nothing; otherwise the traces and scan ranges are reset, the kind
// is chosen by the file's length and the matching reader fills the store.
OpenResult OpenMeasurementFile(const std::string& path, MeasurementParams& params,
                               DataStore& store);
