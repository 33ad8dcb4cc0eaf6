#include "app/AboutDialog.h"

#include <cmath>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <utility>

namespace {

// The dialog's template, in dialog units.
constexpr int kDialogWidth = 231;
constexpr int kDialogHeight = 102;
constexpr QRect kPictureRect(7, 7, 82, 31);
constexpr QPoint kTextPos(103, 21);
constexpr QRect kOkRect(172, 8, 50, 17);
constexpr int kFontPoints = 11;

// Rounds a·b/c to the nearest integer, halves away from zero, as the dialog manager's
// conversion does.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

// The level of the picture's spectrum at column x of the graph, in pixels from its
// top: falling from left to right with a ripple and a few narrow peaks, as conducted
// emissions look.
double TraceY(int x, int graphHeight) {
    const double t = x;
    double y = graphHeight * (0.40 + 0.35 * t / 80.0);
    y += 2.2 * std::sin(t * 1.7) + 1.4 * std::sin(t * 4.1 + 1.0);
    for (const auto& [at, height] : {std::pair{9, 6.0}, std::pair{17, 5.0}, std::pair{33, 6.0},
                                     std::pair{55, 8.0}, std::pair{68, 4.0}}) {
        const double d = t - at;
        y -= height * std::exp(-d * d / 2.5);
    }
    return y;
}

} // namespace

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("关于 Ravur"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    QFont dialogFont(QString::fromUtf8("宋体"));
    dialogFont.setPointSize(kFontPoints);
    setFont(dialogFont);
    // The base units as the dialog manager takes them from the font: the average width
    // of the Latin letters, rounded, and the height of a line.
    const QFontMetrics metrics(dialogFont);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    baseUnitX_ = (letters / 26 + 1) / 2;
    baseUnitY_ = metrics.height();

    setFixedSize(DialogUnitsToPixels(QRect(0, 0, kDialogWidth, kDialogHeight)).size());

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(QPixmap::fromImage(Picture()));
    picture->setScaledContents(true);
    picture->setGeometry(DialogUnitsToPixels(kPictureRect));

    auto* text = new QLabel(tr("Ravur 1.0 版"), this);
    text->setObjectName(QStringLiteral("version"));
    text->move(DialogUnitsToPixels(QRect(kTextPos, QSize(1, 1))).topLeft());
    text->adjustSize();

    auto* ok = new QPushButton(tr("确定"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(DialogUnitsToPixels(kOkRect));
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDialog::~CAboutDialog() = default;

QRect CAboutDialog::DialogUnitsToPixels(const QRect& units) const {
    // Edges are converted, not sizes, so that neighbouring controls stay flush.
    const int left = MulDiv(units.left(), baseUnitX_, 4);
    const int top = MulDiv(units.top(), baseUnitY_, 8);
    const int right = MulDiv(units.left() + units.width(), baseUnitX_, 4);
    const int bottom = MulDiv(units.top() + units.height(), baseUnitY_, 8);
    return QRect(left, top, right - left, bottom - top);
}

QImage CAboutDialog::Picture() {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);

    QLinearGradient background(0, 0, 0, kPictureHeight);
    background.setColorAt(0.0, QColor(255, 255, 255));
    background.setColorAt(1.0, QColor(151, 203, 255));
    p.fillRect(image.rect(), background);

    // The graph: frame, grid, limit line and spectrum, in the program's own colours.
    const QRect graph(4, 5, 62, 41);
    p.fillRect(graph, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(190, 190, 190), 1, Qt::DotLine));
    for (int i = 1; i < 4; ++i)
        p.drawLine(graph.left(), graph.top() + i * graph.height() / 4, graph.right(),
                   graph.top() + i * graph.height() / 4);
    for (int i = 1; i < 4; ++i)
        p.drawLine(graph.left() + i * graph.width() / 4, graph.top(),
                   graph.left() + i * graph.width() / 4, graph.bottom());

    p.setClipRect(graph.adjusted(1, 1, -1, -1));
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath trace;
    for (int x = 0; x < graph.width(); ++x) {
        const QPointF point(graph.left() + x,
                            graph.top() + TraceY(x * 80 / graph.width(), graph.height()));
        if (x == 0)
            trace.moveTo(point);
        else
            trace.lineTo(point);
    }
    p.setPen(QPen(QColor(0, 0, 255), 1.0));
    p.drawPath(trace);

    const int step = graph.left() + graph.width() / 2;
    const QPolygon limit({QPoint(graph.left(), graph.top() + 8),
                          QPoint(step - 12, graph.top() + 14), QPoint(step, graph.top() + 14),
                          QPoint(step, graph.top() + 11), QPoint(graph.right(), graph.top() + 11)});
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.drawPolyline(limit);
    p.setClipping(false);
    p.setPen(QColor(1, 1, 1));
    p.drawRect(graph);

    // The name beside it.
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRect nameArea(graph.right() + 3, 4, kPictureWidth - graph.right() - 6, 28);
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(20);
    name.setBold(true);
    name.setItalic(true);
    p.setFont(name);
    p.setPen(QColor(0, 0, 128));
    p.drawText(nameArea, Qt::AlignCenter, QStringLiteral("Ravur"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(8);
    sub.setBold(true);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    p.setFont(sub);
    p.setPen(QColor(255, 0, 0));
    p.drawText(QRect(nameArea.left(), 32, nameArea.width(), 12), Qt::AlignCenter,
               QStringLiteral("EMI VIEWER"));
    p.end();
    return image;
}
