// The print commands with Qt's dialogs, printing to a PDF file as a machine without a
// printer does.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTimer>

#include <string>

#include "report/PrintedReport.h"
#include "report/Printing.h"
#include "ReportFixture.h"
#include "support/TestSupport.h"

namespace {

// Answers the next modal dialog: accepts or cancels it as soon as it shows, and tells
// which kind of dialog it was.
class DialogAnswer final {
  public:
    explicit DialogAnswer(bool accept) {
        QTimer::singleShot(0, [this, accept] { Answer(accept); });
    }
    bool sawPrintDialog = false;
    bool sawPageSetupDialog = false;

  private:
    void Answer(bool accept) {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, [this, accept] { Answer(accept); });
            return;
        }
        sawPrintDialog = qobject_cast<QPrintDialog*>(dialog) != nullptr;
        sawPageSetupDialog = qobject_cast<QPageSetupDialog*>(dialog) != nullptr;
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    }
};

int PageCount(const std::string& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    process.waitForFinished(60000);
    for (const QString& line :
         QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

TEST(Printing, PrintsOneJobToAPdfFileThroughTheDialog) {
    // 14 points leave room on the first sheet for the verdict's lines under them.
    const std::pair<int, int> cases[] = {{9, 5}, {9, 9}};
    for (auto [qp, av] : cases) {
        TempDir dir;
        ReportFixture r;
        r.Points(qp, av);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const std::string path = dir.File("printed.pdf");
        printer.setOutputFileName(QString::fromStdString(path));
        DialogAnswer answer(true);
        MessageRecorder messages;
        EXPECT_TRUE(PrintReport(nullptr, printer, r.View(), QStringLiteral("sample.bsa")));
        EXPECT_TRUE(answer.sawPrintDialog);
        EXPECT_TRUE(messages.texts.empty());
        EXPECT_EQ(printer.docName(), QStringLiteral("sample.bsa"));
        EXPECT_EQ(PageCount(path), qp + av > 17 ? 2 : 1) << qp << " QP, " << av << " AV";
    }
}

TEST(Printing, CancelledDialogPrintsNothing) {
    TempDir dir;
    ReportFixture r;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.File("printed.pdf")));
    DialogAnswer answer(false);
    EXPECT_FALSE(PrintReport(nullptr, printer, r.View(), QStringLiteral("x")));
    EXPECT_TRUE(answer.sawPrintDialog);
    EXPECT_TRUE(FilesIn(dir.path()).empty());
}

TEST(Printing, JobThatCannotStartIsTold) {
    TempDir dir;
    ReportFixture r;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.File("missing/printed.pdf")));
    DialogAnswer answer(true);
    MessageRecorder messages;
    EXPECT_FALSE(PrintReport(nullptr, printer, r.View(), QStringLiteral("x")));
    EXPECT_EQ(messages.texts, std::vector<std::string>{"打印失败"});
}

// The preview shows the report's sheets as they will print, and prints them from there:
// a long report on as many sheets as its tables need.
TEST(Printing, PreviewShowsEverySheetAndPrintsThem) {
    struct Case {
        int qp, av, pages;
    } cases[] = {{9, 5, 1}, {9, 9, 2}, {53, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qp << " QP, " << c.av << " AV");
        TempDir dir;
        ReportFixture r;
        r.Points(c.qp, c.av);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const std::string path = dir.File("previewed.pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        MessageRecorder messages;
        const auto dialog = MakePrintPreview(nullptr, printer, r.View(), QStringLiteral("a.bsa"),
                                             QStringLiteral("a.bsa"));
        EXPECT_EQ(printer.docName(), QStringLiteral("a.bsa"));
        int requests = 0;
        int sheetsAsked = 0;
        QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, [&](QPrinter* target) {
            ++requests;
            sheetsAsked = ReportSheetCount(
                r.View(), PrintSheetHeight(target->height(), target->logicalDpiY()) - kFooterRoom);
        });
        dialog->show();
        auto* preview = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(preview->pageCount(), c.pages);
        EXPECT_EQ(sheetsAsked, c.pages);

        // Printing from the preview draws the same sheets on the printer itself.
        preview->print();
        EXPECT_EQ(requests, 2);
        EXPECT_EQ(PageCount(path), c.pages);
        EXPECT_TRUE(messages.texts.empty());
        dialog->reject();
    }
}

TEST(Printing, SetupShowsThePageSetupOfThePrinter) {
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    {
        DialogAnswer answer(false);
        EXPECT_FALSE(PrintSetup(nullptr, printer));
        EXPECT_TRUE(answer.sawPageSetupDialog);
    }
    DialogAnswer answer(true);
    EXPECT_TRUE(PrintSetup(nullptr, printer));
    EXPECT_TRUE(answer.sawPageSetupDialog);
}

} // namespace
