// What makes the program fit the desktop: files dropped on the window, the graph and
// the final-test rows on the clipboard, Qt's own texts in the program's language, and
// the peak search from the settings menu.
#include <cstring>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "app/CMainFrame.h"
#include "corrections/CPeakSearchDialog.h"
#include "graph/CRavurView.h"
#include "panels/CResultsBar.h"
#include "record/CRavurDoc.h"
#include "ShellTestSupport.h"
#include "support/FinalTests.h"

namespace {

using DesktopTest = ShellTest;

TEST_F(DesktopTest, AFileDroppedOnTheWindowOpensAsARecentFileDoes) {
    CRavurApp& app = Start();
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const QString path = SampleCopy("dropped.bsa");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = frame->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &drop);
    EXPECT_EQ(gStore.scanTrace.Size(), 5970u);
    EXPECT_EQ(app.GetDocument()->GetTitle(), QStringLiteral("dropped.bsa"));
    EXPECT_EQ(app.GetDocument()->GetPathName(), path);

    // Something that is no local file is not taken.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent other(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    other.setAccepted(false);
    QCoreApplication::sendEvent(frame, &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(DesktopTest, CopyPutsTheGraphAndTheFinalTestRowsOnTheClipboard) {
    CRavurApp& app = Start(SampleCopy("a.bsa"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::processEvents();
    QGuiApplication::clipboard()->clear();
    frame->Command(kIdEditCopy)->trigger();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    const Rect area = app.GetView()->graphArea;
    EXPECT_EQ(picture.size(), QSize(area.Width(), area.Height()));
    // The graph as the screen shows it: the same pixels as the view's own.
    const QImage screen = app.GetView()->grab().toImage().copy(0, 0, area.Width(), area.Height());
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
              screen.convertToFormat(QImage::Format_RGB32));
    const QStringList lines = data->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 13); // a heading and the sample's six rows of each list
    EXPECT_EQ(lines[0], QStringLiteral("list\tindex\tfrequency (MHz)\tlevel\tlimit\tmargin"));
    EXPECT_EQ(lines[1], QStringLiteral("QP\t0\t0.200\t58.450\t63.611\t-5.161"));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("AV\t0\t")));
}

TEST_F(DesktopTest, QtsOwnTextsAreChinese) {
    Start();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("打开(&O)"));
}

// The peak search from the settings menu: OK fills both lists from the traces, and the
// lists show them; Cancel changes nothing. The sample's measured final tests (six of
// each list) are replaced only when the user says yes; once the lists hold peaks, a
// new search asks nothing.
TEST_F(DesktopTest, ThePeakSearchFillsTheListsFromTheTraces) {
    CRavurApp& app = Start(SampleCopy("a.bsa"));
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QApplication::processEvents();
    const FinalTestTable before = gStore.finalTests;
    auto answer = [](bool ok, int count, const QString& within) {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<CPeakSearchDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("峰值搜索"));
            dialog->countField()->setValue(count);
            dialog->withinField()->setText(within);
            QTest::mouseClick(dialog->findChild<QPushButton*>(ok ? QStringLiteral("ok")
                                                                 : QStringLiteral("cancel")),
                              Qt::LeftButton);
        });
    };
    answer(false, 3, QString());
    frame->Command(kIdPeakSearch)->trigger();
    EXPECT_EQ(gStore.finalTests.rows[0], before.rows[0]);
    EXPECT_EQ(gStore.finalTests.rows[1], before.rows[1]);
    EXPECT_TRUE(messages_.questions.empty());

    // No: the file's readings stay, and so do the lists.
    messages_.answer = false;
    answer(true, 3, QString());
    frame->Command(kIdPeakSearch)->trigger();
    EXPECT_EQ(messages_.questions, std::vector<std::string>{"用峰值替换文件中的 12 个终测点?"});
    EXPECT_EQ(gStore.finalTests.rows[0], before.rows[0]);
    EXPECT_EQ(gStore.finalTests.rows[1], before.rows[1]);
    EXPECT_FALSE(gStore.finalTestsFromPeaks);
    EXPECT_EQ(app.GetView()->resultsBar()->qpList()->rowCount(), 6);

    messages_.answer = true;
    messages_.questions.clear();
    answer(true, 3, QString());
    frame->Command(kIdPeakSearch)->trigger();
    EXPECT_EQ(messages_.questions, std::vector<std::string>{"用峰值替换文件中的 12 个终测点?"});
    const FinalTestTable& t = gStore.finalTests;
    EXPECT_EQ(ListedRowCount(t, 0), 3);
    EXPECT_EQ(ListedRowCount(t, 1), 3);
    for (int i = 0; i + 1 < 3; ++i)
        EXPECT_LT(FinalTestAt(std::as_const(t), i, 0).freq,
                  FinalTestAt(std::as_const(t), i + 1, 0).freq); // by frequency
    EXPECT_EQ(gStore.scanTrace.Find(FinalTestAt(std::as_const(t), 0, 0).freq),
              FinalTestAt(std::as_const(t), 0, 0).level);
    EXPECT_EQ(app.GetView()->resultsBar()->qpList()->rowCount(), 3);

    messages_.questions.clear();
    answer(true, 2, QString());
    frame->Command(kIdPeakSearch)->trigger();
    EXPECT_TRUE(messages_.questions.empty());
    EXPECT_EQ(app.GetView()->resultsBar()->qpList()->rowCount(), 2);
}

} // namespace
