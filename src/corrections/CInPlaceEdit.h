#pragma once

#include <QLineEdit>
#include <QString>

class QAbstractScrollArea;

// The short-lived edit box that sits over one cell of an editable list. It opens with
// the cell's text all selected, in the list's font and the column's alignment, grows
// to the right while the user types (never narrower, never past the list), and ends
// when it loses the focus: Enter, a click elsewhere, Tab, scrolling the list or closing
// the dialog commit the text as it stands, even an empty one; Escape discards it. It
// then hides and deletes itself. Nothing typed is filtered.
class CInPlaceEdit final : public QLineEdit {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CInPlaceEdit)

  public:
    // Slack added to the text's width before the box is widened.
    static constexpr int kWidenSlack = 5;

    // Opens over `list`'s viewport at `rect` (viewport coordinates) for the cell at
    // (`item`, `subItem`), takes the focus and selects all of `initialText`.
    CInPlaceEdit(int item, int subItem, const QString& initialText, Qt::Alignment alignment,
                 const QRect& rect, QAbstractScrollArea& list);
    ~CInPlaceEdit() override;

    int item() const { return item_; }
    int subItem() const { return subItem_; }
    bool escaped() const { return escaped_; }

    // Ends the edit now: reports the text (or none after Escape) once, then hides the
    // box and deletes it later. Further calls do nothing.
    void EndEdit();

  signals:
    // Sent once when the edit ends. `text` is the text to write into the cell, a single
    // line; `commit` is false after Escape, and the cell is then left as it was.
    void editEnded(int item, int subItem, const QString& text, bool commit);

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    // Widens the box so that the current text (before the character about to be
    // inserted) fits with the slack, up to the right edge of the list's viewport.
    void WidenForText();
    // Hands the focus back to the list, which ends the edit.
    void ReturnFocusToList();

    int item_;
    int subItem_;
    QString initialText_;
    bool escaped_ = false;
    bool ended_ = false;
    QAbstractScrollArea& list_;
};
