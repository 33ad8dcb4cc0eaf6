#pragma once

#include <functional>
#include <span>

#include "graph/GraphView.h"
#include "graph/TraceIndex.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"
#include "record/Trace.h"

// The two measured traces: the main one in blue, the average one in red, one pixel
// wide. Each is thinned to at most one vertex per pixel column, keeping the column's
// highest level; vertices are clamped to the plot vertically and clipped horizontally.
void DrawTraces(const PlotView& view, const Rect& rect, Dc& dc, int printFlag);

// One trace in a solid pen of one pixel, walked through `index` where there is one.
void DrawTrace(const PlotView& view, const SpectrumTrace& trace, const TraceIndex* index,
               Color color, const Rect& rect, Dc& dc);

// The walk of one trace, calling `moveTo` or `lineTo` with plot offsets (relative to
// the rectangle) for each vertex.
struct TraceVertexSink {
    virtual ~TraceVertexSink() = default;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
};
// With an index of the same points the walk gives the same vertices in time that
// grows with the plot's width rather than with the number of points.
void WalkTrace(const PlotView& view, std::span<const SpectrumTrace::Point> points, const Rect& rect,
               TraceVertexSink& sink, const TraceIndex* index = nullptr);
