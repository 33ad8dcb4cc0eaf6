#include "panels/CStatusPanel.h"

#include <algorithm>

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextDocument>

#include "panels/StatusText.h"
#include "platform/Cp936.h"
#include "platform/PainterDc.h"
#include "record/Globals.h"

namespace {

const QColor kPanelColour(151, 203, 255);
const QColor kTitleColour(255, 0, 0);
constexpr int kFontPoints = 11;

bool IsInputEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// The text as the edit shows it: Unicode, lines ended by "\n".
QString ToDisplay(const std::string& cp936) {
    QString text = QString::fromStdString(Cp936ToUtf8(cp936));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

// The status text with the verdict under its last line, in the room the text leaves
// free inside the edit's frame.
class CStatusPanel::StatusEdit final : public QPlainTextEdit {
  public:
    explicit StatusEdit(QWidget* parent) : QPlainTextEdit(parent) {}

    void SetNote(const VerdictNote& note) {
        note_ = note;
        viewport()->update();
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPlainTextEdit::paintEvent(event);
        if (note_.headline.empty())
            return;
        QPainter painter(viewport());
        PainterDc dc(painter);
        DrawVerdictNote(dc, note_, Layout());
    }

  private:
    // One free line under the text, and from the text's left edge past the space that
    // starts each of its lines.
    VerdictNoteLayout Layout() const {
        const QFontMetrics metrics(font());
        const QRectF last =
            blockBoundingGeometry(document()->lastBlock()).translated(contentOffset());
        const int left = static_cast<int>(contentOffset().x() + document()->documentMargin()) +
                         metrics.horizontalAdvance(QLatin1Char(' '));
        VerdictNoteLayout layout;
        layout.lineHeight = metrics.height();
        layout.at = Point{left, static_cast<int>(last.bottom()) + layout.lineHeight};
        layout.font =
            FontSpec{font().family().toStdString(), metrics.height(), FW_NORMAL, FF_DONTCARE};
        // Every line stays inside the panel, however narrow the window makes it.
        layout.width = std::max(viewport()->width() - 2 - left, 1);
        return layout;
    }

    VerdictNote note_;
};

CStatusPanel::CStatusPanel(QWidget* parent) : QFrame(parent) {
    // A child dialog with a sunken client edge, filled with the panel colour.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kPanelColour);
    setPalette(palette);
    setAutoFillBackground(true);
    QFont dialogFont(QString::fromUtf8("宋体"));
    dialogFont.setPointSize(kFontPoints);
    setFont(dialogFont);

    // The title: a read-only, centred edit in a raised border, red on the panel
    // colour.
    titleFrame_ = new QFrame(this);
    titleFrame_->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    titleEdit_ = new QLineEdit(titleFrame_);
    titleEdit_->setObjectName(QStringLiteral("titleEdit"));
    titleEdit_->setFrame(false);
    titleEdit_->setReadOnly(true);
    titleEdit_->setAlignment(Qt::AlignCenter);
    QPalette titlePalette = titleEdit_->palette();
    titlePalette.setColor(QPalette::Base, kPanelColour);
    titlePalette.setColor(QPalette::Text, kTitleColour);
    titleEdit_->setPalette(titlePalette);
    titleEdit_->setText(tr("测量状态"));

    // The status text: read-only, several lines, a thin black border, no wrapping and
    // no scroll bars, black on the panel colour.
    statusEdit_ = new StatusEdit(this);
    statusEdit_->setObjectName(QStringLiteral("statusEdit"));
    statusEdit_->setFrameStyle(QFrame::Box | QFrame::Plain);
    statusEdit_->setLineWidth(1);
    statusEdit_->setReadOnly(true);
    statusEdit_->setUndoRedoEnabled(false);
    statusEdit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    statusEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statusEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette statusPalette = statusEdit_->palette();
    statusPalette.setColor(QPalette::Base, kPanelColour);
    statusPalette.setColor(QPalette::Text, QColor(0, 0, 0));
    statusPalette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    statusEdit_->setPalette(statusPalette);

    // The panel never keeps the keyboard focus: the view needs it for the marker.
    titleEdit_->setFocusPolicy(Qt::NoFocus);
    statusEdit_->setFocusPolicy(Qt::NoFocus);
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(titleFrame_),
                            static_cast<QWidget*>(titleEdit_), static_cast<QWidget*>(statusEdit_),
                            statusEdit_->viewport()})
        WatchInput(widget);
}

CStatusPanel::~CStatusPanel() = default;

QPlainTextEdit* CStatusPanel::statusEdit() const {
    return statusEdit_;
}

void CStatusPanel::ShowVerdict(const Judgement& judgement) {
    note_ = MakeVerdictNote(judgement);
    statusEdit_->SetNote(note_);
}

void CStatusPanel::WatchInput(QWidget* widget) {
    // Mouse moves count as well, not only presses.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool CStatusPanel::eventFilter(QObject* watched, QEvent* event) {
    if (IsInputEvent(event->type())) {
        if (QWidget* view = parentWidget())
            view->setFocus(Qt::OtherFocusReason);
    }
    // The event itself goes on to the control as usual.
    return QFrame::eventFilter(watched, event);
}

void CStatusPanel::paintEvent(QPaintEvent* event) {
    // The text follows the record at every paint. It is set only when it changed, so
    // setting it does not repaint the panel over and over, nor move the edit's view.
    const QString text =
        ToDisplay(BuildStatusText(gParams, gStore.testHeader, gStore.namesInForce));
    if (text != shownText_) {
        shownText_ = text;
        statusEdit_->setPlainText(text);
    }
    QFrame::paintEvent(event);
}

void CStatusPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    OnSize();
}

void CStatusPanel::OnSize() {
    const QRect client = contentsRect();
    const int w = client.width();
    const int h = client.height();
    const int x = client.left();
    const int y = client.top();
    titleFrame_->setGeometry(x + 2 * w / 100, y + 7 * h / 100, 97 * w / 100, 5 * h / 100);
    titleEdit_->setGeometry(titleFrame_->contentsRect());
    statusEdit_->setGeometry(x + 2 * w / 100, y + 12 * h / 100, 97 * w / 100, 80 * h / 100);
}
