#pragma once

#include <QPointer>
#include <QString>
#include <QTableWidget>

#include "corrections/CInPlaceEdit.h"

// A report list (rows of cells under a header, with grid lines) whose cells the user
// changes by clicking them and typing. Column 0 is never edited: the table editor
// keeps the row number there. Several rows may be selected. A click on a cell of
// column 1 or beyond opens a CInPlaceEdit over it; whatever the edit ends with is
// written into the cell as typed.
class CEditableListCtrl final : public QTableWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CEditableListCtrl)

  public:
    // The cell under a point; row -1 when no cell is there.
    struct Cell {
        int row = -1;
        int column = 0;
    };

    explicit CEditableListCtrl(QWidget* parent = nullptr);
    ~CEditableListCtrl() override;

    // Appends a column with a heading, an alignment for its heading, cells and edits,
    // and a width in pixels.
    void InsertColumn(const QString& heading, Qt::Alignment alignment, int width);
    // Appends a row with `text` in column 0 and empty cells after it; returns its index.
    int InsertItem(const QString& text);
    void SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    int GetItemCount() const { return rowCount(); }
    void DeleteItem(int row) { removeRow(row); }
    // The first selected row from the top; -1 when none is selected.
    int FirstSelectedRow() const;

    // The cell under `point` (viewport coordinates), looking at the rows in view only.
    Cell HitTestCell(const QPoint& point) const;
    // Opens an edit over a cell, scrolling it into view; none when the cell cannot be
    // edited (no such row or column, or a column narrower than 5 pixels).
    CInPlaceEdit* EditCell(int row, int column);
    // The edit open now, if any.
    CInPlaceEdit* OpenEdit() const { return edit_.data(); }
    // Ends an open edit, writing its text into the cell.
    void CommitEdit();

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

  private:
    // Rows are as high as the font needs, like the platform's report lists.
    void FitRowHeight();
    void OnEditEnded(int row, int column, const QString& text, bool commit);
    // Scrolling by the user first takes the focus, which ends an open edit.
    void OnScrollAction();

    QPointer<CInPlaceEdit> edit_;
};
