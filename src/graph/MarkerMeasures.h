#pragma once

#include <optional>
#include <string>

#include "graph/GraphView.h"
#include "graph/Marker.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"

// What the marker measures besides its own readout: the main marker's distance to the
// quasi-peak limit at its frequency, and, once a delta reference is set, the main
// marker's difference to it in frequency and level, with a small cross of the
// reference's own colour at its point.
//
// The texts stand in the graph's top margin in columns after the marker's own (its
// frequency and main level at 32 % of the client width, the average level at 41 %):
// the delta at 50 %, its frequency difference in the frequency's row and its level
// difference in the levels' row; the limit distance at 59 % in the levels' row.

// Apart from every trace, limit and reference colour: a neutral dark grey.
inline constexpr Color kDeltaMarkerColor = Rgb(96, 96, 96);
inline constexpr Color kLimitDistanceColor = Rgb(0, 0, 255); // the quasi-peak limit's

// `value` with `decimals` decimals and its sign in front ("+1.5", "−0.3" with a minus
// sign, "0.0" when it rounds to zero).
std::string SignedFixed(double value, int decimals);

// Draws the delta cross and the measuring texts. `scan` is the main marker as the
// marker drawing left it (its level taken); `delta` the reference, if one is set.
void DrawMarkerMeasures(const PlotView& view, Dc& dc, const Rect& rect, const Rect& clientRect,
                        const MarkerPosition& scan, const std::optional<MarkerPosition>& delta);
