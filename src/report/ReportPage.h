#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graph/GraphView.h"
#include "platform/Dc.h"
#include "platform/Geometry.h"

struct FinalTestTable;
struct Judgement;

// The "EMI TEST REPORT" page: the test's parameters, the scan ranges, the spectrum graph
// with its limit lines (and the reference scans of the view, named beside the graph's
// unit), and the final-test points of both detectors with their limits and margins. Laid out in
// fixed logical units: 1/96 inch on paper, one pixel in the exported bitmap.

// A local date and time to the minute, as the report shows it in the "Time:" place
// when no receiver text file has been read in this run.
struct ReportTime {
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0;
    int hour = 0; // 0 to 23
    int minute = 0;
};

// The local date and time now.
ReportTime CurrentReportTime();

// "%d/%d/%d/%d:%d" of year, month, day, hour and minute, without zero padding:
// 2006/5/7/9:5.
std::string FormatReportTime(const ReportTime& time);

// The number of final-test rows in both lists, every row but a receiver's padding: the
// rows the report's tables print.
int CountFinalTestPoints(const FinalTestTable& table);

// More points than this do not leave room for the graph on the printed page: the graph
// grows and the tables go on a second sheet.
inline constexpr int kPointsOnFirstSheet = 17;

// The shift d of everything below the scan ranges, in rows of 20 units: the number of
// range rows the report lists, less one (from -1, none, to 4, all five).
int ScanRangeShift(const MeasurementParams& params);

// The graph's rectangle on the report, for the shift `d` of the scan ranges (20 units a
// range more or less than one) and the number of final-test points.
Rect ReportGraphRect(int forPrinter, int d, int pointCount);

// The line under the last table that says what the verdict is, and why where more than
// the final tests decided it: "Result: PASS", "Result: FAIL (worst margin +1.439 dB at
// 0.330 MHz, AV)", "Result: UNKNOWN (scan over the QP limit by +4.0 dB at 0.150 MHz:
// final measurement needed)", "Result: none (no limit chosen)".
std::string ReportResultText(const Judgement& judgement);

// The lines under it that give the grounds: the limit and where it came from, the rows
// judged and not, the scan against the limit, the transducer.
std::vector<std::string> ReportGroundsLines(const Judgement& judgement);

// Both as the report writes them, a long one broken over lines whose rest is indented:
// each with its place from the left edge.
struct ReportLine {
    int x = 50;
    std::string text;
};
std::vector<ReportLine> ReportVerdictLines(const Judgement& judgement);

// What the foot of every printed sheet says besides the sheet's number and count: the
// name of the measurement file (UTF-8, without its folder; empty for data of no file).
struct SheetFooter {
    std::string fileName;
};

// The room kept free at the foot of a sheet that carries a footer: no row of the report
// reaches into it. The footer's text stands this far above the foot.
inline constexpr int kFooterRoom = 30;
inline constexpr int kFooterTextAbove = 20;

// "第 1 页 / 共 3 页", in the language of the interface.
std::string SheetNumberText(int sheet, int sheets);

// The footer line with the top of its text at `y`, in the report's small face: `name`
// from the left edge of the report, shortened where it would reach the `number`, which
// ends at the right edge. Either may be empty.
void DrawFooterLine(Dc& dc, int y, std::string_view name, std::string_view number);

// The number of sheets the printed report of `view` takes when its rows may fill each
// sheet down to `bodyHeight` (0: one sheet without end).
int ReportSheetCount(const PlotView& view, int bodyHeight);

// Draws the report into `dc`, which must start with its body font selected (the texts
// without a font of their own use it). `forPrinter` 1 lays it out for paper (a taller
// graph when the tables go on a second sheet, which this starts through Dc::NewPage),
// 0 for the bitmap. The records come from `view`, whose zoom state the graph shows;
// `now` fills the "Time:" place when no receiver text file has been read.
//
// On paper, `sheetHeight` is the height of a sheet in the report's units: the tables go
// on over as many further sheets as their rows need, each starting as the second sheet
// does, with the "final test" separator and the headings of the table that goes on.
// 0 means one sheet without end, as in the bitmap. The verdict stands beside the title;
// under the last table the line of ReportResultText and the grounds of the verdict, and
// each margin over its limit is marked. The judgement is the view's, or the records'.
// With a `footer`, on paper, each sheet ends with its footer line: the file's name and
// "第 n 页 / 共 N 页", in the room kept free at its foot.
void DrawReport(Dc& dc, int forPrinter, const PlotView& view, const ReportTime& now,
                int sheetHeight = 0, const SheetFooter* footer = nullptr);
