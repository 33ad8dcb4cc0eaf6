#include <cmath>
// The graph drawn for real into a 16-bit 5-5-5 image, as the exported bitmap is: the
// pixels show the grid, the limit lines and the traces where the scales put them.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "GraphFixture.h"
#include "graph/PlotFrame.h"
#include "graph/PlotScales.h"
#include "platform/PainterDc.h"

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

} // namespace
