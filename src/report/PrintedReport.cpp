/*
 * Maps the report's 1/96-inch units onto a paged device and draws it there once per copy. The PDF
 * path runs the same drawing on a writer over a memory buffer, and only finished bytes go to disk,
 * so a failed drawing leaves an existing file untouched.
 */
#include "report/PrintedReport.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPagedPaintDevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <cerrno>
#include <string_view>

#include "platform/FileIo.h"
#include "platform/PainterDc.h"

// At 600 dpi the 800 by 560 units map to 5000 by 3500 dots.
QSize PrintViewport(int dpiX, int dpiY) {
    return QSize(kPrintWindowWidth * dpiX / 96, kPrintWindowHeight * dpiY / 96);
}

// 7000 dots at 600 dpi give 1120 units. A `dpiY` of 0 gives a height of 0, with which no row
// counts as past the foot of a sheet and no footer is drawn.
int PrintSheetHeight(int deviceHeight, int dpiY) {
    return dpiY > 0 ? static_cast<int>(static_cast<long long>(deviceHeight) * 96 / dpiY) : 0;
}

bool PrintReportPages(QPagedPaintDevice& device, const PlotView& view, const ReportTime& now,
                      std::string_view fileName, int copies) {
    const SheetFooter footer{std::string(fileName)};
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QSize viewport = PrintViewport(device.logicalDpiX(), device.logicalDpiY());
    const int sheetHeight = PrintSheetHeight(device.height(), device.logicalDpiY());
    // The second test draws the report once even when `copies` is 0 or negative. Sheet numbers
    // start at 1 again in each copy.
    for (int copy = 0; copy < copies || copy == 0; ++copy) {
        if (copy > 0)
            device.newPage();
        PainterDc dc(painter);
        dc.SetMapping(kPrintWindowWidth, kPrintWindowHeight, viewport.width(), viewport.height());
        DrawReport(dc, 1, view, now, sheetHeight, &footer);
    }
    return painter.end();
}

QByteArray RenderReportPdf(const PlotView& view, const ReportTime& now, std::string_view fileName,
                           int dpi) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer keeps a pointer to the buffer, so it lives in an inner block and is gone
        // before the bytes are read.
        QPdfWriter writer(&buffer);
        writer.setResolution(dpi);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        writer.setCreator(QStringLiteral("Ravur"));
        writer.setTitle(QStringLiteral("EMI TEST REPORT"));
        if (!PrintReportPages(writer, view, now, fileName))
            return QByteArray();
    }
    return buffer.data();
}

bool WriteReportPdf(const std::string& path, const PlotView& view, const ReportTime& now,
                    std::string_view fileName, int dpi, int* error) {
    const QByteArray pdf = RenderReportPdf(view, now, fileName, dpi);
    if (error)
        *error = 0;
    if (pdf.isEmpty())
        return false;
    if (WriteFileSafely(path,
                        std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size()))))
        return true;
    // errno is read straight after the failed write, before another call can change it.
    if (error)
        *error = errno;
    return false;
}
