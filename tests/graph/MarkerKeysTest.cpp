// The marker that measures, as a user drives it on the offscreen platform: the peak
// keys, the delta reference, a click in the plot, and the level range fitted to the
// data.
#include <gtest/gtest.h>
#include <QTest>
#include <string>
#include <vector>

#include "corrections/CPeakSearchDialog.h"
#include "graph/CRavurView.h"
#include "graph/MarkerMeasures.h"
#include "graph/PlotScales.h"
#include "support/GlobalRecords.h"
#include "support/RecordingDc.h"
#include "support/TestSupport.h"

namespace {

// A linear axis from 0.15 to 30 MHz and a main trace at 10 dB every 0.5 MHz from 1 to
// 20 MHz with peaks of 50 at 3, 45 at 4, 30 at 8, 14 at 12 and 40 at 16 MHz; an
// average trace 20 dB lower, but highest at 18 MHz.
struct MeasureFixture {
    GlobalRecords records;
    PeakSearchSettings savedSearch = LastPeakSearchSettings();
    CRavurView view{nullptr};

    MeasureFixture() {
        gParams.logFreqAxis = 0;
        for (int i = 2; i <= 40; ++i) {
            const float f = 0.5f * static_cast<float>(i);
            float level = 10;
            if (f == 3)
                level = 50;
            else if (f == 4)
                level = 45;
            else if (f == 8)
                level = 30;
            else if (f == 12)
                level = 14;
            else if (f == 16)
                level = 40;
            gStore.scanTrace.Set(f, level);
            gStore.avTrace.Set(f, f == 18 ? 35.0f : level - 20);
        }
        view.resize(800, 600);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.repaint(); // places the markers at the display start
        view.OnMarker();
    }
    ~MeasureFixture() { LastPeakSearchSettings() = savedSearch; }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&view, key, modifiers);
    }
    // The client point over frequency `f` of the axis shown, halfway down the plot.
    QPoint Over(float f) const {
        const Rect& plot = view.plotRect;
        return QPoint(plot.left + FreqToX(gParams, view.GetPlotView().zoom, f, plot),
                      (plot.top + plot.bottom) / 2);
    }
    std::vector<TextRecord> Drawn(Color color) {
        RecordingDc dc;
        view.DrawGraph(dc);
        return dc.TextsWithColor(color);
    }
};

