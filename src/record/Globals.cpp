#include "record/Globals.h"

MeasurementParams gParams{};
DataStore gStore;
