/*
 * Runs Qt's print, preview and page set-up dialogs on the caller's printer and leaves the drawing
 * to PrintReportPages. The report's time is taken anew at each drawing, not when a dialog opens.
 */
#include "report/Printing.h"

#include <QAbstractPrintDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QString>

#include <string>
#include <string_view>

#include "platform/Messages.h"
#include "report/PrintedReport.h"
#include "report/ReportPage.h"

namespace {

constexpr std::string_view kAppTitle = "Ravur";
constexpr std::string_view kPrintFailed = RAVUR_TRANSLATE_NOOP("Messages", "打印失败");

} // namespace

bool PrintReport(QWidget* parent, QPrinter& printer, const PlotView& view, const QString& docName,
                 const QString& fileName) {
    printer.setDocName(docName);
    QPrintDialog dialog(&printer, parent);
    // The report always prints whole: there are no pages to choose from.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    // Cancelling returns false without a message, so the result alone does not tell it from a
    // failed job.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A printer that makes copies itself gets the report once; otherwise the report is drawn
    // `copyCount` times. Doing both would turn 3 copies into 9.
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    if (PrintReportPages(printer, view, CurrentReportTime(), fileName.toStdString(), copies))
        return true;
    ShowMessage(kPrintFailed, kAppTitle);
    return false;
}

std::unique_ptr<QPrintPreviewDialog> MakePrintPreview(QWidget* parent, QPrinter& printer,
                                                      const PlotView& view, const QString& docName,
                                                      const QString& fileName) {
    printer.setDocName(docName);
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, parent);
    // The preview and the print from it draw the same report, as it is when asked for
    // (a file read again meanwhile shows in the next drawing).
    const std::string name = fileName.toStdString();
    // The slot runs when the dialog asks for pages, after this function has returned, so it holds
    // its own `view` and `name` rather than references to the parameters.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
                     [view, name](QPrinter* target) {
                         if (!PrintReportPages(*target, view, CurrentReportTime(), name))
                             ShowMessage(kPrintFailed, kAppTitle);
                     });
    return dialog;
}

void PrintPreview(QWidget* parent, QPrinter& printer, const PlotView& view, const QString& docName,
                  const QString& fileName) {
    // The temporary owner lasts to the end of the statement, so the dialog stays alive while exec
    // runs and is destroyed right after.
    MakePrintPreview(parent, printer, view, docName, fileName)->exec();
}

// The dialog stores an accepted page layout in `printer` itself, so nothing has to be copied back
// here.
bool PrintSetup(QWidget* parent, QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
