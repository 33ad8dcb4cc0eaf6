#pragma once

#include <QByteArray>
#include <QSize>

#include <string>
#include <string_view>

#include "graph/GraphView.h"
#include "report/ReportPage.h"

class QPagedPaintDevice;

// The report on paper: a printer or a PDF file. The page is laid out in units of 1/96
// inch from the top-left corner of the printable area, so that it has the same size on
// every device; a report of more than 17 final-test points takes a second sheet, and as
// many more as its rows need.

// The logical size the report's page is mapped from.
inline constexpr int kPrintWindowWidth = 800;
inline constexpr int kPrintWindowHeight = 560;

// The device size the window maps to at a resolution of `dpiX` by `dpiY`:
// (800·dpiX)/96 by (560·dpiY)/96, so that one unit is 1/96 inch.
QSize PrintViewport(int dpiX, int dpiY);

// The height of a sheet's printable area of `deviceHeight` dots at `dpiY`, in the units
// of the report (1/96 inch).
int PrintSheetHeight(int deviceHeight, int dpiY);

// Prints the report on a device that is not painted on yet: a QPrinter set up by the
// print dialog, or a QPdfWriter. Each sheet ends with the footer of `fileName` (the
// measurement file's name, UTF-8, without its folder) and the sheet's number. `copies`
// reports one after the other, for devices that do not make copies themselves. False
// when the device could not be painted on.
bool PrintReportPages(QPagedPaintDevice& device, const PlotView& view, const ReportTime& now,
                      std::string_view fileName, int copies = 1);

// The report as a PDF document on A4 paper without margins, at `dpi` dots an inch.
QByteArray RenderReportPdf(const PlotView& view, const ReportTime& now, std::string_view fileName,
                           int dpi = 600);

// Writes the PDF report to `path`; the old file is replaced only when the new one is
// complete. False when it could not be written; shows nothing. `error`, if given, then
// receives the errno that made the write fail, or 0 when the report could not be drawn.
bool WriteReportPdf(const std::string& path, const PlotView& view, const ReportTime& now,
                    std::string_view fileName, int dpi = 600, int* error = nullptr);
