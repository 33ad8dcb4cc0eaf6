#pragma once

#include <string>
#include <string_view>

#include "graph/GraphView.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"

// The frame of the spectrum graph: level grid and labels, frequency grid (logarithmic
// or linear) and labels, border and range labels; then the limit lines, the reference
// scans, the traces and the references' legend in the same rectangle. Print flag 0 draws the screen
// colours, 1 the paper ones (a grey grid). Texts use the context's current font and background.
void DrawPlotFrame(const PlotView& view, Dc& dc, int printFlag, const Rect& rect);

// The border of the plot and the start and stop frequencies under it.
void DrawFrameBorder(Dc& dc, const Rect& rect, double f0, double f1);

// The level unit above the plot of the screen graph, placed by the client size.
void DrawUnitLabel(Dc& dc, int levelUnit, const Rect& clientRect);
void DrawUnitLabel(Dc& dc, std::string_view unit, const Rect& clientRect);

// The text of a level unit code; empty for an unknown code.
const char* LevelUnitText(int levelUnit);
// The unit of the levels shown: the one the measurement's file states, else the
// settings'.
std::string LevelUnitText(const MeasurementParams& params, const DataStore& store);

inline constexpr Color kFrameColor = Rgb(1, 1, 1);
inline constexpr Color kPaperGridColor = Rgb(128, 128, 128);
inline constexpr Color kQpColor = Rgb(0, 0, 255);
inline constexpr Color kAvColor = Rgb(255, 0, 0);
