#include <algorithm>
#include <array>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <string>
#include <vector>

#include "corrections/PeakSearch.h"
#include "panels/CResultsBar.h"
#include "panels/CStatusPanel.h"
#include "PanelTestSupport.h"

namespace {

using Rows = std::vector<std::array<std::string, 5>>;

Rows ListRows(const QTableWidget& list) {
    Rows rows;
    for (int row = 0; row < list.rowCount(); ++row) {
        std::array<std::string, 5> cells;
        for (int column = 0; column < 5; ++column) {
            const QTableWidgetItem* cell = list.item(row, column);
            cells[column] = cell ? cell->text().toStdString() : std::string("<none>");
        }
        rows.push_back(cells);
    }
    return rows;
}

bool AllCellsCentred(const QTableWidget& list) {
    for (int row = 0; row < list.rowCount(); ++row)
        for (int column = 0; column < list.columnCount(); ++column)
            if (!list.item(row, column) ||
                list.item(row, column)->textAlignment() != Qt::AlignCenter)
                return false;
    return true;
}

std::vector<std::string> Headings(const QTableWidget& list) {
    std::vector<std::string> headings;
    for (int column = 0; column < list.columnCount(); ++column)
        headings.push_back(list.horizontalHeaderItem(column)->text().toStdString());
    return headings;
}

std::vector<int> Widths(const QTableWidget& list) {
    std::vector<int> widths;
    for (int column = 0; column < list.columnCount(); ++column)
        widths.push_back(list.columnWidth(column));
    return widths;
}

// Final-test points of both detectors: QP entries 0 to 4 (3 is no point), AV entries
// 0 to 5 (1 and 4 are no points), so entries 1 and 4 are QP only, 3 and 5 AV only.
const std::string kFinalTests = "tabletestdata:\r\n"
                                "tablefreq:10.000 tablelev:36.500\r\n"
                                "tablefreq:20.000 tablelev:42.250\r\n"
                                "tablefreq:50.000 tablelev:30.000\r\n"
                                "tablefreq:-1.000 tablelev:10.000\r\n"
                                "tablefreq:5.000 tablelev:20.000\r\n"
                                "tablefreqav:1.000 tablelevav:25.000\r\n"
                                "tablefreqav:0.000 tablelevav:99.000\r\n"
                                "tablefreqav:40.000 tablelevav:35.000\r\n"
                                "tablefreqav:2.000 tablelevav:33.250\r\n"
                                "tablefreqav:-3.000 tablelevav:1.000\r\n"
                                "tablefreqav:15.000 tablelevav:20.000\r\n";
// QP 40 and AV 30, both from 0.15 to 30 MHz.
const std::string kLimitLines = "limitfilename:Flat\r\n"
                                "limitfreq:0.150 limitlev:40.000\r\n"
                                "limitfreq:30.000 limitlev:40.000\r\n"
                                "limitfreq:0.150 limitlev:30.000\r\n"
                                "limitfreq:30.000 limitlev:30.000\r\n";

class ResultsBarTest : public PanelTest {
  protected:
    CResultsBar& Bar() const { return *view_->resultsBar(); }
};

TEST_F(ResultsBarTest, ListsAreFilledByAnOpen) {
    struct Case {
        const char* name;
        std::string file;
        Rows qp;
        Rows av;
    };
    const Case cases[] = {
        {"with a limit standard",
         "operator:Li\r\n" + kFinalTests + kLimitLines,
         {{"0", "10.000", "36.500", "40.000", "-3.500"},
          {"1", "20.000", "42.250", "40.000", "2.250"},
          {"2", "50.000", "30.000", "", ""},
          {"3", "-1.000", "10.000", "", ""},
          {"4", "5.000", "20.000", "40.000", "-20.000"}},
         {{"0", "1.000", "25.000", "30.000", "-5.000"},
          {"1", "0.000", "99.000", "", ""},
          {"2", "40.000", "35.000", "", ""},
          {"3", "2.000", "33.250", "30.000", "3.250"},
          {"4", "-3.000", "1.000", "", ""},
          {"5", "15.000", "20.000", "30.000", "-10.000"}}},
        {"without a limit standard",
         "operator:Li\r\n" + kFinalTests,
         {{"0", "10.000", "36.500", "", ""},
          {"1", "20.000", "42.250", "", ""},
          {"2", "50.000", "30.000", "", ""},
          {"3", "-1.000", "10.000", "", ""},
          {"4", "5.000", "20.000", "", ""}},
         {{"0", "1.000", "25.000", "", ""},
          {"1", "0.000", "99.000", "", ""},
          {"2", "40.000", "35.000", "", ""},
          {"3", "2.000", "33.250", "", ""},
          {"4", "-3.000", "1.000", "", ""},
          {"5", "15.000", "20.000", "", ""}}},
        {"without final-test points", "operator:Li\r\n" + kLimitLines, {}, {}},
    };
    EXPECT_EQ(Bar().qpList()->rowCount(), 0);
    EXPECT_EQ(Bar().avList()->rowCount(), 0);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(
            doc_.OnOpenDocument(WriteReceiverFile("f" + std::to_string(n++) + ".bsa", c.file)));
        EXPECT_EQ(ListRows(*Bar().qpList()), c.qp);
        EXPECT_EQ(ListRows(*Bar().avList()), c.av);
        EXPECT_EQ(Bar().qpList()->columnCount(), 5);
        EXPECT_EQ(Bar().avList()->columnCount(), 5);
        EXPECT_TRUE(AllCellsCentred(*Bar().qpList()));
        EXPECT_TRUE(AllCellsCentred(*Bar().avList()));
    }
    EXPECT_TRUE(messages_.texts.empty());
}

