#pragma once

#include "graph/GraphView.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"

class SpectrumTrace;

// The marker: a green cross on a point of each trace, moved point by point with the
// arrow keys, and the readout of its frequency and levels above the plot. A marker is
// known by its frequency alone; one whose frequency is no point of its trace stands
// after the trace's last point.

struct MarkerPosition {
    float freq = 0.0f;
    float level = 0.0f;
};

enum MarkerMove { kMarkerRight = 0, kMarkerLeft = 1, kMarkerUp = 2, kMarkerDown = 3 };

// Moves a marker within its trace: right and left one point, up and down fifty. The
// new point is taken only when it lies within the unzoomed display range.
void MoveTraceMarker(const MeasurementParams& params, const SpectrumTrace& trace, int direction,
                     MarkerPosition& marker);

// Draws both crosses into `rect` and the readout placed by the view's client size. A
// marker still at the display start shows its trace's first level.
void DrawMarker(const PlotView& view, Dc& dc, const Rect& rect, const Rect& clientRect,
                MarkerPosition& scan, MarkerPosition& av);