TEST(MarkerKeys, NWalksThePeaksAsThePeakSearchTakesThem) {
    MeasureFixture f;
    // The search's defaults: 6 dB excursion, a fiftieth of the axis apart. The ripple at
    // 12 MHz does not stand out enough.
    struct Step {
        Qt::KeyboardModifiers modifiers;
        float freq;
    };
    auto walk = [&f](std::initializer_list<Step> steps) {
        for (const Step& s : steps) {
            f.Key(Qt::Key_N, s.modifiers);
            EXPECT_EQ(f.view.scanMarkerFreq, s.freq);
            EXPECT_EQ(f.view.scanMarkerLevel, *gStore.scanTrace.Find(s.freq));
        }
    };
    walk({{Qt::NoModifier, 3},
          {Qt::NoModifier, 4},
          {Qt::NoModifier, 8},
          {Qt::NoModifier, 16},
          {Qt::NoModifier, 16}, // no peak further right: it stays
          {Qt::ShiftModifier, 8},
          {Qt::ShiftModifier, 4}});
    const float av = f.view.avMarkerFreq;

    // The dialog's last values: 3 dB let the ripple in, a twentieth of the axis (1.49
    // MHz) hides 4 MHz beside the higher 3 MHz.
    LastPeakSearchSettings().excursion = 3;
    LastPeakSearchSettings().separation = 0.05;
    walk({{Qt::ShiftModifier, 3},
          {Qt::ShiftModifier, 3}, // none further left
          {Qt::NoModifier, 8},
          {Qt::NoModifier, 12},
          {Qt::NoModifier, 16}});
    EXPECT_EQ(f.view.avMarkerFreq, av); // the average marker stays where it was

    // With Ctrl the letter belongs to an accelerator; with the marker off to nobody.
    f.Key(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(f.view.scanMarkerFreq, 16.0f);
    f.view.OnMarker();
    f.Key(Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(f.view.scanMarkerFreq, 16.0f);
}

TEST(MarkerKeys, PTakesEachMarkerToItsHighestPointShown) {
    struct Case {
        const char* what;
        int zoomed;
        float zoomStart, zoomStop;
        float scan, av;
    } cases[] = {
        {"the whole axis", 0, 0, 0, 3, 18},
        {"zoomed", 1, 6, 17, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        f.view.zoomed = c.zoomed;
        f.view.zoomStartFreq = c.zoomStart;
        f.view.zoomStopFreq = c.zoomStop;
        f.Key(Qt::Key_P);
        EXPECT_EQ(f.view.scanMarkerFreq, c.scan);
        EXPECT_EQ(f.view.scanMarkerLevel, *gStore.scanTrace.Find(c.scan));
        EXPECT_EQ(f.view.avMarkerFreq, c.av);
        EXPECT_EQ(f.view.avMarkerLevel, *gStore.avTrace.Find(c.av));
    }
}

TEST(MarkerKeys, DSetsADeltaReferenceAndDAgainRemovesIt) {
    MeasureFixture f;
    f.Key(Qt::Key_N); // 3 MHz, 50 dB
    f.Key(Qt::Key_D);
    EXPECT_EQ(f.view.deltaMarkerOn, 1);
    f.Key(Qt::Key_N); // 4 MHz, 45 dB
    std::vector<std::string> texts;
    for (const TextRecord& t : f.Drawn(kDeltaMarkerColor))
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Δf +1.000 MHz", "Δ \u22125.0 dB"}));
    {
        RecordingDc dc;
        f.view.DrawGraph(dc);
        const auto cross = dc.LinesWithColor(kDeltaMarkerColor);
        ASSERT_EQ(cross.size(), 2u);
        EXPECT_EQ(cross[0].from.x + 3,
                  f.view.plotRect.left + FreqToX(gParams, {}, 3.0f, f.view.plotRect));
    }

    f.Key(Qt::Key_D);
    EXPECT_EQ(f.view.deltaMarkerOn, 0);
    EXPECT_TRUE(f.Drawn(kDeltaMarkerColor).empty());
    RecordingDc dc;
    f.view.DrawGraph(dc);
    EXPECT_TRUE(dc.LinesWithColor(kDeltaMarkerColor).empty());

    // A new reference where the marker stands now.
    f.Key(Qt::Key_D);
    EXPECT_EQ(f.view.deltaMarkerFreq, 4.0f);
    EXPECT_EQ(f.view.deltaMarkerLevel, 45.0f);
}

TEST(MarkerKeys, TheReadoutShowsTheDistanceToTheLimitWhereOneApplies) {
    MeasureFixture f;
    gStore.limits.limitFreq[0] = 0.15f;
    gStore.limits.limitLevel[0] = 56.4f;
    gStore.limits.limitFreq[1] = 10.0f;
    gStore.limits.limitLevel[1] = 56.4f;
    f.Key(Qt::Key_N); // 3 MHz, 50 dB
    const auto texts = f.Drawn(Rgb(0, 0, 255));
    ASSERT_EQ(texts.size(), 3u); // frequency, level, and the limit distance
    EXPECT_EQ(texts[2].text, "Δlim \u22126.4 dB");
    EXPECT_EQ(texts[2].at, (Point{59 * 800 / 100, 600 / 100 + 20}));

    f.Key(Qt::Key_P, Qt::NoModifier);
    f.Key(Qt::Key_N);
    f.Key(Qt::Key_N);
    f.Key(Qt::Key_N); // 16 MHz: no limit there
    EXPECT_EQ(f.view.scanMarkerFreq, 16.0f);
    EXPECT_EQ(f.Drawn(Rgb(0, 0, 255)).size(), 2u);
}

TEST(MarkerClick, AClickPutsTheMainMarkerOnTheNearestPoint) {
    struct Case {
        const char* what;
        int logAxis;
        int zoomed;
        float clicked, point;
    } cases[] = {
        {"linear axis", 0, 0, 8.2f, 8.0f},
        {"log axis", 1, 0, 8.2f, 8.0f},
        {"zoomed log axis", 1, 1, 10.3f, 10.5f},
        {"zoomed linear axis", 0, 1, 10.2f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeasureFixture f;
        gParams.logFreqAxis = c.logAxis;
        f.view.zoomed = c.zoomed;
        f.view.zoomStartFreq = 9;
        f.view.zoomStopFreq = 12;
        const float av = f.view.avMarkerFreq;
        QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, f.Over(c.clicked));
        EXPECT_EQ(f.view.scanMarkerFreq, c.point);
        EXPECT_EQ(f.view.scanMarkerLevel, *gStore.scanTrace.Find(c.point));
        EXPECT_EQ(f.view.avMarkerFreq, av);
    }
}

TEST(MarkerClick, ADragAClickOutsideThePlotAndAnArmedZoomLeaveTheMarker) {
    MeasureFixture f;
    const float start = f.view.scanMarkerFreq;
    // Pressed, dragged away and released: no click.
    QTest::mousePress(&f.view, Qt::LeftButton, Qt::NoModifier, f.Over(8));
    QTest::mouseMove(&f.view, f.Over(14));
    QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, f.Over(14));
    EXPECT_EQ(f.view.scanMarkerFreq, start);
    // Above the plot, where the readout stands.
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier,
                      QPoint(f.Over(8).x(), f.view.plotRect.top - 20));
    EXPECT_EQ(f.view.scanMarkerFreq, start);
    // Another button.
    QTest::mouseClick(&f.view, Qt::RightButton, Qt::NoModifier, f.Over(8));
    EXPECT_EQ(f.view.scanMarkerFreq, start);

    // With the zoom armed, press and release zoom as they always did.
    f.view.OnZoom();
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, f.Over(8));
    EXPECT_EQ(f.view.zoomed, 1);
    EXPECT_EQ(f.view.zoomArmed, 0);
    EXPECT_EQ(f.view.scanMarkerFreq, start);
    f.view.OnRestore();

    // The marker off: a click places nothing.
    f.view.OnMarker();
    QTest::mouseClick(&f.view, Qt::LeftButton, Qt::NoModifier, f.Over(8));
    EXPECT_EQ(f.view.scanMarkerFreq, start);
}