TEST_F(ResultsBarTest, ListsChangeOnlyWithAnOpen) {
    ASSERT_TRUE(doc_.OnOpenDocument(WriteReceiverFile("a.bsa", kFinalTests + kLimitLines)));
    const Rows qp = ListRows(*Bar().qpList());
    const Rows av = ListRows(*Bar().avList());
    ASSERT_EQ(qp.size(), 5u);

    // Neither a repaint of the whole view nor a failed open touches the lists.
    gStore.finalTests = FinalTestTable{};
    gStore.limits = LimitTable{};
    view_->InvalidateAll();
    Settle();
    EXPECT_FALSE(doc_.OnOpenDocument(QString::fromStdString(dir_.File("missing.bsa"))));
    EXPECT_EQ(messages_.texts.size(), 1u);
    EXPECT_EQ(ListRows(*Bar().qpList()), qp);
    EXPECT_EQ(ListRows(*Bar().avList()), av);

    // The document's next open refills them from the records as they then are.
    ASSERT_TRUE(doc_.OnOpenDocument(WriteReceiverFile("b.bsa", "operator:Li\r\n")));
    EXPECT_EQ(Bar().qpList()->rowCount(), 0);
    EXPECT_EQ(Bar().avList()->rowCount(), 0);
}

TEST_F(ResultsBarTest, ColumnsFollowTheWidthAndRowsStay) {
    ASSERT_TRUE(doc_.OnOpenDocument(WriteReceiverFile("a.bsa", kFinalTests + kLimitLines)));
    const Rows qp = ListRows(*Bar().qpList());
    const Rows av = ListRows(*Bar().avList());

    struct Case {
        QSize view;
        QRect bar;
        // Inside the bar's 5-pixel frame; W and H are its client size.
        QRect qpList, avList;
        std::vector<int> qpWidths, avWidths;
    };
    const Case cases[] = {
        {{1000, 700},
         {0, 560, 1000, 140},
         {5, 6, 396, 127},
         {401, 6, 400, 127},
         {49, 79, 84, 89, 89},
         {49, 79, 89, 89, 89}},
        {{1500, 900},
         {0, 720, 1500, 180},
         {5, 6, 596, 166},
         {601, 6, 603, 166},
         {74, 119, 126, 134, 134},
         {74, 119, 134, 134, 134}},
        {{640, 480},
         {0, 384, 640, 96},
         {5, 5, 252, 84},
         {257, 5, 255, 84},
         {31, 50, 53, 56, 56},
         {31, 50, 56, 56, 56}},
    };
    const std::vector<std::string> qpHeadings{"序号", "频率(MHz)", "电平值(QP)", "LIM(QP)",
                                              "△(QP-LIM)"};
    const std::vector<std::string> avHeadings{"序号", "频率(MHz)", "电平值(AV)", "LIM(AV)",
                                              "△(AV-LIM)"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.width());
        view_->resize(c.view);
        Settle();
        EXPECT_EQ(Bar().geometry(), c.bar);
        EXPECT_EQ(Bar().qpList()->geometry(), c.qpList);
        EXPECT_EQ(Bar().avList()->geometry(), c.avList);
        EXPECT_EQ(Widths(*Bar().qpList()), c.qpWidths);
        EXPECT_EQ(Widths(*Bar().avList()), c.avWidths);
        EXPECT_EQ(Headings(*Bar().qpList()), qpHeadings);
        EXPECT_EQ(Headings(*Bar().avList()), avHeadings);
        for (const QTableWidget* list : {Bar().qpList(), Bar().avList()})
            for (int column = 0; column < 5; ++column)
                EXPECT_EQ(list->horizontalHeaderItem(column)->textAlignment(),
                          int(Qt::AlignCenter));
        EXPECT_TRUE(Bar().qpList()->showGrid());
        EXPECT_EQ(ListRows(*Bar().qpList()), qp);
        EXPECT_EQ(ListRows(*Bar().avList()), av);
    }
}

