#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QSettings;
class QWidget;

// The main window's place on the desktop, kept between runs in the program's settings
// profile beside the recent-file list. Only the position: the window's size is its own.

// Whether a window of `size` with its top-left corner at `topLeft` can be reached on one
// of `screens` (their geometries): enough of the strip along its top, where the title
// bar is, lies on one screen to take hold of it.
bool PositionOnAScreen(QPoint topLeft, QSize size, const QList<QRect>& screens);

// Moves `window` to the position kept in `settings`, when there is one and it is on one
// of the screens there are now; otherwise leaves it where the system puts it.
void RestoreWindowPosition(const QSettings& settings, QWidget& window);
// Keeps the position of `window` in `settings`, written at once.
void SaveWindowPosition(QSettings& settings, const QWidget& window);
