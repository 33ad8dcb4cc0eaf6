#pragma once

#include "graph/GraphView.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"

// The two limit lines of the limit table: the quasi-peak line in blue, the average
// line in red, one pixel wide on screen and two on paper. Within a line a point's
// level holds up to the next point's frequency; two points at one frequency begin a
// slope to the point after them. Lines are clipped horizontally at the ends of the
// axis, not vertically.
void DrawLimitLines(const PlotView& view, const Rect& rect, Dc& dc, int printFlag);

// One line, from table entry `start`; `which` 0 quasi-peak, 1 average.
void DrawLimitLine(const PlotView& view, int start, int which, double f0, double f1,
                   const Rect& rect, Dc& dc, int printFlag);
