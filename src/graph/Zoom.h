#pragma once

#include <optional>
#include <span>

#include "platform/Geometry.h"

struct MeasurementParams;
class SpectrumTrace;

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

// The level range of whole 10 dB steps that encloses every point of `traces` with
// f0 <= frequency <= f1: the top at the step at or above the highest level, the bottom
// at the step at or below the lowest, at least one step apart. Levels that are no
// number are passed over. None when no trace has a point there.
struct LevelRange {
    double top = 0.0;
    double bottom = 0.0;
};
std::optional<LevelRange> FitLevelRange(std::span<const SpectrumTrace* const> traces, double f0,
                                        double f1);
