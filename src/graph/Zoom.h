#pragma once

#include "platform/Geometry.h"

struct MeasurementParams;

// The new axis ranges of a zoom selection: the frequencies under the two x positions,
// always taken over the unzoomed range, and the levels under the two y positions
// widened outward to whole 10 dB steps counted from the current top.
struct ZoomResult {
    float zoomStartFreq = 0.0f;
    float zoomStopFreq = 0.0f;
    float savedLevelTop = 0.0f;
    float savedLevelBottom = 0.0f;
    double levelTop = 0.0;
    double levelBottom = 0.0;
    Point dragStart; // clamped into the plot
};

// `dragStart` and `release` are client coordinates; both are clamped into `plotRect`.
ZoomResult ComputeZoom(const MeasurementParams& params, const Rect& plotRect, Point dragStart,
                       Point release);

// The level commands: raise or lower the top or the bottom of the level axis by 10,
// within 120 at the top, -20 at the bottom and 10 between them.
enum class LevelCommand { TopUp, TopDown, BottomUp, BottomDown };
void ApplyLevelCommand(MeasurementParams& params, LevelCommand command);
