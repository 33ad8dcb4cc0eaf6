#pragma once

#include <QImage>

// The pictures of the toolbar buttons, drawn here in the classic sixteen-colour palette
// so that the program needs no image files.
enum class ToolbarPicture {
    NewDocument, // blank page
    Open,        // open folder
    Save,        // disk
    Cut,         // scissors
    Copy,        // two pages
    Paste,       // clipboard
    Print,       // printer
    About,       // question mark
    RaiseTop,    // two lines, arrow up above the upper one
    LowerTop,    // two lines, arrow down below the upper one
    RaiseBottom, // two lines, arrow up above the lower one
    LowerBottom, // two lines, arrow down below the lower one
    Zoom,        // magnifier
    Restore,     // double left arrow
    Marker,      // cross
};

inline constexpr int kToolbarPictureCount = 15;
inline constexpr int kToolbarPictureWidth = 16;
inline constexpr int kToolbarPictureHeight = 15;

// One picture, kToolbarPictureWidth × kToolbarPictureHeight, transparent around the
// drawing. Needs no display.
QImage ToolbarImage(ToolbarPicture picture);
