#include "app/ToolbarIcons.h"

#include <array>
#include <QColor>
#include <QPainter>
#include <string_view>

namespace {

// Each picture is a pixel map, one string a row, one letter a pixel, in the colours of
// the classic sixteen-colour toolbar palette. A map keeps the pixels exact at 16 × 15,
// where any scaled drawing would blur.
using PixelMap = std::array<std::string_view, kToolbarPictureHeight>;

QColor PaletteColor(char c) {
    switch (c) {
    case 'k':
        return QColor(0, 0, 0);
    case 'g':
        return QColor(128, 128, 128);
    case 's':
        return QColor(192, 192, 192);
    case 'w':
        return QColor(255, 255, 255);
    case 'n':
        return QColor(0, 0, 128);
    case 'b':
        return QColor(0, 0, 255);
    case 'y':
        return QColor(255, 255, 0);
    case 'o':
        return QColor(128, 128, 0);
    case 'r':
        return QColor(255, 0, 0);
    case 'm':
        return QColor(128, 0, 0);
    case 't':
        return QColor(0, 128, 128);
    case 'c':
        return QColor(0, 255, 255);
    case 'e':
        return QColor(0, 128, 0);
    default:
        return QColor(Qt::transparent);
    }
}

// clang-format off
constexpr PixelMap kNewDocument = {
    "...kkkkkkk......",
    "...kwwwwwkk.....",
    "...kwwwwwkwk....",
    "...kwwwwwkwwk...",
    "...kwwwwwkkkkk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kwwwwwwwwwk..",
    "...kkkkkkkkkkk..",
};

constexpr PixelMap kOpen = {
    "................",
    "..........kkk...",
    ".........k...k.k",
    "..............kk",
    ".kkk.........kkk",
    "kwyyk...........",
    "kwyyykkkkkkk....",
    "kwyyyyyyyyyk....",
    "kwyyykkkkkkkkkkk",
    "kwyykooooooooook",
    "kwykooooooooook.",
    "kwkooooooooook..",
    "kkooooooooook...",
    "kkkkkkkkkkkk....",
    "................",
};

constexpr PixelMap kSave = {
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kokwwwwwwwwkok.",
    ".kokwwwwwwwwkkk.",
    ".kokwwwwwwwwkok.",
    ".kokwwwwwwwwkok.",
    ".kokwwwwwwwwkok.",
    ".kookkkkkkkkook.",
    ".kooooooooooook.",
    ".koossssssssook.",
    ".koosskksssssok.",
    ".koosskksssssok.",
    ".koosskksssssok.",
    ".kkkkkkkkkkkkkk.",
    "................",
};

constexpr PixelMap kCut = {
    "...k.......k....",
    "...k.......k....",
    "...kk.....kk....",
    "....k.....k.....",
    "....kk...kk.....",
    ".....k...k......",
    ".....kk.kk......",
    "......kkk.......",
    ".......k........",
    "......n.n.......",
    "..nnnn...nnnn...",
    ".n...n...n...n..",
    ".n...n...n...n..",
    ".n...n...n...n..",
    "..nnn.....nnn...",
};

constexpr PixelMap kCopy = {
    ".kkkkkkkk.......",
    ".kwwwwwwk.......",
    ".kwnnnnwk.......",
    ".kwwwwwwk.......",
    ".kwnnnnwk.......",
    ".kwwwwwkkkkkkkk.",
    ".kwnnnnkwwwwwwk.",
    ".kwwwwwkwnnnnwk.",
    ".kwnnnnkwwwwwwk.",
    ".kwwwwwkwnnnnwk.",
    ".kkkkkkkwwwwwwk.",
    ".......kwnnnnwk.",
    ".......kwwwwwwk.",
    ".......kwnnnnwk.",
    ".......kkkkkkkk.",
};

constexpr PixelMap kPaste = {
    ".....kkkk.......",
    ".kkkkwsswkkkk...",
    "kookkkkkkkkook..",
    "kooooooooooook..",
    "kooooooooooook..",
    "kooooookkkkkkkkk",
    "kooooookwwwwwwwk",
    "kooooookwnnnnnwk",
    "kooooookwwwwwwwk",
    "kooooookwnnnnnwk",
    "kooooookwwwwwwwk",
    "kooooookwnnnnnwk",
    "kooooookwwwwwwwk",
    ".kkkkkkkkkkkkkkk",
    "................",
};

constexpr PixelMap kPrint = {
    "....kkkkkkkk....",
    "....kwwwwwwk....",
    "....kwnnnnwk....",
    "....kwwwwwwk....",
    "..kkkkkkkkkkkk..",
    ".kwwwwwwwwwwwsk.",
    ".kssssssssssssk.",
    ".kssssssssseesk.",
    ".kggggggggggggk.",
    ".kkkkkkkkkkkkkk.",
    "...kwwwwwwwwk...",
    "...kwnnnnnnwk...",
    "...kwwwwwwwwk...",
    "...kwnnnnnwwk...",
    "...kkkkkkkkkk...",
};

constexpr PixelMap kAbout = {
    "................",
    ".....nnnnn......",
    "....nnnnnnn.....",
    "...nnn...nnn....",
    "...nnn...nnn....",
    "........nnn.....",
    ".......nnn......",
    "......nnn.......",
    "......nnn.......",
    "......nnn.......",
    "................",
    "......nnn.......",
    "......nnn.......",
    "................",
    "................",
};

// The four level pictures share the two lines (rows 4 and 10); the arrow stands on
// or hangs from the line whose level the button moves.
constexpr PixelMap kRaiseTop = {
    ".......n........",
    "......nnn.......",
    ".....nnnnn......",
    ".......n........",
    "kkkkkkkkkkkkkkk.",
    "................",
    "................",
    "................",
    "................",
    "................",
    "kkkkkkkkkkkkkkk.",
    "................",
    "................",
    "................",
    "................",
};

constexpr PixelMap kLowerTop = {
    "................",
    "................",
    "................",
    "................",
    "kkkkkkkkkkkkkkk.",
    ".......n........",
    ".....nnnnn......",
    "......nnn.......",
    ".......n........",
    "................",
    "kkkkkkkkkkkkkkk.",
    "................",
    "................",
    "................",
    "................",
};

constexpr PixelMap kRaiseBottom = {
    "................",
    "................",
    "................",
    "................",
    "kkkkkkkkkkkkkkk.",
    "................",
    ".......n........",
    "......nnn.......",
    ".....nnnnn......",
    ".......n........",
    "kkkkkkkkkkkkkkk.",
    "................",
    "................",
    "................",
    "................",
};

constexpr PixelMap kLowerBottom = {
    "................",
    "................",
    "................",
    "................",
    "kkkkkkkkkkkkkkk.",
    "................",
    "................",
    "................",
    "................",
    "................",
    "kkkkkkkkkkkkkkk.",
    ".......n........",
    ".....nnnnn......",
    "......nnn.......",
    ".......n........",
};

constexpr PixelMap kZoom = {
    "...kkkk.........",
    "..kwwcck........",
    ".kwccccck.......",
    ".kwccccck.......",
    ".kcccccck.......",
    ".kcccccck.......",
    "..kcccck........",
    "...kkkkkk.......",
    ".......kok......",
    "........kok.....",
    ".........kok....",
    "..........kok...",
    "...........kok..",
    "............kk..",
    "................",
};

constexpr PixelMap kRestore = {
    "................",
    "................",
    ".......n......n.",
    "......nn.....nn.",
    ".....nnn....nnn.",
    "....nnnn...nnnn.",
    "...nnnnn..nnnnn.",
    "..nnnnnn.nnnnnn.",
    "...nnnnn..nnnnn.",
    "....nnnn...nnnn.",
    ".....nnn....nnn.",
    "......nn.....nn.",
    ".......n......n.",
    "................",
    "................",
};

constexpr PixelMap kMarker = {
    "................",
    "................",
    ".......e........",
    ".......e........",
    ".......e........",
    ".......e........",
    ".......e........",
    "..eeeeeeeeeee...",
    ".......e........",
    ".......e........",
    ".......e........",
    ".......e........",
    ".......e........",
    "................",
    "................",
};
// clang-format on

constexpr std::array<const PixelMap*, kToolbarPictureCount> kPictures = {
    &kNewDocument, &kOpen,     &kSave,        &kCut,         &kCopy, &kPaste,   &kPrint,  &kAbout,
    &kRaiseTop,    &kLowerTop, &kRaiseBottom, &kLowerBottom, &kZoom, &kRestore, &kMarker,
};

constexpr bool WellFormed(const PixelMap& map) {
    for (std::string_view row : map)
        if (row.size() != static_cast<std::size_t>(kToolbarPictureWidth))
            return false;
    return true;
}

constexpr bool AllWellFormed() {
    for (const PixelMap* map : kPictures)
        if (!WellFormed(*map))
            return false;
    return true;
}
static_assert(AllWellFormed(), "every row of a toolbar picture is 16 pixels wide");

} // namespace

QImage ToolbarImage(ToolbarPicture picture) {
    QImage image(kToolbarPictureWidth, kToolbarPictureHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    const PixelMap& map = *kPictures[static_cast<std::size_t>(picture)];
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int y = 0; y < kToolbarPictureHeight; ++y) {
        for (int x = 0; x < kToolbarPictureWidth; ++x) {
            const char c = map[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (c != '.')
                painter.fillRect(x, y, 1, 1, PaletteColor(c));
        }
    }
    return image;
}
