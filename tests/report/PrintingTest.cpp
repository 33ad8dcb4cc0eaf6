// The print commands with Qt's dialogs, printing to a PDF file as a machine without a
// printer does.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTimer>

#include <string>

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
    const std::pair<int, int> cases[] = {{9, 8}, {9, 9}};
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
