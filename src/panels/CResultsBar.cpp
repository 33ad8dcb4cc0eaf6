#include "panels/CResultsBar.h"

#include <qdrawutil.h>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QPainter>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <vector>

#include "corrections/FinalTestRows.h"
#include "panels/ListGrid.h"
#include "platform/PainterDc.h"
#include "record/Globals.h"

namespace {

// The bar is a child dialog with a modal frame (a raised edge and one pixel of face)
// around a sunken client edge; its layout works in the client area inside them.
constexpr int kModalFrame = 3;
constexpr int kClientEdge = 2;
constexpr int kBorder = kModalFrame + kClientEdge;

// The dialog's font, and the places of the axis controls in its dialog units.
constexpr int kFontPoints = 10;
constexpr QRect kGroupRect(450, 7, 60, 46);
constexpr QRect kLogRect(461, 23, 31, 10);
constexpr QRect kLinearRect(461, 36, 31, 10);
// Space above and below the text of a row.
constexpr int kRowPadding = 4;

// The headings, translated where a list shows them.
using Headings = std::array<const char*, 5>;
constexpr Headings kQpHeadings{
    QT_TRANSLATE_NOOP("CResultsBar", "序号"), QT_TRANSLATE_NOOP("CResultsBar", "频率(MHz)"),
    QT_TRANSLATE_NOOP("CResultsBar", "电平值(QP)"), "LIM(QP)", "△(QP-LIM)"};
constexpr Headings kAvHeadings{
    QT_TRANSLATE_NOOP("CResultsBar", "序号"), QT_TRANSLATE_NOOP("CResultsBar", "频率(MHz)"),
    QT_TRANSLATE_NOOP("CResultsBar", "电平值(AV)"), "LIM(AV)", "△(AV-LIM)"};
// The quasi-peak list as the peak search fills it: its levels are the main trace's at
// its peaks, not quasi-peak measurements, and its heading says so.
constexpr Headings kPeakHeadings{
    QT_TRANSLATE_NOOP("CResultsBar", "序号"), QT_TRANSLATE_NOOP("CResultsBar", "频率(MHz)"),
    QT_TRANSLATE_NOOP("CResultsBar", "峰值电平"), "LIM(QP)", "△(QP-LIM)"};

// Rounds a·b/c to the nearest integer, halves away from zero, as the dialog manager's
// conversion of dialog units does.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    return static_cast<int>((p >= 0 ? p + c / 2 : p - c / 2) / c);
}

// Dialog units to pixels, from the base units of the dialog's font: the average width
// of the Latin letters and the height of a line.
class DialogUnits final {
  public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        baseX_ = (letters / 26 + 1) / 2;
        baseY_ = metrics.height();
    }
    QRect ToPixels(const QRect& r) const {
        const int left = MulDiv(r.left(), baseX_, 4);
        const int top = MulDiv(r.top(), baseY_, 8);
        return QRect(left, top, MulDiv(r.left() + r.width(), baseX_, 4) - left,
                     MulDiv(r.top() + r.height(), baseY_, 8) - top);
    }

  private:
    int baseX_ = 1;
    int baseY_ = 1;
};

// A list whose grid lines cover the whole list, below its last row as well, so that
// an empty list shows its grid as the platform's report lists do.
class FinalTestList final : public QTableWidget {
  public:
    explicit FinalTestList(QWidget* parent) : QTableWidget(0, 5, parent) {}

  protected:
    void paintEvent(QPaintEvent* event) override {
        QTableWidget::paintEvent(event);
        QPainter painter(viewport());
        PainterDc dc(painter);
        DrawListGrid(dc, Grid());
    }

