// The graph view as a user drives it: its layout, the zoom with the mouse, the level
// commands and the marker with the arrow keys, on the offscreen platform.
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>

#include "graph/CRavurView.h"
#include "graph/Marker.h"
#include "panels/CResultsBar.h"
#include "panels/CStatusPanel.h"
#include "support/GlobalRecords.h"
#include "support/RecordingDc.h"

namespace {

QPoint At(const Rect& plot, int dx, int dy) {
    return QPoint(plot.left + dx, plot.top + dy);
}

struct ViewFixture {
    GlobalRecords records;
    CRavurView view{nullptr};
    // 800 x 600 gives a plot of 576 by 360 pixels, the size the offsets below are
    // computed for.
    explicit ViewFixture(int w = 800, int h = 600) {
        view.resize(w, h);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
    }
    std::vector<int> Flags() const {
        return {view.zoomAllowed, view.zoomArmed, view.zoomDragged, view.zoomed};
    }
};

// Collects the region of every paint the view receives.
class PaintRegions final : public QObject {
  public:
    explicit PaintRegions(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    ~PaintRegions() override { widget_->removeEventFilter(this); }
    QRegion region;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

  private:
    QWidget* widget_;
};

// After each zoom, restore and level command, what the screen shows (the old picture
// with the repainted region drawn anew) equals a full repaint: the range labels under
// the plot, which change their length, are repainted wholly, also where they run past
// the graph area.
TEST(View, TheScreenAfterAGraphCommandEqualsAFullRepaint) {
    GlobalRecords records;
    // In a window of its own, as in the main frame, so that a repaint covers only what
    // was invalidated.
    QWidget window;
    window.resize(950, 650);
    CRavurView view(nullptr, &window);
    view.setGeometry(0, 0, 950, 650);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct {
        CRavurView& view;
        void Drag(QPoint from, QPoint to) {
            QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(&view, to);
            QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
        }
    } f{view};
    gParams.startFreq = 0.15;
    gParams.stopFreq = 1000.0;
    for (int i = 0; i <= 500; ++i)
        gStore.scanTrace.Set(0.15f + 2.0f * static_cast<float>(i), 40.0f);
    QTest::qWait(20);
    const Rect plot = f.view.plotRect;
    struct Step {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"zoom",
         [&] {
             f.view.OnZoom();
             f.Drag(At(plot, 20, 30), At(plot, 80, 200));
         }},
        {"level", [&] { f.view.OnLevelTopUp(); }},
        {"restore", [&] { f.view.OnRestore(); }},
        {"level down", [&] { f.view.OnLevelBottomDown(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        QImage screen = f.view.grab().toImage();
        QRegion repainted;
        {
            PaintRegions paints(&f.view);
            step.act();
            QTest::qWait(50);
            repainted = paints.region;
        }
        const QImage full = f.view.grab().toImage();
        ASSERT_EQ(screen.size(), full.size());
        {
            QPainter painter(&screen);
            painter.setClipRegion(repainted);
            painter.drawImage(0, 0, full);
        }
        int differing = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                differing += screen.pixel(x, y) != full.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(View, LayoutOfTheClientArea) {
    struct Case {
        int w, h;
        Rect plot, graph;
        QRect status, results;
    } cases[] = {
        {1000, 700, {40, 70, 760, 490}, {0, 0, 790, 560}, {800, 0, 200, 560}, {0, 560, 1000, 140}},
        {999, 699, {39, 69, 759, 489}, {0, 0, 789, 559}, {799, 0, 199, 559}, {0, 559, 999, 139}},
    };
    for (const Case& c : cases) {
        ViewFixture f(c.w, c.h);
        EXPECT_EQ(f.view.plotRect, c.plot);
        EXPECT_EQ(f.view.graphArea, c.graph);
        EXPECT_EQ(f.view.statusPanel()->geometry(), c.status);
        EXPECT_EQ(f.view.resultsBar()->geometry(), c.results);
        EXPECT_TRUE(f.view.statusPanel()->isVisible());
        EXPECT_TRUE(f.view.resultsBar()->isVisible());
    }
}

TEST(View, ZoomingWithTheMouseOnBothAxes) {
    struct Case {
        int logAxis;
        float start, stop;
    } cases[] = {{1, 0.4959f, 9.948f}, {0, 6.887f, 23.78f}};
    for (const Case& c : cases) {
        ViewFixture f;
        gParams.logFreqAxis = c.logAxis;
        QSignalSpy changed(&f.view, &CRavurView::zoomStateChanged);
        f.view.OnZoom();
        EXPECT_EQ(f.Flags(), (std::vector<int>{0, 1, 0, 0}));
        EXPECT_FALSE(f.view.ZoomEnabled());
        EXPECT_TRUE(f.view.RestoreEnabled());
        f.view.OnRestore(); // armed, no drag yet: nothing happens
        EXPECT_EQ(f.Flags(), (std::vector<int>{0, 1, 0, 0}));

        const Rect plot = f.view.plotRect;
        f.Drag(At(plot, 130, 90), At(plot, 456, 252));
        EXPECT_EQ(f.Flags(), (std::vector<int>{0, 0, 1, 1}));
        EXPECT_NEAR(f.view.zoomStartFreq, c.start, 5e-4 * c.stop);
        EXPECT_NEAR(f.view.zoomStopFreq, c.stop, 5e-4 * c.stop);
        EXPECT_EQ(+gParams.levelTop, 80.0);
        EXPECT_EQ(+gParams.levelBottom, 20.0);

        f.view.OnRestore();
        EXPECT_EQ(f.Flags(), (std::vector<int>{1, 0, 0, 0}));
        EXPECT_EQ(+gParams.levelTop, 100.0);
        EXPECT_EQ(+gParams.levelBottom, 0.0);
        EXPECT_TRUE(f.view.ZoomEnabled());
        EXPECT_GE(changed.count(), 2);
    }
}

TEST(View, ZoomedLevelsAreWidenedToTenDecibelSteps) {
    struct Case {
        QPoint from, to; // offsets in the plot
        double top, bottom;
    } cases[] = {
        {{10, 0}, {300, 360}, 100, -10},   // the full height: the bottom edge goes one step further
        {{10, 252}, {300, 90}, 70, 30},    // bottom to top: exchanged
        {{200, 100}, {200, 100}, 80, 70},  // a click: a 10 dB range at one frequency
        {{10, -50}, {900, 900}, 100, -10}, // ends outside the plot are clamped to its edges
    };
    for (const Case& c : cases) {
        ViewFixture f;
        f.view.OnZoom();
        const Rect plot = f.view.plotRect;
        f.Drag(At(plot, c.from.x(), c.from.y()), At(plot, c.to.x(), c.to.y()));
        EXPECT_EQ(+gParams.levelTop, c.top) << c.from.y() << " " << c.to.y();
        EXPECT_EQ(+gParams.levelBottom, c.bottom) << c.from.y() << " " << c.to.y();
        if (c.from == c.to) {
            EXPECT_EQ(f.view.zoomStartFreq, f.view.zoomStopFreq);
        }
        // The degenerate range still paints, and restore brings the full view back.
        f.view.repaint();
        f.view.OnRestore();
        EXPECT_EQ(f.Flags(), (std::vector<int>{1, 0, 0, 0}));
    }
}

TEST(View, AReleaseWithoutAPressInTheViewLeavesItArmed) {
    ViewFixture f;
    f.view.OnZoom();
    QTest::mouseRelease(&f.view, Qt::LeftButton, Qt::NoModifier, At(f.view.plotRect, 100, 100));
    EXPECT_EQ(f.Flags(), (std::vector<int>{0, 1, 0, 0}));
    f.Drag(At(f.view.plotRect, 100, 100), At(f.view.plotRect, 200, 200));
    EXPECT_EQ(f.Flags(), (std::vector<int>{0, 0, 1, 1}));
}

TEST(View, LevelCommandsKeepTheirLimits) {
    struct Case {
        double top, bottom;
        void (CRavurView::*command)();
        double newTop, newBottom;
    } cases[] = {
        {110, 0, &CRavurView::OnLevelTopUp, 120, 0},
        {120, 0, &CRavurView::OnLevelTopUp, 120, 0},
        {100, -10, &CRavurView::OnLevelBottomDown, 100, -20},
        {100, -20, &CRavurView::OnLevelBottomDown, 100, -20},
        {20, 10, &CRavurView::OnLevelTopDown, 20, 10},
        {20, 10, &CRavurView::OnLevelBottomUp, 20, 10},
        {100, 0, &CRavurView::OnLevelTopDown, 90, 0},
        {100, 0, &CRavurView::OnLevelBottomUp, 100, 10},
    };
    ViewFixture f;
    for (const Case& c : cases) {
        gParams.levelTop = c.top;
        gParams.levelBottom = c.bottom;
        (f.view.*c.command)();
        EXPECT_EQ(+gParams.levelTop, c.newTop);
        EXPECT_EQ(+gParams.levelBottom, c.newBottom);
    }
}

struct MarkerFixture : ViewFixture {
    MarkerFixture() {
        for (int i = 0; i < 100; ++i) {
            gStore.scanTrace.Set(0.15f + i * 0.1f, 40.0f + i);
            gStore.avTrace.Set(0.15f + i * 0.1f, 20.0f + i);
        }
        view.repaint(); // places the markers at the display start
        view.OnMarker();
    }
    void Key(Qt::Key key) { QTest::keyClick(&view, key); }
};

TEST(View, TheArrowKeysWalkTheMarkers) {
    MarkerFixture f;
    ASSERT_EQ(f.view.markerOn, 1);
    EXPECT_EQ(f.view.scanMarkerFreq, 0.15f);
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.view.scanMarkerFreq, gStore.scanTrace[1].freq);
    EXPECT_EQ(f.view.avMarkerLevel, 21.0f);
    for (int i = 0; i < 9; ++i)
        f.Key(Qt::Key_Right);
    f.Key(Qt::Key_Down); // ten points from the start: down goes to the first point
    EXPECT_EQ(f.view.scanMarkerFreq, gStore.scanTrace[0].freq);
    f.Key(Qt::Key_Up);
    f.Key(Qt::Key_Up);
    f.Key(Qt::Key_Up); // beyond the last point: it stays on the last
    EXPECT_EQ(f.view.scanMarkerFreq, gStore.scanTrace[99].freq);
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.view.scanMarkerFreq, gStore.scanTrace[99].freq);
    EXPECT_EQ(f.view.scanMarkerLevel, 139.0f);

    f.view.OnMarker(); // off: the keys do nothing
    f.Key(Qt::Key_Left);
    EXPECT_EQ(f.view.scanMarkerFreq, gStore.scanTrace[99].freq);
}

TEST(View, AKeyInAPanelMovesTheMarkerOnceAndGoesOn) {
    MarkerFixture f;
    // A child that does not take the key passes it up to the view: still one step.
    auto* child = new QWidget(f.view.resultsBar());
    child->setFocusPolicy(Qt::StrongFocus);
    child->show();
    QTest::keyClick(child, Qt::Key_Right);
    EXPECT_EQ(f.view.scanMarkerFreq, gStore.scanTrace[1].freq);
    QTest::keyClick(child, Qt::Key_Right);
    EXPECT_EQ(f.view.scanMarkerFreq, gStore.scanTrace[2].freq);
}

TEST(View, AMarkerOffItsTraceStandsAfterTheLastPoint) {
    MarkerFixture f;
    f.view.scanMarkerFreq = 0.1234f; // no point of the trace
    f.view.avMarkerFreq = 0.1234f;
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.view.scanMarkerFreq, 0.1234f);
    f.Key(Qt::Key_Left);
    EXPECT_EQ(f.view.scanMarkerFreq, gStore.scanTrace[99].freq);

    // An empty average trace: only the main marker moves.
    gStore.avTrace.Clear();
    const float av = f.view.avMarkerFreq;
    f.Key(Qt::Key_Left);
    EXPECT_EQ(f.view.scanMarkerFreq, gStore.scanTrace[98].freq);
    EXPECT_EQ(f.view.avMarkerFreq, av);
}

TEST(View, WithoutAMainTraceNoMarkerIsDrawnAndOnlyTheAverageOneMoves) {
    MarkerFixture f;
    gStore.scanTrace.Clear();
    const float scan = f.view.scanMarkerFreq;
    f.Key(Qt::Key_Right);
    EXPECT_EQ(f.view.scanMarkerFreq, scan);
    EXPECT_EQ(f.view.avMarkerFreq, gStore.avTrace[1].freq);
    RecordingDc dc;
    f.view.DrawGraph(dc);
    EXPECT_TRUE(dc.LinesWithColor(Rgb(0, 255, 0)).empty());
    EXPECT_TRUE(dc.TextsWithColor(Rgb(0, 0, 255)).empty());
}

TEST(View, MarkerReadoutAndCrosses) {
    GlobalRecords records;
    gStore.scanTrace.Set(1.0f, 45.5f);
    gStore.avTrace.Set(1.0f, 30.25f);
    const Rect client{0, 0, 1000, 700}, plot{40, 70, 760, 490};
    RecordingDc dc;
    MarkerPosition scan{1.0f, 45.5f}, av{1.0f, 30.25f};
    DrawMarker(PlotView{gParams, gStore, ZoomState{}}, dc, plot, client, scan, av);
    ASSERT_EQ(dc.texts.size(), 3u);
    EXPECT_EQ(dc.texts[0].text, "1.000MHz");
    EXPECT_EQ(dc.texts[0].at, (Point{320, 7}));
    EXPECT_EQ(dc.texts[0].color, Rgb(0, 0, 255));
    EXPECT_EQ(dc.texts[1].text, "45.500dB");
    EXPECT_EQ(dc.texts[1].at, (Point{320, 27}));
    EXPECT_EQ(dc.texts[2].text, "30.250dB");
    EXPECT_EQ(dc.texts[2].at, (Point{410, 27}));
    EXPECT_EQ(dc.texts[2].color, Rgb(255, 0, 0));
    // Two green crosses of 10 pixels, two pixels wide.
    auto green = dc.LinesWithColor(Rgb(0, 255, 0));
    ASSERT_EQ(green.size(), 4u);
    EXPECT_EQ(green[0].pen.width, 2);
    EXPECT_EQ(green[0].to.x - green[0].from.x, 10);
    EXPECT_TRUE(dc.IsClean()) << dc.Log();

    // A level above the top is drawn on the top edge; the position is not clamped.
    RecordingDc high;
    MarkerPosition far{40.0f, 200.0f}, none{};
    gStore.avTrace.Clear();
    DrawMarker(PlotView{gParams, gStore, ZoomState{}}, high, plot, client, far, none);
    auto cross = high.LinesWithColor(Rgb(0, 255, 0));
    ASSERT_EQ(cross.size(), 2u);
    EXPECT_EQ(cross[0].from.y, plot.top);
    EXPECT_GT(cross[0].from.x, plot.right);
    EXPECT_EQ(high.texts.size(), 2u);
}

} // namespace
