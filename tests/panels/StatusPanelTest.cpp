#include <cmath>
#include <functional>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTableWidget>
#include <QTextCursor>
#include <QTextDocument>

#include "panels/CResultsBar.h"
#include "panels/CStatusPanel.h"
#include "panels/StatusText.h"
#include "panels/VerdictNote.h"
#include "PanelTestSupport.h"
#include "platform/Cp936.h"
#include "record/TextField.h"

namespace {

const QColor kPanelColour(151, 203, 255);

class StatusPanelTest : public PanelTest {
  protected:
    CStatusPanel& Panel() const { return *view_->statusPanel(); }
    QStringList Lines() const {
        return Panel().statusEdit()->toPlainText().split(QLatin1Char('\n'));
    }
    QString Expected() const {
        return QString::fromStdString(
                   Cp936ToUtf8(BuildStatusText(gParams, gStore.testHeader, gStore.namesInForce)))
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
};

TEST_F(StatusPanelTest, TitleTextAndColours) {
    EXPECT_EQ(Panel().titleEdit()->text(), QString::fromUtf8("测量状态"));
    EXPECT_TRUE(Panel().titleEdit()->isReadOnly());
    EXPECT_TRUE(Panel().statusEdit()->isReadOnly());
    EXPECT_EQ(Panel().titleEdit()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(Panel().statusEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);

    const QImage image = Panel().grab().toImage();
    // The panel's own face, beside and below the two edits.
    EXPECT_EQ(image.pixelColor(Panel().width() / 2, 10), kPanelColour);
    EXPECT_EQ(image.pixelColor(Panel().width() / 2, Panel().height() - 10), kPanelColour);
    // The status text stands on the panel colour too, in black.
    const QRect status = Panel().statusEdit()->geometry();
    EXPECT_EQ(image.pixelColor(status.right() - 3, status.bottom() - 3), kPanelColour);
    // The title is red on the panel colour: every pixel of it is red, the panel
    // colour or a blend of the two (the edges of the glyphs).
    const QRect title = Panel().titleFrame()->geometry().adjusted(3, 3, -3, -3);
    int red = 0, other = 0;
    for (int y = title.top(); y <= title.bottom(); ++y)
        for (int x = title.left(); x <= title.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const double t = c.blue() / 255.0; // 0 red, 1 the panel colour
            if (std::abs(c.green() - 203 * t) > 12 || std::abs(c.red() - (255 - 104 * t)) > 12)
                ++other;
            else if (t < 0.5)
                ++red;
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(other, 0);
}

TEST_F(StatusPanelTest, EditsFollowThePanelSize) {
    struct Case {
        QSize view;
        QRect panel, title, status;
    };
    // Inside the panel's 2-pixel edge; W and H are its client size.
    const Case cases[] = {
        {{1000, 700}, {800, 0, 200, 560}, {5, 40, 190, 27}, {5, 68, 190, 444}},
        {{1500, 900}, {1200, 0, 300, 720}, {7, 52, 287, 35}, {7, 87, 287, 572}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view.width());
        view_->resize(c.view);
        Settle();
        EXPECT_EQ(Panel().geometry(), c.panel);
        EXPECT_EQ(Panel().titleFrame()->geometry(), c.title);
        EXPECT_EQ(Panel().statusEdit()->geometry(), c.status);
    }
}

TEST_F(StatusPanelTest, TextFollowsTheRecordsWhenTheViewIsRepainted) {
    EXPECT_EQ(Lines().first(), QString::fromUtf8(" 平均值"));
    EXPECT_EQ(Panel().statusEdit()->toPlainText(), Expected());

    // After an open: the header of the file, its scan range and limit standard, the
    // texts converted from code page 936.
    const QString sample = QString::fromStdString(dir_.File("sample.bsa"));
    WriteFileBytes(sample.toStdString(), ReadFileBytes(SamplePath("sample.bsa")));
    gParams.detectorMode = kDetectorPeak;
    ASSERT_TRUE(doc_.OnOpenDocument(sample));
    Settle();
    EXPECT_EQ(Panel().statusEdit()->toPlainText(), Expected());
    const QStringList lines = Lines();
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QString::fromUtf8(" 峰值"));
    EXPECT_EQ(lines[1], QString::fromUtf8(" 起始频率:0.150MHz"));
    EXPECT_EQ(lines[2], QString::fromUtf8(" 终止频率:30.000MHz"));
    EXPECT_EQ(lines[3], QString::fromUtf8(" 步长:0.005MHz"));
    EXPECT_EQ(lines[4], QString::fromUtf8(" 测量时间: 30 ms"));
    EXPECT_TRUE(lines.contains(QString::fromUtf8(" 限制标准: CISPR32B-CE")));
    EXPECT_TRUE(lines.contains(QString::fromUtf8(" 测试地点:屏蔽室1")));
    EXPECT_EQ(lines.last(), QString::fromUtf8(" L1,230V/50Hz,满载"));

    // After the settings are confirmed the whole view is repainted, and the panel
    // shows the new choice, now in force.
    SetTextField(gStore.namesInForce.transducerName, "LISN-2");
    gParams.detectorMode = kDetectorAverage;
    view_->InvalidateAll();
    Settle();
    EXPECT_TRUE(Lines().contains(QString::fromUtf8(" 传导因子: LISN-2")));
    EXPECT_EQ(Lines().first(), QString::fromUtf8(" 平均值"));
    EXPECT_EQ(Panel().statusEdit()->toPlainText(), Expected());
}

// The verdict stands under the status text inside its frame, and follows the lists
// whenever they are refilled: after an open, and after a change of the limits.
TEST_F(StatusPanelTest, TheVerdictFollowsTheListsUnderTheText) {
    QPlainTextEdit* edit = Panel().statusEdit();
    // The pixels of a colour between the status text's last line and the edit's frame.
    auto countBelowText = [&](auto isColour) {
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        const QRect last = edit->cursorRect(end);
        const QImage image = edit->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isColour(image.pixelColor(x, y))) {
                    EXPECT_GT(y, last.bottom()) << x << "," << y;
                    ++n;
                }
        return n;
    };
    auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 80 && c.blue() < 80; };
    auto greenish = [](QColor c) { return c.green() > 90 && c.red() < 60 && c.blue() < 60; };

