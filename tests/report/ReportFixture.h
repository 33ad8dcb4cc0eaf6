#pragma once

#include <string>
#include <string_view>

#include "graph/GraphView.h"
#include "platform/Cp936.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/TextField.h"
#include "report/ReportPage.h"
#include "support/FinalTests.h"

// A measurement to report on: default settings (0.15 to 30 MHz, levels 100 to 0, one
// scan range), a flat quasi-peak limit of 56 and a flat average limit of 46 dBuV (the
// library's "Flat"), and the clock at 7 May 2006, 09:05.
struct ReportFixture {
    MeasurementParams params{};
    DataStore store;
    ZoomState zoom;
    ReportTime now{2006, 5, 7, 9, 5};

    ReportFixture() {
        applyDefaults(params, store.testHeader);
        const float limits[][2] = {{0.15f, 56}, {30, 56}, {0.15f, 46}, {30, 46}};
        for (int i = 0; i < 4; ++i) {
            store.limits.limitFreq[i] = limits[i][0];
            store.limits.limitLevel[i] = limits[i][1];
        }
        SetTextField(store.namesInForce.limitName, "Flat");
        store.limitGrounds.origin = LimitOrigin::Library;
    }
    PlotView View() const { return PlotView{params, store, zoom}; }

    // `qp` quasi-peak and `av` average points, from 0.2 MHz up in steps of 0.1 MHz.
    void Points(int qp, int av) {
        store.finalTests = FinalTestTable{};
        for (int k = 0; k < qp; ++k) {
            SetFinalTestAt(store.finalTests, k, 0).freq = 0.2f + 0.1f * static_cast<float>(k);
            SetFinalTestAt(store.finalTests, k, 0).level = 40.0f + static_cast<float>(k);
        }
        for (int k = 0; k < av; ++k) {
            SetFinalTestAt(store.finalTests, k, 1).freq = 0.25f + 0.1f * static_cast<float>(k);
            SetFinalTestAt(store.finalTests, k, 1).level = 30.0f + static_cast<float>(k);
        }
    }
    // Scan ranges 2 to 1 + n set, each 100 MHz wide from 30 MHz on.
    void FurtherRanges(int n) {
        for (int j = 0; j < 4; ++j) {
            const bool set = j < n;
            params.rangeStart[j] = set ? 30.0 + 100 * j : 0.0;
            params.rangeStop[j] = set ? 130.0 + 100 * j : 0.0;
            params.rangeStep[j] = set ? 0.05 : 0.0;
        }
    }
};

// A text as a record field holds it: code page 936.
inline std::string Cp936(std::string_view utf8) {
    return Utf8ToCp936(utf8).value_or(std::string());
}
