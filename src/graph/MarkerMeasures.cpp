#include "graph/MarkerMeasures.h"

#include <algorithm>
#include <cmath>

#include "corrections/LimitLookup.h"
#include "graph/PlotScales.h"
#include "record/DataStore.h"
#include "record/NumberFormat.h"

namespace {

// Half the arm of the delta cross: smaller than the marker's, so that the two are
// told apart where they meet.
constexpr int kDeltaArm = 3;

} // namespace

std::string SignedFixed(double value, int decimals) {
    std::string digits;
    AppendFixed(digits, std::fabs(value), decimals);
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    if (zero || std::isnan(value))
        return digits;
    return (value < 0 ? "\u2212" : "+") + digits;
}

void DrawMarkerMeasures(const PlotView& view, Dc& dc, const Rect& rect, const Rect& clientRect,
                        const MarkerPosition& scan, const std::optional<MarkerPosition>& delta) {
    const int cw = clientRect.Width(), ch = clientRect.Height();
    if (delta) {
        GdiHandle pen = dc.CreatePen(PS_SOLID, 2, kDeltaMarkerColor);
        GdiHandle previous = dc.SelectObject(pen);
        // Placed as the marker's cross: the level clamped into the plot, the frequency not.
        const int x = rect.left + FreqToX(view.params, view.zoom, delta->freq, rect);
        const int y = rect.top + std::clamp(LevelToY(view.params, delta->level, rect), 0,
                                            std::max(0, rect.Height()));
        dc.MoveTo(x - kDeltaArm, y);
        dc.LineTo(x + kDeltaArm, y);
        dc.MoveTo(x, y - kDeltaArm);
        dc.LineTo(x, y + kDeltaArm);
        dc.SelectObject(previous);
        dc.DeleteObject(pen);

        dc.SetTextColor(kDeltaMarkerColor);
        dc.TextOut(50 * cw / 100, ch / 100,
                   "Δf " + SignedFixed(double(scan.freq) - delta->freq, 3) + " MHz");
        dc.TextOut(50 * cw / 100, ch / 100 + 20,
                   "Δ " + SignedFixed(double(scan.level) - delta->level, 1) + " dB");
    }
    // The margin as the final-test lists give it: level less limit, where a limit applies.
    const double limit = LookupLimit(view.store.limits, scan.freq, kQpLine);
    if (limit > 0) {
        dc.SetTextColor(kLimitDistanceColor);
        dc.TextOut(59 * cw / 100, ch / 100 + 20,
                   "Δlim " + SignedFixed(double(scan.level) - limit, 1) + " dB");
    }
}
