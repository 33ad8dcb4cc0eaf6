#include "report/Printing.h"

#include <QAbstractPrintDialog>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QString>

#include <string_view>

#include "platform/Messages.h"
#include "report/PrintedReport.h"
#include "report/ReportPage.h"

namespace {

constexpr std::string_view kAppTitle = "Ravur";
constexpr std::string_view kPrintFailed = RAVUR_TRANSLATE_NOOP("Messages", "打印失败");

} // namespace

bool PrintReport(QWidget* parent, QPrinter& printer, const PlotView& view, const QString& docName) {
    printer.setDocName(docName);
    QPrintDialog dialog(&printer, parent);
    // The report always prints whole: there are no pages to choose from.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const int copies = printer.supportsMultipleCopies() ? 1 : printer.copyCount();
    if (PrintReportPages(printer, view, CurrentReportTime(), copies))
        return true;
    ShowMessage(kPrintFailed, kAppTitle);
    return false;
}

bool PrintSetup(QWidget* parent, QPrinter& printer) {
    QPageSetupDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
