#include "graph/Marker.h"

#include <algorithm>
#include <string>

#include "graph/PlotScales.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"

namespace {

// Without the C library's locale, which may write a decimal comma.
std::string Fixed3(double value, const char* unit) {
    return FormatFixed(value, 3) + unit;
}

void DrawCross(const PlotView& view, Dc& dc, const Rect& rect, const SpectrumTrace& trace,
               MarkerPosition& marker) {
    GdiHandle pen = dc.CreatePen(PS_SOLID, 2, Rgb(0, 255, 0));
    GdiHandle previous = dc.SelectObject(pen);
    const float start = static_cast<float>(DisplayStartFreq(view.params));
    if (marker.freq == start)
        marker.level = trace[0].level;
    const int xm = FreqToX(view.params, view.zoom, marker.freq, rect);
    const int ym =
        std::clamp(LevelToY(view.params, marker.level, rect), 0, std::max(0, rect.Height()));
    const int cx = rect.left + xm, cy = rect.top + ym;
    dc.MoveTo(cx - 5, cy);
    dc.LineTo(cx + 5, cy);
    dc.MoveTo(cx, cy - 5);
    dc.LineTo(cx, cy + 5);
    dc.SelectObject(previous);
    dc.DeleteObject(pen);
}

} // namespace

void MoveTraceMarker(const MeasurementParams& params, const SpectrumTrace& trace, int direction,
                     MarkerPosition& marker) {
    const std::size_t size = trace.Size();
    if (size == 0)
        return;
    std::size_t i = trace.IndexOf(marker.freq);
    if (i == SpectrumTrace::npos)
        i = size; // after the last point
    const int steps = direction == kMarkerUp || direction == kMarkerDown ? 50 : 1;
    const bool right = direction == kMarkerRight || direction == kMarkerUp;
    for (int n = 0; n < steps; ++n) {
        if (right) {
            if (i + 1 < size)
                ++i;
        } else if (i > 0) {
            --i;
        }
    }
    if (i >= size)
        return;
    const SpectrumTrace::Point& pt = trace[i];
    if (DisplayStartFreq(params) <= pt.freq && pt.freq <= DisplayStopFreq(params)) {
        marker.freq = pt.freq;
        marker.level = pt.level;
    }
}

void DrawMarker(const PlotView& view, Dc& dc, const Rect& rect, const Rect& clientRect,
                MarkerPosition& scan, MarkerPosition& av) {
    const bool haveAv = !view.store.avTrace.Empty();
    DrawCross(view, dc, rect, view.store.scanTrace, scan);
    if (haveAv)
        DrawCross(view, dc, rect, view.store.avTrace, av);

    const int cw = clientRect.Width(), ch = clientRect.Height();
    dc.SetTextColor(Rgb(0, 0, 255));
    dc.TextOut(32 * cw / 100, ch / 100, Fixed3(scan.freq, "MHz"));
    dc.TextOut(32 * cw / 100, ch / 100 + 20, Fixed3(scan.level, "dB"));
    if (haveAv) {
        dc.SetTextColor(Rgb(255, 0, 0));
        dc.TextOut(41 * cw / 100, ch / 100 + 20, Fixed3(av.level, "dB"));
    }
}
