// 文件 → "打印预览" in the running program: the preview of the report shown, with its
// sheets, and the file's name on what is printed and saved from the window.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTimer>

#include <string>

#include "app/CMainFrame.h"
#include "graph/CRavurView.h"
#include "record/CRavurDoc.h"
#include "report/BitmapExport.h"
#include "ShellTestSupport.h"
#include "support/FinalTests.h"

namespace {

class PrintPreviewTest : public ShellTest {};

TEST_F(PrintPreviewTest, TheMenuCommandPreviewsEverySheetAndPrintsThemWithTheFileName) {
    CRavurApp& app = Start(SampleCopy("a.bsa"));
    ASSERT_TRUE(started_);
    // 18 quasi-peak points put the tables on a second sheet.
    for (int k = 0; k < 18; ++k) {
        SetFinalTestAt(gStore.finalTests, k, 0).freq = 0.2f + 0.1f * static_cast<float>(k);
        SetFinalTestAt(gStore.finalTests, k, 0).level = 40.0f;
        SetFinalTestAt(gStore.finalTests, k, 1).freq = 0.0f;
    }
    QAction* preview = app.GetMainFrame()->Command(kIdFilePrintPreview);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->text(), QStringLiteral("打印预览"));

    const std::string pdf = dir_.File("printed.pdf");
    bool shown = false;
    int pages = 0;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        auto* widget = dialog->findChild<QPrintPreviewWidget*>();
        if (widget) {
            pages = widget->pageCount();
            // The print of the preview, on the program's printer, to a file.
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(QString::fromStdString(pdf));
            widget->print();
        }
        dialog->reject();
    });
    preview->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(pages, 2);
    const QString text = PdfText(pdf);
    EXPECT_EQ(text.count(QStringLiteral("a.bsa")), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1.900"))); // the last row
    EXPECT_TRUE(messages_.texts.empty());
}

// The bitmap saved from the window carries the name of the file shown.
TEST_F(PrintPreviewTest, TheSavedBitmapNamesTheFileShown) {
    CRavurApp& app = Start(SampleCopy("a.bsa"));
    ASSERT_TRUE(started_);
    const QString bmp = QString::fromStdString(dir_.File("picture.bmp"));
    app.GetDocument()->SetDialogs(
        {[] { return QString(); }, [&bmp](const QString&) { return bmp; }});
    app.GetDocument()->OnFileSaveAs();
    // A receiver text file's report shows the file's own time, so it is drawn alike.
    const PlotView view = app.GetView()->GetPlotView();
    EXPECT_EQ(ReadFileBytes(bmp.toStdString()),
              EncodeBitmap(RenderBitmapPicture(view, 2, ReportTime{}, "a.bsa")));
    EXPECT_NE(ReadFileBytes(bmp.toStdString()),
              EncodeBitmap(RenderBitmapPicture(view, 2, ReportTime{})));
}

} // namespace
