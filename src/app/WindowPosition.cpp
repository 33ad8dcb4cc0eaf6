#include "app/WindowPosition.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

constexpr const char* kPositionKey = "Settings/WindowPosition";
// The strip along the window's top that must show, and how much of it: a grip's worth.
constexpr int kTitleStrip = 24;
constexpr int kGripWidth = 48;
constexpr int kGripHeight = 8;

} // namespace

bool PositionOnAScreen(QPoint topLeft, QSize size, const QList<QRect>& screens) {
    const QRect strip(topLeft, QSize(size.width(), std::min(size.height(), kTitleStrip)));
    for (const QRect& screen : screens) {
        const QRect shown = strip.intersected(screen);
        if (shown.width() >= kGripWidth && shown.height() >= kGripHeight)
            return true;
    }
    return false;
}

void RestoreWindowPosition(const QSettings& settings, QWidget& window) {
    const QVariant kept = settings.value(QString::fromUtf8(kPositionKey));
    if (kept.typeId() != QMetaType::QPoint)
        return;
    const QPoint position = kept.toPoint();
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->geometry());
    // A screen taken away since (a projector, a laptop undocked) would leave the
    // window out of sight.
    if (PositionOnAScreen(position, window.frameGeometry().size(), screens))
        window.move(position);
}

void SaveWindowPosition(QSettings& settings, const QWidget& window) {
    settings.setValue(QString::fromUtf8(kPositionKey), window.pos());
    settings.sync();
}
