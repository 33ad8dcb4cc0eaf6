#pragma once

#include "graph/GraphView.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "support/RecordingDc.h"

// A graph to draw: default settings (0.15 to 30 MHz, levels 100 to 0) in a plot of
// W = 576 by H = 360.
struct GraphFixture {
    MeasurementParams params{};
    DataStore store;
    ZoomState zoom;
    Rect rect{40, 70, 616, 430};
    RecordingDc dc;

    GraphFixture() { applyDefaults(params, store.testHeader); }
    PlotView View() const { return PlotView{params, store, zoom}; }
    void Range(double start, double stop) {
        params.startFreq = start;
        params.stopFreq = stop;
    }
    void Zoom(float start, float stop) { zoom = ZoomState{1, start, stop}; }
    void Limits(std::initializer_list<std::pair<float, float>> points) {
        int i = 0;
        for (auto [f, l] : points) {
            store.limits.limitFreq[i] = f;
            store.limits.limitLevel[i] = l;
            ++i;
        }
    }
};