TEST(LevelRangeFit, TheViewFitsTheLevelRangeToThePointsShown) {
    MeasureFixture f;
    f.view.OnFitLevelRange();
    EXPECT_EQ(+gParams.levelTop, 50.0);
    EXPECT_EQ(+gParams.levelBottom, -10.0); // the average trace reaches down to -10
    f.view.zoomed = 1;
    f.view.zoomStartFreq = 5;
    f.view.zoomStopFreq = 15;
    f.view.OnFitLevelRange();
    EXPECT_EQ(+gParams.levelTop, 30.0);
    EXPECT_EQ(+gParams.levelBottom, -10.0);

    // A scan just below 0 dB is no longer pressed onto the bottom of the graph.
    gStore.scanTrace.Clear();
    gStore.avTrace.Clear();
    gStore.scanTrace.Set(6, -7);
    gStore.scanTrace.Set(7, -3);
    f.view.OnFitLevelRange();
    EXPECT_EQ(+gParams.levelTop, 0.0);
    EXPECT_EQ(+gParams.levelBottom, -10.0);
    // Nothing shown: the range stays.
    f.view.zoomStartFreq = 8;
    f.view.OnFitLevelRange();
    EXPECT_EQ(+gParams.levelTop, 0.0);
    EXPECT_EQ(+gParams.levelBottom, -10.0);

    // The reference scans shown count as the traces do.
    TempDir dir;
    WriteFileBytes(dir.File("ref.bsa"), "freq:6 lev:-25\nfreq:7 lev:-24\n");
    ASSERT_TRUE(f.view.OpenReference(QString::fromStdString(dir.File("ref.bsa"))));
    f.view.zoomStartFreq = 5;
    f.view.OnFitLevelRange();
    EXPECT_EQ(+gParams.levelTop, 0.0);
    EXPECT_EQ(+gParams.levelBottom, -30.0);
}

} // namespace
