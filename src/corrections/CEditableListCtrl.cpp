#include "corrections/CEditableListCtrl.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

// Columns narrower than this are too small to type into.
constexpr int kMinEditableWidth = 5;
// Where the edit box stands within its cell: its left edge this far in, and this much
// narrower than the column.
constexpr int kEditInset = 4;
constexpr int kEditNarrowing = 3;
// Space above and below the text of a row.
constexpr int kRowPadding = 4;

} // namespace

CEditableListCtrl::CEditableListCtrl(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells are edited by our own box, never by the view's editors.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves to the next control of the dialog, as it does from any list.
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);
    FitRowHeight();
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &CEditableListCtrl::OnScrollAction);
    connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &CEditableListCtrl::OnScrollAction);
}

CEditableListCtrl::~CEditableListCtrl() = default;

void CEditableListCtrl::InsertColumn(const QString& heading, Qt::Alignment alignment, int width) {
    const int column = columnCount();
    setColumnCount(column + 1);
    auto* header = new QTableWidgetItem(heading);
    header->setTextAlignment(alignment | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, header);
    setColumnWidth(column, width);
}

int CEditableListCtrl::InsertItem(const QString& text) {
    const int row = rowCount();
    insertRow(row);
    SetItemText(row, 0, text);
    for (int column = 1; column < columnCount(); ++column)
        SetItemText(row, column, QString());
    return row;
}

void CEditableListCtrl::SetItemText(int row, int column, const QString& text) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    if (QTableWidgetItem* cell = item(row, column)) {
        cell->setText(text);
        return;
    }
    auto* cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (const QTableWidgetItem* header = horizontalHeaderItem(column))
        cell->setTextAlignment(Qt::Alignment(header->textAlignment()));
    setItem(row, column, cell);
}

QString CEditableListCtrl::GetItemText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell ? cell->text() : QString();
}

int CEditableListCtrl::FirstSelectedRow() const {
    const QItemSelectionModel* selection = selectionModel();
    for (int row = 0; row < rowCount(); ++row)
        if (selection->isSelected(model()->index(row, 0)))
            return row;
    return -1;
}

CEditableListCtrl::Cell CEditableListCtrl::HitTestCell(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return {};
    return {index.row(), index.column()};
}

CInPlaceEdit* CEditableListCtrl::EditCell(int row, int column) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount() ||
        columnWidth(column) < kMinEditableWidth)
        return nullptr;
    // Only one edit at a time: an edit still open (its window never lost the focus)
    // is committed first.
    CommitEdit();
    scrollTo(model()->index(row, column), QAbstractItemView::EnsureVisible);

    const int left = columnViewportPosition(column) + kEditInset;
    const int right = std::min(left + columnWidth(column) - kEditNarrowing, viewport()->width());
    const QRect box(left, rowViewportPosition(row), std::max(right - left, 1), rowHeight(row));
    const QTableWidgetItem* header = horizontalHeaderItem(column);
    const Qt::Alignment alignment = header ? Qt::Alignment(header->textAlignment()) : Qt::AlignLeft;

    auto* edit = new CInPlaceEdit(row, column, GetItemText(row, column), alignment, box, *this);
    // Tab and Shift+Tab leave the edit for the controls around the list.
    QWidget::setTabOrder(this, edit);
    connect(edit, &CInPlaceEdit::editEnded, this,
            [this, edit](int editRow, int editColumn, const QString& text, bool commit) {
                if (edit_ == edit)
                    edit_.clear();
                OnEditEnded(editRow, editColumn, text, commit);
            });
    edit_ = edit;
    return edit;
}

void CEditableListCtrl::CommitEdit() {
    if (edit_)
        edit_->EndEdit();
}

void CEditableListCtrl::mousePressEvent(QMouseEvent* e) {
    // The list selects the row and takes the focus first; taking the focus ends an edit
    // open elsewhere, so its text is in its cell before the next edit opens.
    QTableWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    const Cell cell = HitTestCell(e->position().toPoint());
    if (cell.row >= 0 && cell.column >= 1)
        EditCell(cell.row, cell.column);
}

void CEditableListCtrl::changeEvent(QEvent* e) {
    QTableWidget::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        FitRowHeight();
}

void CEditableListCtrl::FitRowHeight() {
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + kRowPadding);
}

void CEditableListCtrl::OnEditEnded(int row, int column, const QString& text, bool commit) {
    if (commit)
        SetItemText(row, column, text);
}

void CEditableListCtrl::OnScrollAction() {
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    CommitEdit();
}
