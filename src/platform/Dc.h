#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Geometry.h"

// A device context in the manner of the classic GDI one, which every picture of the
// program draws through: the screen, paper and the exported bitmap use the same
// drawing code on different implementations (PainterDc draws with QPainter; tests
// record the calls).
//
// Objects (pens, fonts) are created by the context and referred to by handle. A
// drawing creates its objects, selects them (getting the previous one back), draws,
// selects the previous ones back and deletes its own. Handle 0 is "none"; a fresh
// context has its stock objects selected: a solid black pen of one pixel, the default
// font, black text, opaque background.

using Color = std::uint32_t; // 0x00BBGGRR, as the classic colour reference

constexpr Color Rgb(int r, int g, int b) {
    return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Color c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GreenOf(Color c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int BlueOf(Color c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

enum PenStyle : int {
    PS_SOLID = 0,
    PS_DOT = 2,
};

enum BkMode : int {
    TRANSPARENT = 1,
    OPAQUE = 2,
};

// Font weights and families as the classic font description gives them.
inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;
inline constexpr int FF_DONTCARE = 0x00;
inline constexpr int FF_SWISS = 0x20;

struct FontSpec {
    std::string face; // UTF-8, e.g. "Verdana" or "宋体"
    // Height in logical units. Positive: the character cell height (ascent plus
    // descent); negative: the em height; 0: a default size.
    int height = 0;
    int weight = FW_NORMAL;
    int family = FF_DONTCARE;
};

using GdiHandle = std::uint32_t;

class Dc {
  public:
    virtual ~Dc() = default;

    virtual GdiHandle CreatePen(PenStyle style, int width, Color color) = 0;
    virtual GdiHandle CreateFont(const FontSpec& font) = 0;
    // Selects a pen or font created by this context; returns the one it replaces.
    virtual GdiHandle SelectObject(GdiHandle object) = 0;
    // Deletes an object that is not selected.
    virtual void DeleteObject(GdiHandle object) = 0;

    // Lines run from the current position to the point, which becomes the current
    // position; the end point itself is not painted.
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual Point GetCurrentPosition() const = 0;

    virtual Color SetTextColor(Color color) = 0;
    virtual Color SetBkColor(Color color) = 0;
    virtual int SetBkMode(int mode) = 0;
    // Writes UTF-8 text with its cell's top-left corner at (x, y).
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // How far `text` reaches to the right in the current font, in logical units. A
    // context that cannot measure guesses from the characters: half a cell of 16 for
    // a narrow one, a whole cell for a wide (CJK) one.
    virtual int GetTextWidth(std::string_view text) { return GuessTextWidth(text); }

    // The guess of a context that cannot measure.
    static int GuessTextWidth(std::string_view text) {
        int width = 0;
        for (unsigned char c : text) {
            if (c < 0x80)
                width += 8;
            else if (c >= 0xC0) // the first byte of a wider character
                width += c >= 0xE0 ? 16 : 8;
        }
        return width;
    }

    // Fills with a colour, without touching the selected objects.
    virtual void FillSolidRect(const Rect& rect, Color color) = 0;
    virtual void FillRect(const Rect& rect, Color brushColor) = 0;
    // Outline with the current pen, inside filled with the white stock brush.
    virtual void Rectangle(const Rect& rect) = 0;

    // Ends the current printed sheet and starts the next one; nothing on other devices.
    virtual void NewPage() {}
};

// Selects an object for the length of a scope and selects the previous one back at
// its end.
class ScopedSelect final {
  public:
    ScopedSelect(Dc& dc, GdiHandle object) : dc_(dc), previous_(dc.SelectObject(object)) {}
    ~ScopedSelect() { dc_.SelectObject(previous_); }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

  private:
    Dc& dc_;
    GdiHandle previous_;
};
