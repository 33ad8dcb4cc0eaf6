#include <cmath>
// The graph drawn for real into a 16-bit 5-5-5 image, as the exported bitmap is: the
// pixels show the grid, the limit lines and the traces where the scales put them.
#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "graph/Marker.h"
#include "graph/MarkerMeasures.h"
#include "graph/PlotFrame.h"
#include "graph/PlotScales.h"
#include "GraphFixture.h"
#include "platform/PainterDc.h"
#include "support/RecordingDc.h"

namespace {

QImage Draw(GraphFixture& g, int printFlag) {
    QImage image(700, 520, QImage::Format_RGB555);
    QPainter painter(&image);
    PainterDc dc(painter);
    dc.FillSolidRect(Rect{0, 0, 700, 520}, Rgb(255, 255, 255));
    DrawPlotFrame(g.View(), dc, printFlag, g.rect);
    return image;
}

// Pixels of a row between two columns, as 8-bit colours (5-5-5 keeps the top 5 bits).
std::vector<QRgb> Row(const QImage& image, int y, int x0, int x1) {
    std::vector<QRgb> row;
    for (int x = x0; x < x1; ++x)
        row.push_back(image.pixel(x, y) & 0xF8F8F8);
    return row;
}

TEST(PlotPixels, DottedGridIsGreyOnPaperAndNearBlackOnScreen) {
    for (int printFlag : {0, 1}) {
        GraphFixture g;
        QImage image = Draw(g, printFlag);
        ASSERT_EQ(image.format(), QImage::Format_RGB555);
        // The level line at 50 lies at y = 180 below the plot's top; between the
        // frequency grid lines it is dotted: some pixels inked, some white.
        auto row = Row(image, g.rect.top + 180, g.rect.left + 210, g.rect.left + 270);
        const QRgb ink = printFlag ? (qRgb(128, 128, 128) & 0xF8F8F8) : 0u;
        int inked = 0, white = 0;
        for (QRgb p : row) {
            if (p == ink)
                ++inked;
            else if (p == (qRgb(255, 255, 255) & 0xF8F8F8))
                ++white;
            else
                ADD_FAILURE() << "unexpected colour " << std::hex << p;
        }
        EXPECT_GT(inked, 10) << printFlag;
        EXPECT_GT(white, 10) << printFlag;
        // The border is solid near-black all along.
        for (QRgb p : Row(image, g.rect.bottom, g.rect.left, g.rect.right))
            EXPECT_EQ(p, 0u);
    }
}

TEST(PlotPixels, LimitLinesAndTracesInTheirColours) {
    GraphFixture g;
    g.Limits({{0.15f, 60}, {30, 60}, {0.15f, 50}, {30, 50}});
    // Flat traces at 40 (blue) and 30 (red) dBuV over the whole range.
    for (int i = 0; i <= 2000; ++i) {
        float f = 0.15f * std::pow(200.0f, i / 2000.0f);
        g.store.scanTrace.Set(f, 40.0f);
        g.store.avTrace.Set(f, 30.0f);
    }
    QImage image = Draw(g, 0);
    const int x = g.rect.left + 300;
    auto at = [&](float level) {
        return image.pixel(x, g.rect.top + LevelToY(g.params, level, g.rect)) & 0xF8F8F8;
    };
    EXPECT_EQ(at(60), qRgb(0, 0, 255) & 0xF8F8F8);
    EXPECT_EQ(at(50), qRgb(255, 0, 0) & 0xF8F8F8);
    EXPECT_EQ(at(40), qRgb(0, 0, 255) & 0xF8F8F8);
    EXPECT_EQ(at(30), qRgb(255, 0, 0) & 0xF8F8F8);
    EXPECT_EQ(at(45), qRgb(255, 255, 255) & 0xF8F8F8);
}

// The texts of the top margin, the widest they get, written in the screen's font: the
// measuring texts stand beside the unit label and the marker's readout, never over
// them, and above the plot.
TEST(PlotPixels, TheMeasuringTextsStandClearOfTheReadout) {
    GraphFixture g;
    g.Range(0.15, 7000);
    g.Limits({{0.15f, 99.9f}, {7000, 99.9f}});
    g.store.scanTrace.Set(6000, -123.456f);
    g.store.avTrace.Set(6000, -123.456f);
    const Rect client{0, 0, 950, 670}; // the view in the main window
    const Rect plot{4 * 950 / 100, 10 * 670 / 100, 76 * 950 / 100, 70 * 670 / 100};
    RecordingDc recorded;
    DrawUnitLabel(recorded, 1, client);
    MarkerPosition scan{6000, -123.456f}, av{6000, -123.456f};
    DrawMarker(g.View(), recorded, plot, client, scan, av);
    DrawMarkerMeasures(g.View(), recorded, plot, client, scan, MarkerPosition{0.15f, 99.9f});
    ASSERT_EQ(recorded.texts.size(), 7u);

    // Where each text puts ink, written alone.
    std::vector<QRect> inked;
    for (const TextRecord& t : recorded.texts) {
        QImage image(client.Width(), client.Height(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PainterDc dc(painter);
            dc.SetTextColor(t.color);
            dc.TextOut(t.at.x, t.at.y, t.text);
        }
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    box |= QRect(x, y, 1, 1);
        ASSERT_FALSE(box.isEmpty()) << t.text;
        EXPECT_LT(box.bottom(), plot.top) << t.text;
        inked.push_back(box);
    }
    for (std::size_t a = 0; a < inked.size(); ++a)
        for (std::size_t b = a + 1; b < inked.size(); ++b)
            EXPECT_FALSE(inked[a].adjusted(-2, 0, 2, 0).intersects(inked[b]))
                << recorded.texts[a].text << " and " << recorded.texts[b].text;
}

} // namespace
