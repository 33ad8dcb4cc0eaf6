#pragma once

#include "graph/PlotScales.h"

struct MeasurementParams;
struct DataStore;
class Dc;
class TraceIndexes;
class ReferenceScans;
struct Judgement;

// What a drawing of the graph reads: the settings, the store and the zoom state of the
// view it is drawn for. The screen, the report and the bitmap all pass one of these.
// The screen, which draws the same traces again and again, also passes the indexes
// that let a repaint take its time from the plot's width, not from the traces' size,
// for the reference scans as for the measurement.
struct PlotView {
    const MeasurementParams& params;
    const DataStore& store;
    ZoomState zoom;
    const TraceIndexes* traceIndexes = nullptr;
    // The scans laid over the measurement for comparison; none when null or empty.
    const ReferenceScans* references = nullptr;
    // The judgement of the measurement, where the caller keeps one; what draws it
    // judges the records itself when this is null.
    const Judgement* judgement = nullptr;
};
