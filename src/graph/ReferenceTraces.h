#pragma once

#include <cstddef>
#include <string>

#include "graph/GraphView.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"

// The reference scans on the graph: each in a colour of its own, its average trace in a
// lighter tone of it, under the measured traces; a legend in the plot's upper right
// corner names them; and, with the marker on, each one's level at the marker and its
// difference to the measurement in the top margin.

// The colour of reference `i` (0 to 3): dark green, magenta, dark orange, teal; apart
// from the blue and red of the measurement and its limits and from the green of the
// marker crosses, and dark enough for white paper.
Color ReferenceColor(std::size_t i);
// The lighter tone of it that its average trace is drawn in.
Color ReferenceAverageColor(std::size_t i);

// Both traces of every reference of the view, main then average, reference by
// reference. Nothing without references.
void DrawReferenceTraces(const PlotView& view, const Rect& rect, Dc& dc);

// The legend: a row for each reference, a short line of its colour and its file name
// in that colour, on white, right-aligned in the upper right corner inside the plot,
// where neither the axis labels (left of and under the plot) nor the marker readout
// (above it) stand. A name too long for a third of the plot's width is shortened.
// Nothing without references.
void DrawReferenceLegend(const PlotView& view, const Rect& rect, Dc& dc);

inline constexpr int kLegendRowHeight = 16;
// The legend's box, as DrawReferenceLegend draws it; empty without references.
Rect ReferenceLegendBox(const PlotView& view, const Rect& rect, Dc& dc);

// With the marker at `markerFreq` on the main trace (level `markerLevel`): for each
// reference the level of its main trace's point nearest the marker, and the
// measurement's level less it, "52.300dB  Δ −6.2 dB", in the reference's colour. The
// rows stand on white right under the legend, inside the plot's upper right corner,
// right-aligned as the legend's names are, one row for each reference in the legend's
// order: the margin above the plot holds the marker's own readout. A reference whose
// main trace does not reach the marker's frequency leaves its row empty.
void DrawReferenceReadout(const PlotView& view, Dc& dc, const Rect& plotRect, float markerFreq,
                          float markerLevel);

// `text`, or as much of its start as fits `width` in the current font, with "…" after it.
std::string ShortenedText(Dc& dc, const std::string& text, int width);

// "Reference: name1, name2" for the references of `view`, names shortened alike where the
// line would be wider than `width`; empty without references.
std::string ReferenceNamesLine(const PlotView& view, Dc& dc, int width);

// "Δ −6.2 dB", "Δ +3.0 dB", "Δ 0.0 dB": the difference to a tenth of a dB with a true
// minus sign.
std::string FormatLevelDifference(double difference);
