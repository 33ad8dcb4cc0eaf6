#include "corrections/CInPlaceEdit.h"

#include <QAbstractScrollArea>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

// The box has a plain one-pixel border, so its text area is this much narrower on each
// side than the box.
constexpr int kBorder = 1;

bool IsEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Keys the box keeps to itself, so that the dialog around the list never sees them:
// Enter must not press a button, Escape must not close the dialog, Delete and the
// Control combinations are editing keys.
bool KeptByEdit(const QKeyEvent& e) {
    const int key = e.key();
    return IsEnter(key) || key == Qt::Key_Escape || key == Qt::Key_Delete ||
           (e.modifiers() & Qt::ControlModifier);
}

} // namespace

CInPlaceEdit::CInPlaceEdit(int item, int subItem, const QString& initialText,
                           Qt::Alignment alignment, const QRect& rect, QAbstractScrollArea& list)
    : QLineEdit(list.viewport()), item_(item), subItem_(subItem), initialText_(initialText),
      list_(list) {
    setObjectName(QStringLiteral("inPlaceEdit"));
    setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid black; padding: 0px; }"));
    setFont(list.font());
    setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    setGeometry(rect);
    setText(initialText_);
    show();
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

CInPlaceEdit::~CInPlaceEdit() = default;

void CInPlaceEdit::EndEdit() {
    if (ended_)
        return;
    ended_ = true;
    // A cell is a single line; a pasted line break would split the table's file line.
    QString cellText = text();
    for (qsizetype i = 0; i < cellText.size(); ++i) {
        if (cellText[i] == u'\r' || cellText[i] == u'\n') {
            cellText.truncate(i);
            break;
        }
    }
    emit editEnded(item_, subItem_, cellText, !escaped_);
    hide();
    deleteLater();
}

bool CInPlaceEdit::event(QEvent* e) {
    // Claim our keys before any shortcut of the window can take them.
    if (e->type() == QEvent::ShortcutOverride && KeptByEdit(*static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QLineEdit::event(e);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        escaped_ = true;
        ReturnFocusToList();
        e->accept();
        return;
    }
    if (IsEnter(key)) {
        ReturnFocusToList();
        e->accept();
        return;
    }
    if (!e->text().isEmpty())
        WidenForText();
    QLineEdit::keyPressEvent(e);
    if (KeptByEdit(*e))
        e->accept();
}

void CInPlaceEdit::inputMethodEvent(QInputMethodEvent* e) {
    // Characters composed with an input method arrive here rather than as key presses.
    if (!e->commitString().isEmpty())
        WidenForText();
    QLineEdit::inputMethodEvent(e);
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // The line edit's own context menu takes the focus for a moment; that is no end.
    if (e->reason() != Qt::PopupFocusReason)
        EndEdit();
}

void CInPlaceEdit::WidenForText() {
    // Measured before the new character goes in, so the box keeps one character behind
    // the text; the slack makes up for it.
    const int need = QFontMetrics(font()).horizontalAdvance(text()) + kWidenSlack;
    if (need <= width() - 2 * kBorder)
        return;
    const int right = std::min(x() + need, list_.viewport()->width());
    if (right - x() > width())
        setGeometry(x(), y(), right - x(), height());
}

void CInPlaceEdit::ReturnFocusToList() {
    list_.setFocus(Qt::OtherFocusReason);
    // Taking the focus ends the edit; when the window is not active no focus event
    // comes, so end it here as well.
    EndEdit();
}
