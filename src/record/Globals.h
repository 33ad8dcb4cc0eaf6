#pragma once

#include "record/DataStore.h"
#include "record/MeasurementParams.h"

// The program's one instance of each record, in static storage and zero at start.
// Only the window layer and the command line reach for them; everything else takes
// the records it works on as parameters.
extern MeasurementParams gParams;
extern DataStore gStore;
