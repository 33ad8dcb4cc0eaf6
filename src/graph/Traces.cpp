#include "graph/Traces.h"

#include <algorithm>
#include <cmath>

#include "graph/PlotFrame.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"

void WalkTrace(const PlotView& view, std::span<const SpectrumTrace::Point> points, const Rect& rect,
               TraceVertexSink& sink, const TraceIndex* index) {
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

    // With an index the walk passes over whole runs of points at once: those left of
    // the plot, whose columns are never drawn, and those that stay in the column of
    // the point before. Neither may hide the point where a zoomed walk starts, nor a
    // level that is not a number (a NaN keeps the highest level of a column from being
    // a plain maximum).
    const std::optional<double> leftOfPlot = index ? mapper.BelowColumn(0) : std::nullopt;
    std::size_t startPoint = points.size();
    if (index && zoom.zoomed != 0 && startStep) {
        const double step = *startStep;
        const std::size_t b =
            std::partition_point(points.begin(), points.end(),
                                 [&](const SpectrumTrace::Point& pt) {
                                     return !(static_cast<double>(f0) - pt.freq < step);
                                 }) -
            points.begin();
        if (b < points.size() && std::fabs(static_cast<double>(f0) - points[b].freq) < step)
            startPoint = b;
    }

    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n;) {
        const float f = points[i].freq, v = points[i].level;
        if (zoom.zoomed == 0) {
            if (i == 0) {
                penUp = true;
                started = true;
            }
        } else if (!started && startStep && std::fabs(static_cast<double>(f0) - f) < *startStep) {
            pendingFreq = f;
            pendingLevel = v;
            penUp = true;
            started = true;
        }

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
        ++i;
        if (!index)
            continue;
        // Right of the plot nothing is drawn any more.
        if (x > w)
            break;
        const std::size_t limit = started || zoom.zoomed == 0 ? n : std::min(n, startPoint);
        if (i >= limit)
            continue;
        if (leftOfPlot && f < *leftOfPlot) {
            // Columns left of the plot are never drawn: only the last point before the
            // plot's first column counts, as the point before the next one.
            const std::size_t j = std::min(index->FirstNotBelow(i, *leftOfPlot), limit);
            if (j > i) {
                const SpectrumTrace::Point& last = points[j - 1];
                prevX = mapper.X(last.freq);
                sameColumnBelow =
                    prevX < kOffsetLimit ? mapper.BelowColumn(prevX + 1) : std::nullopt;
                prevFreq = last.freq;
                prevLevel = last.level;
                pendingFreq = last.freq;
                pendingLevel = last.level;
                i = j;
            }
        } else if (sameColumnBelow && !std::isnan(prevLevel) && !std::isnan(pendingLevel)) {
            // The points below the next column's boundary stay in this column.
            const std::size_t j = std::min(
                {index->FirstNotBelow(i, *sameColumnBelow), index->FirstNanLevel(i), limit});
            if (j > i) {
                pendingLevel = std::max({prevLevel, index->MaxLevel(i, j), pendingLevel});
                pendingFreq = points[j - 1].freq;
                prevFreq = points[j - 1].freq;
                prevLevel = points[j - 1].level;
                i = j;
            }
        }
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

} // namespace

void DrawTrace(const PlotView& view, const SpectrumTrace& trace, const TraceIndex* index,
               Color color, const Rect& rect, Dc& dc) {
    GdiHandle pen = dc.CreatePen(PS_SOLID, 1, color);
    GdiHandle previous = dc.SelectObject(pen);
    DcSink sink(dc, rect);
    WalkTrace(view, trace.Points(), rect, sink, index);
    dc.SelectObject(previous);
    dc.DeleteObject(pen);
}

void DrawTraces(const PlotView& view, const Rect& rect, Dc& dc, int /*printFlag*/) {
    const TraceIndexes* indexes = view.traceIndexes;
    DrawTrace(view, view.store.scanTrace, indexes ? indexes->Scan(view.store) : nullptr, kQpColor,
              rect, dc);
    DrawTrace(view, view.store.avTrace, indexes ? indexes->Average(view.store) : nullptr, kAvColor,
              rect, dc);
}
