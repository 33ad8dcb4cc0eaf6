#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/PainterDc.h"
#include "support/RecordingDc.h" // printing of Point
#include "support/TestSupport.h"

namespace {

// Fonts need a QGuiApplication; the offscreen platform lets the tests run without a
// display.
class GuiEnvironment final : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ravur_platform_draw_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

  private:
    std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kGui =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

constexpr Color kWhite = Rgb(255, 255, 255);
constexpr Color kBlack = Rgb(0, 0, 0);
constexpr Color kRed = Rgb(255, 0, 0);
constexpr Color kGreen = Rgb(0, 255, 0);
constexpr Color kBlue = Rgb(0, 0, 255);
constexpr Color kYellow = Rgb(255, 255, 0);
constexpr Color kGrey = Rgb(128, 128, 128);

QColor ToQ(Color c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// The pixel value a colour becomes in an image of this format (RGB555 keeps 5 bits).
QRgb Through(QImage::Format format, Color c) {
    QImage one(1, 1, format);
    one.fill(ToQ(c));
    return one.pixel(0, 0);
}

using Pixels = std::set<std::pair<int, int>>;

Pixels PixelsNotOf(const QImage& image, QRgb background) {
    Pixels out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                out.insert({x, y});
    return out;
}

std::set<QRgb> ColoursIn(const QImage& image, const QRect& area) {
    std::set<QRgb> out;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            out.insert(image.pixel(x, y));
    return out;
}

// Compares every pixel with what `expected` says it should be; reports the first few
// that differ.
void ExpectImage(const QImage& image, const std::function<Color(int x, int y)>& expected) {
    int wrong = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != Through(image.format(), expected(x, y)) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                              << image.pixel(x, y) << ", expected "
                              << Through(image.format(), expected(x, y));
    EXPECT_EQ(wrong, 0);
}

// An image with a painter and a context on it.
class Canvas final {
  public:
    Canvas(QImage::Format format, int width, int height, Color background = kWhite,
           QPoint translation = QPoint())
        : image_(width, height, format) {
        image_.fill(ToQ(background));
        painter_.begin(&image_);
        painter_.translate(translation);
        dc_.emplace(painter_);
    }
    PainterDc& dc() { return *dc_; }
    // Ends the painting and gives the picture.
    const QImage& Done() {
        dc_.reset();
        painter_.end();
        return image_;
    }

  private:
    QImage image_;
    QPainter painter_;
    std::optional<PainterDc> dc_;
};

class PainterDcOn : public ::testing::TestWithParam<QImage::Format> {};

INSTANTIATE_TEST_SUITE_P(Formats, PainterDcOn,
                         ::testing::Values(QImage::Format_RGB555, QImage::Format_RGB32),
                         [](const auto& info) {
                             return info.param == QImage::Format_RGB555 ? std::string("RGB555")
                                                                        : std::string("RGB32");
                         });

Pixels Row(int x0, int x1, int y) { // x0..x1 inclusive in row y
    Pixels out;
    for (int x = x0; x <= x1; ++x)
        out.insert({x, y});
    return out;
}

Pixels Column(int x, int y0, int y1) {
    Pixels out;
    for (int y = y0; y <= y1; ++y)
        out.insert({x, y});
    return out;
}

Pixels Diagonal(int from, int to) {
    Pixels out;
    for (int i = from; i <= to; ++i)
        out.insert({i, i});
    return out;
}

Pixels Join(std::initializer_list<Pixels> parts) {
    Pixels out;
    for (const Pixels& part : parts)
        out.insert(part.begin(), part.end());
    return out;
}

Pixels Outline(int left, int top, int right, int bottom) { // inclusive corners
    return Join({Row(left, right, top), Row(left, right, bottom), Column(left, top, bottom),
                 Column(right, top, bottom)});
}

TEST_P(PainterDcOn, LinesLightExactlyTheirPixelsAndLeaveOutTheEndPoint) {
    constexpr int kBig = 2000000000;
    const struct Case {
        const char* name;
        PenStyle style;
        int width;
        std::vector<Point> vertices; // MoveTo the first, LineTo each of the others
        Pixels expected;
    } cases[] = {
        {"right", PS_SOLID, 1, {{2, 3}, {7, 3}}, Row(2, 6, 3)},
        {"left", PS_SOLID, 1, {{7, 3}, {2, 3}}, Row(3, 7, 3)},
        {"down", PS_SOLID, 1, {{4, 1}, {4, 6}}, Column(4, 1, 5)},
        {"up", PS_SOLID, 0, {{4, 6}, {4, 1}}, Column(4, 2, 6)},
        {"diagonal", PS_SOLID, 1, {{1, 1}, {5, 5}}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"rising diagonal", PS_SOLID, 1, {{1, 5}, {5, 1}}, {{1, 5}, {2, 4}, {3, 3}, {4, 2}}},
        // Halfway cases go to the upper pixel of a column, whichever way the line runs.
        {"shallow", PS_SOLID, 1, {{0, 0}, {4, 2}}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"shallow back", PS_SOLID, 1, {{4, 2}, {0, 0}}, {{4, 2}, {3, 1}, {2, 1}, {1, 0}}},
        // ... and to the left pixel of a row.
        {"steep", PS_SOLID, 1, {{0, 0}, {1, 2}}, {{0, 0}, {0, 1}}},
        {"steep back", PS_SOLID, 1, {{1, 2}, {0, 0}}, {{1, 2}, {0, 1}}},
        {"slope 1/3",
         PS_SOLID,
         1,
         {{0, 0}, {6, 2}},
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
        {"zero length", PS_SOLID, 1, {{3, 3}, {3, 3}}, {}},
        // A chain paints each vertex once, as the start of the next line.
        {"closed chain",
         PS_SOLID,
         1,
         {{2, 2}, {10, 2}, {10, 8}, {2, 8}, {2, 2}},
         Outline(2, 2, 10, 8)},
        {"far outside", PS_SOLID, 1, {{-kBig, 5}, {kBig, 5}}, Row(0, 39, 5)},
        {"far diagonal", PS_SOLID, 1, {{-kBig, -kBig}, {kBig, kBig}}, Diagonal(0, 29)},
        // Three on, three off, from the start of each line.
        {"dotted",
         PS_DOT,
         1,
         {{0, 2}, {20, 2}},
         Join({Row(0, 2, 2), Row(6, 8, 2), Row(12, 14, 2), Row(18, 19, 2)})},
        {"dotted down", PS_DOT, 1, {{5, 0}, {5, 10}}, Join({Column(5, 0, 2), Column(5, 6, 8)})},
        {"dotted chain", PS_DOT, 1, {{0, 4}, {4, 4}, {10, 4}}, Join({Row(0, 2, 4), Row(4, 6, 4)})},
        // A wide pen has round ends; an even width lies over the row above the line, an odd
        // one evenly about it.
        {"width 2", PS_SOLID, 2, {{3, 5}, {9, 5}}, Join({Row(2, 9, 4), Row(2, 9, 5)})},
        {"width 3",
         PS_SOLID,
         3,
         {{3, 10}, {9, 10}},
         Join({Row(2, 10, 9), Row(2, 10, 10), Row(2, 10, 11)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(GetParam(), 40, 30);
        PainterDc& dc = canvas.dc();
        const GdiHandle pen = dc.CreatePen(c.style, c.width, kBlue);
        const GdiHandle old = dc.SelectObject(pen);
        dc.MoveTo(c.vertices[0].x, c.vertices[0].y);
        for (std::size_t i = 1; i < c.vertices.size(); ++i)
            dc.LineTo(c.vertices[i].x, c.vertices[i].y);
        EXPECT_EQ(dc.GetCurrentPosition(), c.vertices.back());
        dc.SelectObject(old);
        dc.DeleteObject(pen);
        const QImage& image = canvas.Done();
        EXPECT_EQ(PixelsNotOf(image, Through(GetParam(), kWhite)), c.expected);
        EXPECT_EQ(ColoursIn(image, image.rect()),
                  (std::set<QRgb>{Through(GetParam(), kWhite), c.expected.empty()
                                                                   ? Through(GetParam(), kWhite)
                                                                   : Through(GetParam(), kBlue)}));
    }
}

TEST_P(PainterDcOn, FillsAndRectangleCoverTheirPixels) {
    Canvas canvas(GetParam(), 30, 12, kGrey);
    PainterDc& dc = canvas.dc();
    dc.FillSolidRect(Rect{2, 3, 6, 5}, kRed);
    dc.FillRect(Rect{10, 1, 12, 4}, kGreen);
    dc.FillSolidRect(Rect{8, 8, 5, 9}, kRed); // turned inside out: nothing
    const GdiHandle pen = dc.CreatePen(PS_SOLID, 1, kBlue);
    const GdiHandle old = dc.SelectObject(pen);
    dc.Rectangle(Rect{14, 2, 20, 7});
    dc.SelectObject(old);
    dc.Rectangle(Rect{22, 9, 24, 11}); // two by two: outline only, in the stock pen
    dc.DeleteObject(pen);
    ExpectImage(canvas.Done(), [](int x, int y) {
        if (x >= 2 && x < 6 && y >= 3 && y < 5)
            return kRed;
        if (x >= 10 && x < 12 && y >= 1 && y < 4)
            return kGreen;
        if (x >= 14 && x <= 19 && y >= 2 && y <= 6)
            return x == 14 || x == 19 || y == 2 || y == 6 ? kBlue : kWhite;
        if (x >= 22 && x <= 23 && y >= 9 && y <= 10)
            return kBlack;
        return kGrey;
    });
}

TEST_P(PainterDcOn, TextInkLiesInItsCellInTheTextColour) {
    const struct Case {
        std::optional<FontSpec> font; // none: the stock font
        int cell;
    } cases[] = {
        {std::nullopt, PainterDc::kDefaultCellHeight},
        {FontSpec{"Verdana", 23, FW_NORMAL, FF_SWISS}, 23},
        {FontSpec{"宋体", 12}, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font ? c.font->face : "stock");
        Canvas canvas(GetParam(), 160, 50);
        PainterDc& dc = canvas.dc();
        if (c.font)
            dc.SelectObject(dc.CreateFont(*c.font));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(kRed);
        const QSize cell = dc.GetTextExtent("Ag测量");
        dc.TextOut(10, 7, "Ag测量");
        const QImage& image = canvas.Done();
        const Pixels ink = PixelsNotOf(image, Through(GetParam(), kWhite));

        EXPECT_LE(cell.height(), c.cell);
        EXPECT_GE(cell.height(), c.cell - 1);
        ASSERT_FALSE(ink.empty());
        int left = 1000, right = -1, top = 1000, bottom = -1;
        for (const auto& [x, y] : ink) {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        // Inside the cell whose top-left corner is (10, 7), and filling most of its height.
        EXPECT_GE(left, 10);
        EXPECT_LE(left, 12);
        EXPECT_LT(right, 10 + cell.width());
        EXPECT_GE(top, 7);
        EXPECT_LE(top, 7 + 3);
        EXPECT_LT(bottom, 7 + cell.height());
        EXPECT_GE(bottom, 7 + cell.height() - 4);
        // No anti-aliasing: every ink pixel is the text colour.
        EXPECT_EQ(ColoursIn(image, image.rect()),
                  (std::set<QRgb>{Through(GetParam(), kWhite), Through(GetParam(), kRed)}));
    }
}

TEST_P(PainterDcOn, OpaqueTextFillsItsCellAndTransparentTextDoesNot) {
    const struct Case {
        int mode;
        Color cellBackground;
    } cases[] = {{OPAQUE, kYellow}, {TRANSPARENT, kGreen}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode == OPAQUE ? "opaque" : "transparent");
        Canvas canvas(GetParam(), 80, 30, kGreen);
        PainterDc& dc = canvas.dc();
        EXPECT_EQ(dc.SetBkMode(c.mode), OPAQUE); // the fresh context draws opaque
        EXPECT_EQ(dc.SetBkColor(kYellow), kWhite);
        dc.SetTextColor(kBlue);
        const QSize size = dc.GetTextExtent("Hg");
        dc.TextOut(5, 4, "Hg");
        const QImage& image = canvas.Done();
        const QRect cell(5, 4, size.width(), size.height());
        EXPECT_EQ(ColoursIn(image, cell), (std::set<QRgb>{Through(GetParam(), c.cellBackground),
                                                          Through(GetParam(), kBlue)}));
        QImage outside = image.copy();
        QPainter(&outside).fillRect(cell, ToQ(kGreen));
        EXPECT_EQ(ColoursIn(outside, outside.rect()), std::set<QRgb>{Through(GetParam(), kGreen)});
    }
}

TEST(PainterDcObjects, SelectReturnsThePreviousObjectAndDrawingUsesTheSelectedOne) {
    Canvas canvas(QImage::Format_RGB32, 20, 10);
    PainterDc& dc = canvas.dc();
    const GdiHandle red = dc.CreatePen(PS_SOLID, 1, kRed);
    const GdiHandle blue = dc.CreatePen(PS_SOLID, 1, kBlue);
    const GdiHandle font = dc.CreateFont(FontSpec{"Verdana", 23, FW_NORMAL, FF_SWISS});
    EXPECT_EQ(dc.SelectObject(red), PainterDc::kStockPen);
    EXPECT_EQ(dc.SelectObject(blue), red);
    EXPECT_EQ(dc.SelectObject(font), PainterDc::kStockFont);
    dc.DeleteObject(blue); // selected: refused, it stays usable
    dc.MoveTo(0, 1);
    dc.LineTo(5, 1);
    EXPECT_EQ(dc.SelectObject(red), blue);
    dc.LineTo(10, 1);
    EXPECT_EQ(dc.SelectObject(PainterDc::kStockPen), red);
    dc.LineTo(15, 1);
    EXPECT_EQ(dc.SelectObject(PainterDc::kStockFont), font);
    dc.DeleteObject(red);
    dc.DeleteObject(blue);
    dc.DeleteObject(font);
    // Deleted, unknown and stock handles never change the selection.
    EXPECT_EQ(dc.SelectObject(red), 0u);
    EXPECT_EQ(dc.SelectObject(0), 0u);
    EXPECT_EQ(dc.SelectObject(987654), 0u);
    dc.DeleteObject(0);
    dc.DeleteObject(987654);
    dc.DeleteObject(PainterDc::kStockPen);
    dc.DeleteObject(PainterDc::kStockFont);
    dc.LineTo(19, 1);
    EXPECT_EQ(QFontInfo(dc.SelectedQFont()).family(), PainterDc::DefaultFace());
    ExpectImage(canvas.Done(), [](int x, int y) {
        if (y != 1 || x == 19)
            return kWhite;
        return x < 5 ? kBlue : x < 10 ? kRed : kBlack;
    });
}

TEST(PainterDcFonts, FacesAreSubstitutedAndSizedByTheirCell) {
    const struct Case {
        FontSpec asked;
        QString family;
        int cell;      // expected ascent + descent, or 0 when the em size is given
        int pixelSize; // expected em size, or 0 when the cell is given
    } cases[] = {
        {FontSpec{"Verdana", 23, FW_NORMAL, FF_SWISS}, QStringLiteral("DejaVu Sans"), 23, 0},
        {FontSpec{"Verdana", 13, FW_NORMAL, FF_SWISS}, QStringLiteral("DejaVu Sans"), 13, 0},
        {FontSpec{"宋体", 12}, QStringLiteral("AR PL UMing CN"), 12, 0},
        {FontSpec{"宋体", 16}, QStringLiteral("AR PL UMing CN"), 16, 0},
        {FontSpec{"", 0}, PainterDc::DefaultFace(), PainterDc::kDefaultCellHeight, 0},
        {FontSpec{"Verdana", -20}, QStringLiteral("DejaVu Sans"), 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked.face + " " + std::to_string(c.asked.height));
        Canvas canvas(QImage::Format_RGB32, 10, 10);
        PainterDc& dc = canvas.dc();
        const GdiHandle font = dc.CreateFont(c.asked);
        dc.SelectObject(font);
        const QFont qfont = dc.SelectedQFont();
        EXPECT_EQ(QFontInfo(qfont).family(), c.family);
        if (c.cell) {
            // The largest size whose cell fits: metrics come in whole pixels, so a cell
            // can come out one short.
            const int height = QFontMetrics(qfont).height();
            EXPECT_LE(height, c.cell);
            EXPECT_GE(height, c.cell - 1);
            QFont bigger = qfont;
            bigger.setPixelSize(qfont.pixelSize() + 1);
            EXPECT_GT(QFontMetrics(bigger).height(), c.cell);
        } else {
            EXPECT_EQ(qfont.pixelSize(), c.pixelSize);
        }
        dc.SelectObject(PainterDc::kStockFont);
        dc.DeleteObject(font);
    }
    Canvas canvas(QImage::Format_RGB32, 10, 10);
    EXPECT_EQ(QFontInfo(canvas.dc().SelectedQFont()).family(), PainterDc::DefaultFace());
    const GdiHandle bold = canvas.dc().CreateFont(FontSpec{"Verdana", 13, FW_BOLD});
    canvas.dc().SelectObject(bold);
    EXPECT_TRUE(QFontInfo(canvas.dc().SelectedQFont()).bold());
}

TEST(PainterDcMapping, ScalesPositionsFillsAndFontsButNotThinPens) {
    // A painter already moved by the caller still draws whole pixels.
    Canvas canvas(QImage::Format_RGB32, 100, 60, kWhite, QPoint(3, 2));
    PainterDc& dc = canvas.dc();
    dc.SetMapping(100, 100, 200, 200);
    dc.MoveTo(5, 5);
    dc.LineTo(15, 5);
    dc.FillSolidRect(Rect{20, 10, 25, 12}, kRed);
    const GdiHandle wide = dc.CreatePen(PS_SOLID, 2, kBlue);
    dc.SelectObject(wide);
    dc.MoveTo(5, 20);
    dc.LineTo(15, 20);
    const int cell = QFontMetrics(dc.SelectedQFont()).height();
    EXPECT_LE(cell, 2 * PainterDc::kDefaultCellHeight);
    EXPECT_GE(cell, 2 * PainterDc::kDefaultCellHeight - 1);
    const QSize extent = dc.GetTextExtent("x");
    EXPECT_NEAR(extent.height(), PainterDc::kDefaultCellHeight, 1);
    const QImage& image = canvas.Done();
    EXPECT_EQ(PixelsNotOf(image.copy(0, 0, 100, 20), Through(image.format(), kWhite)),
              Row(13, 32, 12));
    EXPECT_EQ(ColoursIn(image, QRect(43, 22, 10, 4)),
              std::set<QRgb>{Through(image.format(), kRed)});
    EXPECT_EQ(image.pixel(42, 22), Through(image.format(), kWhite));
    EXPECT_EQ(image.pixel(53, 26), Through(image.format(), kWhite));
    // Width 2 becomes 4 device pixels.
    EXPECT_EQ(ColoursIn(image, QRect(20, 40, 10, 4)),
              std::set<QRgb>{Through(image.format(), kBlue)});
    EXPECT_EQ(image.pixel(25, 39), Through(image.format(), kWhite));
    EXPECT_EQ(image.pixel(25, 44), Through(image.format(), kWhite));
}

int PageCount(const std::string& pdf) {
    int pages = 0;
    const std::string key = "/Type /Page";
    for (std::size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1))
        if (pdf.compare(at, key.size() + 1, key + "s") != 0)
            ++pages;
    return pages;
}

TEST(PainterDcPages, NewPageStartsASheetOnPagedDevicesOnly) {
    TempDir dir;
    const std::string path = dir.File("report.pdf");
    {
        QPdfWriter writer(QString::fromStdString(path));
        QPainter painter(&writer);
        PainterDc dc(painter);
        dc.SetMapping(800, 560, 800 * writer.logicalDpiX() / 96, 560 * writer.logicalDpiY() / 96);
        dc.TextOut(285, 20, "EMI TEST REPORT");
        dc.NewPage();
        const GdiHandle dots = dc.CreatePen(PS_DOT, 1, Rgb(0, 0, 255));
        dc.SelectObject(dots);
        dc.MoveTo(50, 62);
        dc.LineTo(650, 62);
        dc.Rectangle(Rect{10, 10, 100, 100});
    }
    EXPECT_EQ(PageCount(ReadFileBytes(path)), 2);

    Canvas canvas(QImage::Format_RGB32, 4, 4);
    canvas.dc().NewPage();
    canvas.dc().FillSolidRect(Rect{0, 0, 4, 4}, kRed);
    EXPECT_EQ(canvas.Done().pixel(3, 3), Through(QImage::Format_RGB32, kRed));
}

} // namespace