    EXPECT_TRUE(Panel().verdictNote().headline.empty());
    EXPECT_EQ(countBelowText(reddish) + countBelowText(greenish), 0);

    // The sample's average point at 0.330 MHz lies 1.439 dB over its limit.
    const QString sample = QString::fromStdString(dir_.File("sample.bsa"));
    WriteFileBytes(sample.toStdString(), ReadFileBytes(SamplePath("sample.bsa")));
    ASSERT_TRUE(doc_.OnOpenDocument(sample));
    Settle();
    EXPECT_EQ(Panel().verdictNote().headline, "结论: 不通过");
    EXPECT_EQ(VerdictNoteDetail(Panel().verdictNote()), "最大裕量 +1.439 dB, AV, 0.330 MHz");
    EXPECT_GT(countBelowText(reddish), 20);
    EXPECT_EQ(countBelowText(greenish), 0);

    // A limit 10 dB higher: the panel repaints with the lists and the sample passes.
    PaintRecorder paints(edit->viewport());
    for (float& level : gStore.limits.limitLevel)
        if (level != 0)
            level += 10;
    view_->RefreshFinalTestLists();
    Settle();
    EXPECT_GT(paints.paints, 0);
    EXPECT_EQ(Panel().verdictNote().headline, "结论: 通过");
    EXPECT_EQ(VerdictNoteDetail(Panel().verdictNote()), "最大裕量 -8.561 dB, AV, 0.330 MHz");
    EXPECT_GT(countBelowText(greenish), 20);
    EXPECT_EQ(countBelowText(reddish), 0);

    // Without a limit nothing is judged, and the panel says why, in neither colour.
    gStore.limits = LimitTable{};
    view_->RefreshFinalTestLists();
    Settle();
    EXPECT_EQ(Panel().verdictNote().headline, "结论: 未判定");
    EXPECT_EQ(Panel().verdictNote().what, "未选择限值");
    EXPECT_EQ(countBelowText(reddish) + countBelowText(greenish), 0);
    // The status text itself stays as it was.
    EXPECT_EQ(edit->toPlainText(), Expected());
}

TEST_F(StatusPanelTest, InputOnThePanelGivesTheFocusBackToTheView) {
    view_->activateWindow();
    QApplication::setActiveWindow(view_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view_.get()));
    QTableWidget* list = view_->resultsBar()->qpList();
    QWidget* statusViewport = Panel().statusEdit()->viewport();

    struct Case {
        const char* name;
        std::function<void()> input;
    };
    const Case cases[] = {
        {"click into the status text",
         [&] { QTest::mouseClick(statusViewport, Qt::LeftButton, {}, QPoint(20, 20)); }},
        {"double-click on the title",
         [&] { QTest::mouseDClick(Panel().titleEdit(), Qt::LeftButton); }},
        {"click on the panel's face",
         [&] { QTest::mouseClick(&Panel(), Qt::LeftButton, {}, QPoint(10, 10)); }},
        {"a key on the status text", [&] { QTest::keyClick(Panel().statusEdit(), Qt::Key_Down); }},
        {"the mouse moving over the status text",
         [&] {
             // From somewhere else, so that there is a move whatever went before.
             QTest::mouseMove(view_.get(), QPoint(5, 5));
             QTest::mouseMove(statusViewport, QPoint(30, 40));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(list->hasFocus());
        c.input();
        EXPECT_TRUE(view_->hasFocus())
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                            : "no focus");
    }
}

} // namespace
