#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <string_view>
#include <unordered_map>

#include "platform/Dc.h"

class QPainter;

// Makes the faces the drawings ask for resolve to fonts every Linux machine with the
// project's packages has: "宋体" to AR PL UMing CN, "Verdana" to DejaVu Sans. Safe to
// call any number of times; PainterDc's constructor calls it.
void InstallFontSubstitutes();

// The device context of the screen, the exported bitmap and paper, drawing with a
// QPainter that the caller has begun on the target (a QImage of any painting format, a
// widget, a QPrinter or QPdfWriter) and keeps alive for the context's lifetime.
//
// It draws the way the classic GDI context does, because every picture of the program
// was laid out for it:
// - no anti-aliasing, for lines and text;
// - one-pixel pens light exactly the pixels the diamond rule gives, the start point
//   included and the end point left out, so a chain of LineTo paints every vertex once.
//   On raster targets the pixels are computed here, not left to QPainter's stroker;
//   on vector targets (printer, PDF) plain cosmetic lines are drawn;
// - PS_DOT is three pixels on, three off, restarting at each LineTo and running on
//   around a Rectangle's outline;
// - text is written with the top-left corner of its character cell at the given point.
//
// The painter's state is saved on construction and restored on destruction; in between
// this context owns the pen, brush, font and render hints of the painter.
class PainterDc final : public Dc {
  public:
    // The stock objects of every fresh context.
    static constexpr GdiHandle kStockPen = 1;
    static constexpr GdiHandle kStockFont = 2;
    // The default font: the face and its character cell height in logical units.
    static constexpr int kDefaultCellHeight = 16;
    static QString DefaultFace();

    explicit PainterDc(QPainter& painter);
    ~PainterDc() override;
    PainterDc(const PainterDc&) = delete;
    PainterDc& operator=(const PainterDc&) = delete;
    PainterDc(PainterDc&&) = delete;
    PainterDc& operator=(PainterDc&&) = delete;

    GdiHandle CreatePen(PenStyle style, int width, Color color) override;
    GdiHandle CreateFont(const FontSpec& wanted) override;
    GdiHandle SelectObject(GdiHandle object) override;
    void DeleteObject(GdiHandle object) override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    Point GetCurrentPosition() const override { return position_; }

    Color SetTextColor(Color color) override;
    Color SetBkColor(Color color) override;
    int SetBkMode(int mode) override;
    void TextOut(int x, int y, std::string_view text) override;
    int GetTextWidth(std::string_view text) override { return GetTextExtent(text).width(); }

    void FillSolidRect(const Rect& rect, Color color) override;
    void FillRect(const Rect& rect, Color brushColor) override;
    void Rectangle(const Rect& rect) override;

    void NewPage() override;

    // Maps logical coordinates to device coordinates by scaling the window extent onto
    // the viewport extent, both origins at 0, as the anisotropic mapping mode does: the
    // printed report is laid out in units of 1/96 inch. Pens of width 0 or 1 stay one
    // device pixel; wider pens, fonts and positions scale. Zero extents are refused.
    void SetMapping(int windowWidth, int windowHeight, int viewportWidth, int viewportHeight);
    void ResetMapping() { SetMapping(1, 1, 1, 1); }

    // The font text is written in now, sized for the device: for measuring and tests.
    QFont SelectedQFont();
    // The size of a text's character cell in logical units, in the selected font.
    QSize GetTextExtent(std::string_view text);

  private:
    struct PenObject {
        PenStyle style = PS_SOLID;
        int width = 1;
        Color color = 0;
    };
    // A font as asked for, and the QFont that realises it at the size last needed.
    struct FontObject {
        FontSpec wanted;
        int resolvedFor = 0; // the device height the QFont was made for; 0: none yet
        QFont font;
        std::optional<QFontMetrics> metrics;
    };
    struct DevicePoint {
        long long x = 0;
        long long y = 0;
    };

    static constexpr GdiHandle kFirstHandle = 16;
    GdiHandle NewHandle();

    long long MapX(long long x) const;
    long long MapY(long long y) const;
    DevicePoint Map(Point p) const { return {MapX(p.x), MapY(p.y)}; }
    QRect MapRect(const Rect& rect) const;
    int DevicePenWidth(int width) const;

    const PenObject& CurrentPen() const;
    FontObject& CurrentFont();
    void Realise(FontObject& font);

    // The part of the device that can be painted, in painter coordinates, when the
    // painter draws on a raster device with a whole-pixel translation at most: only then
    // are pixels computed here.
    std::optional<QRect> RasterArea() const;
    // Draws one line from a to b (end point left out for one-pixel pens) with the current
    // pen; `phase` is the position in the dot pattern, carried on to the next line.
    void DrawLine(DevicePoint a, DevicePoint b, long long& phase);
    void RasterLine(DevicePoint a, DevicePoint b, const QColor& color, bool dotted, long long phase,
                    const QRect& area);

    QPainter& painter_;
    bool saved_ = false;
    int windowWidth_ = 1;
    int windowHeight_ = 1;
    int viewportWidth_ = 1;
    int viewportHeight_ = 1;

    std::unordered_map<GdiHandle, PenObject> pens_;
    std::unordered_map<GdiHandle, FontObject> fonts_;
    GdiHandle nextHandle_ = kFirstHandle;
    GdiHandle pen_ = kStockPen;
    GdiHandle font_ = kStockFont;

    Point position_;
    Color textColor_ = Rgb(0, 0, 0);
    Color bkColor_ = Rgb(255, 255, 255);
    int bkMode_ = OPAQUE;
};
