#pragma once

#include <QDialog>
#include <QImage>
#include <QRect>

// The About box: the program's picture, its name and version, and an OK button. It
// is laid out in dialog units of its font, "宋体" at 11 points, like the program's
// other dialogs.
class CAboutDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAboutDialog)

  public:
    static constexpr int kPictureWidth = 143;
    static constexpr int kPictureHeight = 51;

    explicit CAboutDialog(QWidget* parent = nullptr);
    ~CAboutDialog() override;

    // The picture: a small spectrum under its limit line, and the program's name.
    static QImage Picture();

    // A rectangle in dialog units in pixels: a horizontal unit is a quarter of the
    // font's average character width, a vertical unit an eighth of its height.
    QRect DialogUnitsToPixels(const QRect& units) const;

  private:
    int baseUnitX_ = 0;
    int baseUnitY_ = 0;
};
