#include "graph/Traces.h"

#include <algorithm>
#include <cmath>

#include "graph/PlotFrame.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"

void WalkTrace(const PlotView& view, std::span<const SpectrumTrace::Point> points,
               const Rect& rect, TraceVertexSink& sink) {
    const MeasurementParams& p = view.params;
    const ZoomState& zoom = view.zoom;
    const int w = rect.Width();
    const int h = rect.Height();
    const float f0 = static_cast<float>(FreqRange(p, zoom).first);
    const std::optional<double> startStep = ScanStepAt(p, f0);

    float pendingFreq = 0.0f, pendingLevel = 0.0f;
    float prevLevel = 0.0f;
    bool penUp = false, started = false;
    // The first vertex of a walk is always a move, also in a zoomed view where no
    // point lies within a scan step of the start: never a line from wherever the
    // context's pen was left.
    bool emitted = false;
    // Columns: every point is placed exactly, but a point below the next column's
    // boundary lies in the previous point's column without computing it, which spares
    // the logarithm for all but about one point per column.
    const FreqMapper mapper(p, zoom, rect);
    int prevX = mapper.X(f0); // the column of the previous point
    std::optional<double> sameColumnBelow = mapper.BelowColumn(prevX + 1);
    float prevFreq = f0;
    bool first = true;

    for (const SpectrumTrace::Point& pt : points) {
        const float f = pt.freq, v = pt.level;
        if (zoom.zoomed == 0) {
            if (first) {
                penUp = true;
                started = true;
            }
        } else if (!started && startStep && std::fabs(static_cast<double>(f0) - f) < *startStep) {
            pendingFreq = f;
            pendingLevel = v;
            penUp = true;
            started = true;
        }
        first = false;

        int x;
        if (sameColumnBelow && f >= prevFreq && f < *sameColumnBelow) {
            x = prevX;
        } else {
            x = mapper.X(f);
            if (x != prevX)
                sameColumnBelow = x < kOffsetLimit ? mapper.BelowColumn(x + 1) : std::nullopt;
        }
        if (prevX == x) {
            pendingLevel = std::max({prevLevel, v, pendingLevel});
            pendingFreq = f;
        } else {
            const int xp = mapper.X(pendingFreq);
            const int yp = std::clamp(LevelToY(p, pendingLevel, rect), 0, std::max(h, 0));
            if (0 <= xp && xp <= w && pendingFreq >= f0) {
                if (penUp || !emitted) {
                    sink.MoveTo(xp, yp);
                    penUp = false;
                } else {
                    sink.LineTo(xp, yp);
                }
                emitted = true;
            }
            pendingFreq = f;
            pendingLevel = v;
        }
        prevX = x;
        prevFreq = f;
        prevLevel = v;
    }
}

namespace {

class DcSink final : public TraceVertexSink {
public:
    DcSink(Dc& dc, const Rect& rect) : dc_(dc), rect_(rect) {}
    void MoveTo(int x, int y) override { dc_.MoveTo(rect_.left + x, rect_.top + y); }
    void LineTo(int x, int y) override { dc_.LineTo(rect_.left + x, rect_.top + y); }

private:
    Dc& dc_;
    const Rect& rect_;
};

void DrawTrace(const PlotView& view, const SpectrumTrace& trace, Color color, const Rect& rect,
               Dc& dc) {
    GdiHandle pen = dc.CreatePen(PS_SOLID, 1, color);
    GdiHandle previous = dc.SelectObject(pen);
    DcSink sink(dc, rect);
    WalkTrace(view, trace.Points(), rect, sink);
    dc.SelectObject(previous);
    dc.DeleteObject(pen);
}

} // namespace

void DrawTraces(const PlotView& view, const Rect& rect, Dc& dc, int /*printFlag*/) {
    DrawTrace(view, view.store.scanTrace, kQpColor, rect, dc);
    DrawTrace(view, view.store.avTrace, kAvColor, rect, dc);
}