  private:
    ListGrid Grid() {
        ListGrid grid;
        grid.width = viewport()->width();
        grid.height = viewport()->height();
        for (int column = 0; column < columnCount(); ++column)
            grid.columnEdges.push_back(columnViewportPosition(column) + columnWidth(column));
        grid.firstRowTop = rowCount() > 0 ? rowViewportPosition(0) : 0;
        grid.rowHeight = verticalHeader()->defaultSectionSize();
        // The colour the table's own grid lines have, which these continue.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QColor color = QColor::fromRgba(
            static_cast<QRgb>(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
        grid.color = Rgb(color.red(), color.green(), color.blue());
        return grid;
    }
};

QTableWidget* MakeList(QWidget* parent, const QString& name) {
    auto* list = new FinalTestList(parent);
    list->setObjectName(name);
    list->setShowGrid(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setTabKeyNavigation(false);
    list->setWordWrap(false);
    list->setCornerButtonEnabled(false);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setMinimumSectionSize(1);
    list->verticalHeader()->setDefaultSectionSize(QFontMetrics(list->font()).height() +
                                                  kRowPadding);
    list->horizontalHeader()->setHighlightSections(false);
    list->horizontalHeader()->setSectionsMovable(false);
    list->horizontalHeader()->setStretchLastSection(false);
    return list;
}

// Puts up the five columns of a list: the headings, centred, with their widths. The
// rows and their cells stay as they are.
void SetColumns(QTableWidget* list, const Headings& headings, const std::array<int, 5>& widths) {
    for (int column = 0; column < 5; ++column) {
        auto* header = new QTableWidgetItem(CResultsBar::tr(headings[column]));
        header->setTextAlignment(Qt::AlignCenter);
        list->setHorizontalHeaderItem(column, header);
        list->setColumnWidth(column, widths[column]);
    }
}

void FillList(QTableWidget* list, const std::vector<FinalTestRow>& rows) {
    list->setRowCount(0);
    for (const FinalTestRow& row : rows) {
        const int index = list->rowCount();
        list->insertRow(index);
        for (int column = 0; column < 5; ++column) {
            auto* cell = new QTableWidgetItem(QString::fromStdString(row.cells[column]));
            cell->setTextAlignment(Qt::AlignCenter);
            cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // A margin above 0 is a point over its limit: it stands out in red.
            if (column == 4 && row.Over())
                cell->setForeground(QColor(255, 0, 0));
            list->setItem(index, column, cell);
        }
    }
}

} // namespace

CResultsBar::CResultsBar(QWidget* parent) : QWidget(parent) {
    QFont dialogFont(QString::fromUtf8("宋体"));
    dialogFont.setPointSize(kFontPoints);
    setFont(dialogFont);
    setAutoFillBackground(true);
    setContentsMargins(kBorder, kBorder, kBorder, kBorder);

    // The lists are placed by OnSize; their columns exist from the start so that the
    // lists can be filled before the bar is first laid out.
    qpList_ = MakeList(this, QStringLiteral("qpList"));
    avList_ = MakeList(this, QStringLiteral("avList"));
    SetColumns(qpList_, kQpHeadings, {});
    SetColumns(avList_, kAvHeadings, {});

    const DialogUnits units(dialogFont);
    const QPoint client(kBorder, kBorder);
    const QRect group = units.ToPixels(kGroupRect);
    axisGroup_ = new QGroupBox(tr("坐标"), this);
    axisGroup_->setObjectName(QStringLiteral("axisGroup"));
    axisGroup_->setGeometry(group.translated(client));
    groupLeft_ = axisGroup_->x();
    logButton_ = new QRadioButton(tr("对数"), axisGroup_);
    logButton_->setObjectName(QStringLiteral("logButton"));
    logButton_->setGeometry(units.ToPixels(kLogRect).translated(-group.topLeft()));
    linearButton_ = new QRadioButton(tr("线性"), axisGroup_);
    linearButton_->setObjectName(QStringLiteral("linearButton"));
    linearButton_->setGeometry(units.ToPixels(kLinearRect).translated(-group.topLeft()));
    // On the bar's own face, above the lists, whatever the width.
    axisGroup_->setAutoFillBackground(true);
    axisGroup_->raise();

    // "对数" starts checked whatever the settings hold; from the first click the check
    // mark and the axis agree.
    logButton_->setChecked(true);
    connect(logButton_, &QAbstractButton::clicked, this, &CResultsBar::OnRadioLog);
    connect(linearButton_, &QAbstractButton::clicked, this, &CResultsBar::OnRadioLinear);
}

CResultsBar::~CResultsBar() = default;

void CResultsBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize();
}

void CResultsBar::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
    qDrawWinPanel(&painter, rect().adjusted(kModalFrame, kModalFrame, -kModalFrame, -kModalFrame),
                  palette(), true);
}

void CResultsBar::OnSize() {
    const QRect client = contentsRect();
    const int w = client.width();
    const int h = client.height();
    const int x = client.left();
    const int y = client.top();
    qpList_->setGeometry(x, y + h / 100, 40 * w / 100, 98 * h / 100);
    avList_->setGeometry(x + 40 * w / 100, y + h / 100, 405 * w / 1000, 98 * h / 100);
    // The columns follow the bar's width on every resize.
    SetColumns(qpList_, peakLevels_ ? kPeakHeadings : kQpHeadings,
               {5 * w / 100, 8 * w / 100, 85 * w / 1000, 9 * w / 100, 9 * w / 100});
    SetColumns(avList_, kAvHeadings,
               {5 * w / 100, 8 * w / 100, 9 * w / 100, 9 * w / 100, 9 * w / 100});
    // The axis group keeps its place unless a wide bar brings the average list under
    // it; then it stands 10 pixels right of the list.
    const int listRight = avList_->geometry().x() + avList_->geometry().width();
    axisGroup_->move(std::max(groupLeft_, listRight + 10), axisGroup_->y());
}

void CResultsBar::RefreshFinalTestLists(const DataStore& store) {
    if (peakLevels_ != store.finalTestsFromPeaks) {
        peakLevels_ = store.finalTestsFromPeaks;
        auto* header = qpList_->horizontalHeaderItem(2);
        header->setText(tr((peakLevels_ ? kPeakHeadings : kQpHeadings)[2]));
    }
    FillList(qpList_, FinalTestRows(store, 0));
    FillList(avList_, FinalTestRows(store, 1));
}

void CResultsBar::OnRadioLog() {
    gParams.logFreqAxis = 1;
    InvalidateGraph();
}

void CResultsBar::OnRadioLinear() {
    gParams.logFreqAxis = 0;
    InvalidateGraph();
}

void CResultsBar::InvalidateGraph() {
    if (auto* view = dynamic_cast<ResultsBarHost*>(parentWidget()))
        view->InvalidateGraph();
}