TEST_F(ResultsBarTest, AxisButtonsSetTheAxisAndRepaintTheGraphOnly) {
    // "对数" is checked at start although the zeroed settings say linear.
    ASSERT_EQ(gParams.logFreqAxis, 0);
    EXPECT_TRUE(Bar().logButton()->isChecked());
    EXPECT_FALSE(Bar().linearButton()->isChecked());
    auto* group = Bar().findChild<QGroupBox*>(QStringLiteral("axisGroup"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), QString::fromUtf8("坐标"));
    EXPECT_EQ(Bar().logButton()->text(), QString::fromUtf8("对数"));
    EXPECT_EQ(Bar().linearButton()->text(), QString::fromUtf8("线性"));
    // The group keeps its place, and where a wide bar would bring the average list
    // under it, it stands 10 pixels right of the list: never over it.
    view_->resize(950, 584);
    Settle();
    const QPoint place = group->pos();
    for (int width : {950, 989, 990, 1100, 1500, 2400}) {
        SCOPED_TRACE(width);
        view_->resize(width, 700);
        Settle();
        const QRect list = Bar().avList()->geometry();
        EXPECT_EQ(group->x(), std::max(place.x(), list.x() + list.width() + 10));
        EXPECT_EQ(group->y(), place.y());
        EXPECT_FALSE(list.intersects(group->geometry()));
        const QPoint linearCentre =
            Bar().linearButton()->mapTo(&Bar(), Bar().linearButton()->rect().center());
        EXPECT_EQ(Bar().childAt(linearCentre), Bar().linearButton());
    }
    view_->resize(1000, 700);
    Settle();

    struct Case {
        const char* name;
        int axisBefore;
        QRadioButton* button;
        int axisAfter;
    };
    const Case cases[] = {
        {"linear", 1, Bar().linearButton(), 0},
        {"linear again, already checked", 1, Bar().linearButton(), 0},
        {"logarithmic", 0, Bar().logButton(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gParams.logFreqAxis = c.axisBefore;
        PaintRecorder viewPaints(view_.get());
        PaintRecorder panelPaints(view_->statusPanel());
        QTest::mouseClick(c.button, Qt::LeftButton);
        Settle();
        EXPECT_EQ(+gParams.logFreqAxis, c.axisAfter);
        EXPECT_TRUE(c.button->isChecked());
        EXPECT_GE(viewPaints.paints, 1);
        EXPECT_EQ(viewPaints.painted, QRegion(0, 0, 790, 560));
        EXPECT_EQ(panelPaints.paints, 0);
    }
}

// The grid lines cover the whole list: an empty list shows them, and so does the part
// of a list below its last row.
TEST_F(ResultsBarTest, TheGridCoversTheWholeListWithAndWithoutRows) {
    for (int rows : {0, 2}) {
        SCOPED_TRACE(rows);
        std::string text = kLimitLines;
        if (rows > 0)
            text += "tabletestdata:\r\ntablefreq:10.000 tablelev:36.500\r\n"
                    "tablefreq:20.000 tablelev:42.250\r\n";
        ASSERT_TRUE(doc_.OnOpenDocument(WriteReceiverFile("grid.bsa", text)));
        Settle();
        QTableWidget& list = *Bar().qpList();
        ASSERT_EQ(list.rowCount(), rows);
        // What the window shows, from its backing store: the list paints there at its
        // place in the window, not at the origin as when it is grabbed on its own.
        QWidget* window = list.window();
        const QPoint at = list.viewport()->mapTo(window, QPoint(0, 0));
        const QImage image = QGuiApplication::primaryScreen()
                                 ->grabWindow(window->winId())
                                 .toImage()
                                 .copy(QRect(at, list.viewport()->size()));
        ASSERT_EQ(image.size(), list.viewport()->size());
        const int rowHeight = list.verticalHeader()->defaultSectionSize();
        QStyleOptionViewItem option;
        option.initFrom(&list);
        const QColor grid = QColor::fromRgba(static_cast<QRgb>(
            list.style()->styleHint(QStyle::SH_Table_GridLineColor, &option, &list)));
        ASSERT_NE(grid, list.palette().color(QPalette::Base));
        // A line along the bottom of every row the list has room for, in every column.
        const int x = list.columnViewportPosition(1) + list.columnWidth(1) / 2;
        int lines = 0;
        for (int y = rowHeight - 1; y < image.height(); y += rowHeight) {
            EXPECT_EQ(image.pixelColor(x, y), grid) << "y " << y;
            ++lines;
        }
        EXPECT_GE(lines, 4);
        // The columns' edges run down to the bottom.
        const int edge = list.columnViewportPosition(0) + list.columnWidth(0) - 1;
        EXPECT_EQ(image.pixelColor(edge, image.height() - 2), grid);
    }
}

// A margin above 0, a point over its limit, is drawn in red; every other cell as before.
TEST_F(ResultsBarTest, AMarginOverTheLimitIsRed) {
    ASSERT_TRUE(doc_.OnOpenDocument(WriteReceiverFile("over.bsa", kFinalTests + kLimitLines)));
    const QTableWidget& qp = *Bar().qpList();
    const QColor normal = qp.item(0, 3)->foreground().color();
    for (int row = 0; row < qp.rowCount(); ++row) {
        const bool over = qp.item(row, 4)->text().toDouble() > 0;
        SCOPED_TRACE(qp.item(row, 1)->text().toStdString());
        EXPECT_EQ(qp.item(row, 4)->foreground().color(), over ? QColor(255, 0, 0) : normal);
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(qp.item(row, column)->foreground().color(), normal);
    }
    EXPECT_EQ(qp.item(1, 4)->text(), QStringLiteral("2.250")); // 42.25 against 40
    EXPECT_EQ(qp.item(1, 4)->foreground().color(), QColor(255, 0, 0));
}

// Lists the peak search filled head the quasi-peak level column as the peak levels they
// are, through resizes, until the next open brings final tests of a file again.
TEST_F(ResultsBarTest, ThePeakSearchsLevelsAreHeadedAsPeakLevels) {
    ASSERT_TRUE(doc_.OnOpenDocument(WriteReceiverFile("a.bsa", kFinalTests + kLimitLines)));
    for (float f = 1; f <= 9; ++f)
        gStore.scanTrace.Set(f, static_cast<int>(f) % 2 == 0 ? 38.0f : 20.0f);
    gStore.avTrace = gStore.scanTrace;
    FillFinalTestsFromPeaks(gStore, FrequencyAxis{0.15, 30, true}, PeakSearchSettings{});
    view_->RefreshFinalTestLists();
    const std::vector<std::string> peakHeadings{"序号", "频率(MHz)", "峰值电平", "LIM(QP)",
                                                "△(QP-LIM)"};
    const std::vector<std::string> avHeadings{"序号", "频率(MHz)", "电平值(AV)", "LIM(AV)",
                                              "△(AV-LIM)"};
    EXPECT_EQ(Headings(*Bar().qpList()), peakHeadings);
    EXPECT_EQ(Headings(*Bar().avList()), avHeadings);
    EXPECT_EQ(ListRows(*Bar().qpList()).front(),
              (std::array<std::string, 5>{"0", "2.000", "38.000", "40.000", "-2.000"}));
    view_->resize(1200, 800);
    Settle();
    EXPECT_EQ(Headings(*Bar().qpList()), peakHeadings);

    ASSERT_TRUE(doc_.OnOpenDocument(WriteReceiverFile("b.bsa", kFinalTests + kLimitLines)));
    EXPECT_EQ(Headings(*Bar().qpList())[2], "电平值(QP)");
    view_->resize(1000, 700);
    Settle();
    EXPECT_EQ(Headings(*Bar().qpList())[2], "电平值(QP)");
}

} // namespace
