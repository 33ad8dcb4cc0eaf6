#include "platform/PainterDc.h"

#include <QFontInfo>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace {

// Device coordinates are kept within the range the classic context accepts (27 bits):
// no device is that large, and it keeps the line arithmetic below far from overflow.
constexpr long long kCoordinateLimit = 1LL << 27;

// The dot pattern of PS_DOT: three pixels on, three off.
constexpr long long kDotOn = 3;
constexpr long long kDotPeriod = 6;

// The largest pixel size a font is given; beyond it QFont refuses sizes anyway.
constexpr int kMaxPixelSize = 32767;

long long Clamp(long long v) {
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// a / b rounded to the nearest integer, halves away from minus infinity; b != 0.
long long RoundDiv(long long a, long long b) {
    if (b < 0) {
        a = -a;
        b = -b;
    }
    const long long n = 2 * a + b;
    const long long d = 2 * b;
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

QColor ToQColor(Color c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont::StyleHint StyleHintOf(int family) {
    switch (family & 0xF0) {
    case 0x10: // FF_ROMAN
        return QFont::Serif;
    case FF_SWISS:
        return QFont::SansSerif;
    case 0x30: // FF_MODERN
        return QFont::TypeWriter;
    case 0x40: // FF_SCRIPT
        return QFont::Cursive;
    case 0x50: // FF_DECORATIVE
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

// The QFont for a face at no particular size. The substitutes come first, so that a
// machine that happens to have "Verdana" installed still draws what every other one does.
QFont BaseFont(const FontSpec& wanted) {
    const QString face = wanted.face.empty() ? PainterDc::DefaultFace() : FromUtf8(wanted.face);
    QStringList families = QFont::substitutes(face);
    families.append(face);
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(StyleHintOf(wanted.family));
    const int weight = wanted.weight <= 0 ? FW_NORMAL : std::clamp(wanted.weight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setStyleStrategy(QFont::NoAntialias);
    font.setKerning(false);
    return font;
}

// The largest pixel size at which the font's cell (ascent plus descent) fits in `cell`
// device pixels: the classic context sizes a font by its cell, QFont by its em.
int PixelSizeForCell(QFont font, int cell, QPaintDevice* device) {
    const auto cellAt = [&](int pixelSize) {
        font.setPixelSize(pixelSize);
        return QFontMetrics(font, device).height();
    };
    constexpr int kProbe = 200;
    const int probeCell = std::max(1, cellAt(kProbe));
    int size = static_cast<int>(std::clamp<long long>(
        (static_cast<long long>(cell) * kProbe + probeCell / 2) / probeCell, 1, kMaxPixelSize));
    // Metrics are rounded per size, so the estimate can be off by a pixel or two.
    for (int i = 0; i < 64 && size > 1 && cellAt(size) > cell; ++i)
        --size;
    for (int i = 0; i < 64 && size < kMaxPixelSize && cellAt(size + 1) <= cell; ++i)
        ++size;
    return size;
}

} // namespace

void InstallFontSubstitutes() {
    static std::once_flag once;
    std::call_once(once, [] {
        const struct {
            const char* face;
            const char* substitute;
        } table[] = {
            {"宋体", "AR PL UMing CN"},
            {"SimSun", "AR PL UMing CN"},
            {"Verdana", "DejaVu Sans"},
        };
        for (const auto& entry : table) {
            const QString face = QString::fromUtf8(entry.face);
            const QString substitute = QString::fromUtf8(entry.substitute);
            if (!QFont::substitutes(face).contains(substitute))
                QFont::insertSubstitution(face, substitute);
        }
    });
}

QString PainterDc::DefaultFace() {
    return QStringLiteral("WenQuanYi Micro Hei");
}

PainterDc::PainterDc(QPainter& painter) : painter_(painter) {
    InstallFontSubstitutes();
    pens_[kStockPen] = PenObject{PS_SOLID, 1, Rgb(0, 0, 0)};
    fonts_[kStockFont].wanted = FontSpec{std::string(), kDefaultCellHeight, FW_NORMAL, FF_DONTCARE};
    if (painter_.isActive()) {
        painter_.save();
        saved_ = true;
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setRenderHint(QPainter::TextAntialiasing, false);
        painter_.setBrush(Qt::NoBrush);
    }
}

PainterDc::~PainterDc() {
    if (saved_ && painter_.isActive())
        painter_.restore();
}

// Objects ------------------------------------------------------------------------------

GdiHandle PainterDc::NewHandle() {
    // Handles are not reused, so a stale handle never finds somebody else's object.
    if (nextHandle_ < kFirstHandle)
        nextHandle_ = kFirstHandle;
    return nextHandle_++;
}

GdiHandle PainterDc::CreatePen(PenStyle style, int width, Color color) {
    const GdiHandle handle = NewHandle();
    pens_[handle] = PenObject{style, width, color};
    return handle;
}

GdiHandle PainterDc::CreateFont(const FontSpec& wanted) {
    const GdiHandle handle = NewHandle();
    fonts_[handle].wanted = wanted;
    return handle;
}

GdiHandle PainterDc::SelectObject(GdiHandle object) {
    if (pens_.count(object)) {
        const GdiHandle previous = pen_;
        pen_ = object;
        return previous;
    }
    if (fonts_.count(object)) {
        const GdiHandle previous = font_;
        font_ = object;
        return previous;
    }
    return 0;
}

void PainterDc::DeleteObject(GdiHandle object) {
    // Stock objects are never deleted, and neither is an object still selected: the
    // classic context refuses both and the object stays usable.
    if (object == kStockPen || object == kStockFont || object == pen_ || object == font_)
        return;
    if (pens_.erase(object) == 0)
        fonts_.erase(object);
}

const PainterDc::PenObject& PainterDc::CurrentPen() const {
    return pens_.at(pen_);
}

PainterDc::FontObject& PainterDc::CurrentFont() {
    FontObject& font = fonts_.at(font_);
    Realise(font);
    return font;
}

void PainterDc::Realise(FontObject& font) {
    // Positive heights are cell heights, negative ones em heights (kept negative in the
    // cache key so the two never share a QFont); 0 asks for the default size.
    const int logical = font.wanted.height == 0 ? kDefaultCellHeight : font.wanted.height;
    const long long scaled =
        RoundDiv(static_cast<long long>(std::abs(logical)) * std::abs(viewportHeight_),
                 std::abs(windowHeight_));
    const int height = static_cast<int>(std::clamp<long long>(scaled, 1, kMaxPixelSize));
    const int key = logical > 0 ? height : -height;
    if (font.metrics && font.resolvedFor == key)
        return;
    QFont qfont = BaseFont(font.wanted);
    qfont.setPixelSize(key > 0 ? PixelSizeForCell(qfont, height, painter_.device()) : height);
    font.font = qfont;
    font.metrics.emplace(qfont, painter_.device());
    font.resolvedFor = key;
}

QFont PainterDc::SelectedQFont() {
    return CurrentFont().font;
}

QSize PainterDc::GetTextExtent(std::string_view text) {
    const FontObject& font = CurrentFont();
    const long long width = font.metrics->horizontalAdvance(FromUtf8(text));
    const long long height = font.metrics->height();
    return QSize(
        static_cast<int>(RoundDiv(width * std::abs(windowWidth_), std::abs(viewportWidth_))),
        static_cast<int>(RoundDiv(height * std::abs(windowHeight_), std::abs(viewportHeight_))));
}

// Mapping ------------------------------------------------------------------------------

void PainterDc::SetMapping(int windowWidth, int windowHeight, int viewportWidth,
                           int viewportHeight) {
    if (windowWidth == 0 || windowHeight == 0 || viewportWidth == 0 || viewportHeight == 0)
        return;
    windowWidth_ = windowWidth;
    windowHeight_ = windowHeight;
    viewportWidth_ = viewportWidth;
    viewportHeight_ = viewportHeight;
}

long long PainterDc::MapX(long long x) const {
    return Clamp(RoundDiv(x * viewportWidth_, windowWidth_));
}

long long PainterDc::MapY(long long y) const {
    return Clamp(RoundDiv(y * viewportHeight_, windowHeight_));
}

QRect PainterDc::MapRect(const Rect& rect) const {
    // Only the corners are mapped, so rectangles that touch in logical units touch on the
    // device too. A rectangle turned inside out fills nothing.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return QRect();
    const long long x1 = MapX(rect.left);
    const long long x2 = MapX(rect.right);
    const long long y1 = MapY(rect.top);
    const long long y2 = MapY(rect.bottom);
    const long long left = std::min(x1, x2);
    const long long right = std::max(x1, x2);
    const long long top = std::min(y1, y2);
    const long long bottom = std::max(y1, y2);
    if (right == left || bottom == top)
        return QRect();
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

int PainterDc::DevicePenWidth(int width) const {
    if (width <= 1)
        return 1;
    const long long scaled =
        RoundDiv(static_cast<long long>(width) * std::abs(viewportWidth_), std::abs(windowWidth_));
    return static_cast<int>(std::clamp<long long>(scaled, 1, kCoordinateLimit));
}

// Lines --------------------------------------------------------------------------------

std::optional<QRect> PainterDc::RasterArea() const {
    const QPaintEngine* engine = painter_.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return std::nullopt;
    // From logical coordinates to those of the device painted on: on a widget that is
    // the widget itself, whatever the offset of its window's backing store, which the
    // device transform would add.
    const QTransform t = painter_.combinedTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) ||
        t.dy() != std::floor(t.dy()))
        return std::nullopt;
    const QPaintDevice* device = painter_.device();
    QRect area(-static_cast<int>(t.dx()), -static_cast<int>(t.dy()), device->width(),
               device->height());
    if (painter_.hasClipping())
        area &= painter_.clipBoundingRect().toAlignedRect();
    return area;
}

void PainterDc::MoveTo(int x, int y) {
    position_ = Point{x, y};
}

void PainterDc::LineTo(int x, int y) {
    const Point from = position_;
    position_ = Point{x, y};
    if (!painter_.isActive())
        return;
    long long phase = 0; // each line starts its dot pattern afresh
    DrawLine(Map(from), Map(position_), phase);
}

void PainterDc::DrawLine(DevicePoint a, DevicePoint b, long long& phase) {
    const PenObject& pen = CurrentPen();
    const QColor color = ToQColor(pen.color);
    const int width = DevicePenWidth(pen.width);
    const long long length = std::max(std::llabs(b.x - a.x), std::llabs(b.y - a.y));
    if (length == 0)
        return;
    const bool dotted = pen.style == PS_DOT;
    if (width == 1) {
        if (const std::optional<QRect> area = RasterArea()) {
            RasterLine(a, b, color, dotted, phase, *area);
            phase += length;
            return;
        }
        QPen qpen(color, 0);
        qpen.setCosmetic(true);
        qpen.setCapStyle(Qt::FlatCap);
        if (dotted) {
            // Dots of the same physical size as on a 96-dpi screen.
            const qreal unit = std::max<qreal>(1.0, painter_.device()->logicalDpiX() / 96.0);
            qpen.setDashPattern({kDotOn * unit, (kDotPeriod - kDotOn) * unit});
            qpen.setDashOffset(static_cast<qreal>(phase % kDotPeriod) * unit);
        }
        painter_.setPen(qpen);
        painter_.drawLine(QPointF(a.x + 0.5, a.y + 0.5), QPointF(b.x + 0.5, b.y + 0.5));
        phase += length;
        return;
    }
    // Wide pens are geometric: solid, with round ends, centred on the line. An even width
    // lies half above and half below the pixel row, as the classic context draws it.
    const qreal offset = width % 2 ? 0.5 : 0.0;
    painter_.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_.drawLine(QPointF(a.x + offset, a.y + offset), QPointF(b.x + offset, b.y + offset));
    phase += length;
}

// The pixels of a one-pixel line by the diamond rule: one pixel for each step along the
// major axis, the minor coordinate rounded to the nearest pixel, halfway cases going to
// the upper pixel (x-major) or the left one (y-major) whatever the direction of drawing.
// The start pixel is lit, the end pixel is not. Runs of pixels in one row or column are
// filled as rectangles, and only the steps that fall inside `area` are visited, so a line
// from far outside costs no more than the part that shows.
void PainterDc::RasterLine(DevicePoint a, DevicePoint b, const QColor& color, bool dotted,
                           long long phase, const QRect& area) {
    const long long dx = b.x - a.x;
    const long long dy = b.y - a.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long n = xMajor ? std::llabs(dx) : std::llabs(dy);
    const long long minorSpan = xMajor ? std::llabs(dy) : std::llabs(dx);
    const long long majorStart = xMajor ? a.x : a.y;
    const long long minorStart = xMajor ? a.y : a.x;
    const long long majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const long long minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const long long majorLow = xMajor ? area.left() : area.top();
    const long long majorHigh = xMajor ? area.right() : area.bottom();
    const long long minorLow = xMajor ? area.top() : area.left();
    const long long minorHigh = xMajor ? area.bottom() : area.right();
    if (area.isEmpty())
        return;

    // Steps i in [first, last] whose major coordinate lies in the area.
    long long first = 0;
    long long last = n - 1;
    if (majorStep > 0) {
        first = std::max(first, majorLow - majorStart);
        last = std::min(last, majorHigh - majorStart);
    } else {
        first = std::max(first, majorStart - majorHigh);
        last = std::min(last, majorStart - majorLow);
    }
    if (first > last)
        return;

    // Minor offset of step i: floor((2·i·minorSpan + n − bias) / 2n), that is i·minorSpan/n
    // rounded, halves down when the minor coordinate grows and up when it shrinks (both
    // towards the smaller coordinate). Kept as quotient and remainder and advanced per step.
    const long long bias = minorStep > 0 ? 1 : 0;
    const long long twoN = 2 * n;
    const long long numerator = 2 * first * minorSpan + n - bias;
    long long offset = numerator / twoN;
    long long remainder = numerator % twoN;

    bool runOpen = false;
    long long runMinor = 0;
    long long runFrom = 0;
    long long runTo = 0;
    const auto flush = [&] {
        if (!runOpen)
            return;
        runOpen = false;
        const int low = static_cast<int>(std::min(runFrom, runTo));
        const int count = static_cast<int>(std::llabs(runTo - runFrom) + 1);
        const int minor = static_cast<int>(runMinor);
        painter_.fillRect(xMajor ? QRect(low, minor, count, 1) : QRect(minor, low, 1, count),
                          color);
    };
    for (long long i = first; i <= last; ++i) {
        const long long major = majorStart + majorStep * i;
        const long long minor = minorStart + minorStep * offset;
        const bool on = !dotted || (phase + i) % kDotPeriod < kDotOn;
        const bool visible = on && minor >= minorLow && minor <= minorHigh;
        if (runOpen && (!visible || minor != runMinor))
            flush();
        if (visible) {
            if (!runOpen) {
                runOpen = true;
                runMinor = minor;
                runFrom = major;
            }
            runTo = major;
        }
        remainder += 2 * minorSpan;
        if (remainder >= twoN) {
            remainder -= twoN;
            ++offset;
        }
    }
    flush();
}

// Text ---------------------------------------------------------------------------------

Color PainterDc::SetTextColor(Color color) {
    return std::exchange(textColor_, color);
}

Color PainterDc::SetBkColor(Color color) {
    return std::exchange(bkColor_, color);
}

int PainterDc::SetBkMode(int mode) {
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return std::exchange(bkMode_, mode);
}

void PainterDc::TextOut(int x, int y, std::string_view text) {
    if (text.empty() || !painter_.isActive())
        return;
    const QString string = FromUtf8(text);
    const FontObject& font = CurrentFont();
    const int left = static_cast<int>(MapX(x));
    const int top = static_cast<int>(MapY(y));
    if (bkMode_ == OPAQUE) {
        const int width = font.metrics->horizontalAdvance(string);
        if (width > 0)
            painter_.fillRect(QRect(left, top, width, font.metrics->height()), ToQColor(bkColor_));
    }
    painter_.setFont(font.font);
    painter_.setPen(ToQColor(textColor_));
    painter_.drawText(QPoint(left, top + font.metrics->ascent()), string);
}

// Fills --------------------------------------------------------------------------------

void PainterDc::FillSolidRect(const Rect& rect, Color color) {
    const QRect area = MapRect(rect);
    if (!area.isEmpty() && painter_.isActive())
        painter_.fillRect(area, ToQColor(color));
}

void PainterDc::FillRect(const Rect& rect, Color brushColor) {
    FillSolidRect(rect, brushColor);
}

void PainterDc::Rectangle(const Rect& given) {
    if (!painter_.isActive())
        return;
    Rect rect = given;
    if (rect.right < rect.left)
        std::swap(rect.left, rect.right);
    if (rect.bottom < rect.top)
        std::swap(rect.top, rect.bottom);
    const long long left = MapX(rect.left);
    const long long top = MapY(rect.top);
    const long long right = MapX(rect.right) - 1; // the outline's last column and row
    const long long bottom = MapY(rect.bottom) - 1;
    if (right < left || bottom < top)
        return;
    const PenObject& pen = CurrentPen();
    const int width = DevicePenWidth(pen.width);

    if (right - left >= 2 && bottom - top >= 2)
        painter_.fillRect(QRect(static_cast<int>(left + 1), static_cast<int>(top + 1),
                                static_cast<int>(right - left - 1),
                                static_cast<int>(bottom - top - 1)),
                          Qt::white);
    if (width == 1 && RasterArea()) {
        // Clockwise from the top-left corner; each side leaves out its end, which the next
        // side starts with, so every outline pixel is lit once and the dots run on.
        const DevicePoint corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        long long phase = 0;
        if (right == left || bottom == top) {
            DrawLine(corners[0], corners[2], phase);
            const QColor color = ToQColor(pen.color);
            painter_.fillRect(QRect(static_cast<int>(right), static_cast<int>(bottom), 1, 1),
                              color);
            return;
        }
        for (int i = 0; i < 4; ++i)
            DrawLine(corners[i], corners[(i + 1) % 4], phase);
        return;
    }
    QPen qpen(ToQColor(pen.color), width == 1 ? 0 : width);
    qpen.setCosmetic(width == 1);
    qpen.setJoinStyle(Qt::MiterJoin);
    if (width == 1 && pen.style == PS_DOT) {
        const qreal unit = std::max<qreal>(1.0, painter_.device()->logicalDpiX() / 96.0);
        qpen.setDashPattern({kDotOn * unit, (kDotPeriod - kDotOn) * unit});
    }
    const qreal offset = width % 2 ? 0.5 : 0.0;
    painter_.setPen(qpen);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRectF(left + offset, top + offset, static_cast<qreal>(right - left),
                             static_cast<qreal>(bottom - top)));
}

void PainterDc::NewPage() {
    if (auto* paged = dynamic_cast<QPagedPaintDevice*>(painter_.device()))
        paged->newPage();
}
