#pragma once

#include "graph/PlotScales.h"

struct MeasurementParams;
struct DataStore;
class Dc;

// What a drawing of the graph reads: the settings, the store and the zoom state of the
// view it is drawn for. The screen, the report and the bitmap all pass one of these.
struct PlotView {
    const MeasurementParams& params;
    const DataStore& store;
    ZoomState zoom;
};
