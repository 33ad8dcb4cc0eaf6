#include "report/ReportPage.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "corrections/FinalTestRows.h"
#include "corrections/LimitLookup.h"
#include "graph/PlotFrame.h"
#include "graph/ReferenceTraces.h"
#include "judgement/Judgement.h"
#include "judgement/JudgementText.h"
#include "panels/VerdictNote.h"
#include "platform/Cp936.h"
#include "platform/Translate.h"
#include "record/DataStore.h"
#include "record/MeasurementParams.h"
#include "record/NumberFormat.h"
#include "record/TextField.h"

namespace {

constexpr Color kBodyColor = Rgb(1, 1, 1);
constexpr Color kLabelColor = Rgb(255, 0, 0);
constexpr Color kSeparatorColor = Rgb(0, 0, 255);
constexpr int kReferenceNamesX = 130;

// The report's own faces: "Verdana" at a character cell of 23 units for the title and 13
// for the section labels and the remark.
FontSpec ReportFont(int cellHeight) {
    return FontSpec{"Verdana", cellHeight, FW_NORMAL, FF_SWISS};
}

const char* DetectorName(int code) {
    switch (code) {
    case kDetectorAverage:
        return "AV";
    case kDetectorQuasiPeak:
        return "QP";
    case kDetectorPeak:
        return "PK";
    case kDetectorPeakAverage:
        return "PK+AV";
    default:
        return "";
    }
}

// Text fields hold code page 936; the context writes UTF-8.
template <std::size_t N> std::string FieldText(const char (&field)[N]) {
    return Cp936ToUtf8(GetTextField(field));
}

std::string Fixed(double value, int decimals) {
    return FormatFixed(value, decimals);
}

void Separator(Dc& dc, GdiHandle pen, int y) {
    dc.SelectObject(pen);
    dc.MoveTo(50, y);
    dc.LineTo(650, y);
}

// A section label in the right margin, in the section font and the label colour; the
// body font and colour are back afterwards.
void SectionLabel(Dc& dc, GdiHandle sectionFont, GdiHandle bodyFont, int y, std::string_view text) {
    dc.SelectObject(sectionFont);
    dc.SetTextColor(kLabelColor);
    dc.TextOut(652, y, text);
    dc.SelectObject(bodyFont);
    dc.SetTextColor(kBodyColor);
}

// The values of the parameter section: those of the receiver text file read last, or,
// before any was read, the settings with the time of drawing.
void DrawParameterValues(Dc& dc, const MeasurementParams& p, const DataStore& store,
                         const ReportTime& now) {
    if (store.textHeaderLoaded) {
        const TestHeader& h = store.testHeader;
        dc.TextOut(140, 70, FieldText(h.testorgan));
        dc.TextOut(390, 70, FieldText(h.operatorName));
        dc.TextOut(580, 70, FieldText(h.eut));
        dc.TextOut(140, 90, FieldText(h.testplace));
        dc.TextOut(390, 90, FieldText(h.testtime));
        dc.TextOut(140, 110, DetectorName(h.detector));
        dc.TextOut(390, 110, FieldText(h.ttime));
        // The file names no standard of its own in these places: the report says what
        // it is checked against now, as it does before any file was read.
        dc.TextOut(140, 130, FieldText(store.namesInForce.limitName));
        dc.TextOut(390, 130, FieldText(store.namesInForce.transducerName));
    } else {
        dc.TextOut(140, 70, FieldText(p.testorgan));
        dc.TextOut(390, 70, FieldText(p.operatorName));
        dc.TextOut(580, 70, FieldText(p.eut));
        dc.TextOut(140, 90, FieldText(p.testplace));
        dc.TextOut(390, 90, FormatReportTime(now));
        dc.TextOut(140, 110, DetectorName(p.detectorMode));
        dc.TextOut(390, 110, std::to_string(p.measureTimeMs));
        dc.TextOut(140, 130, FieldText(store.namesInForce.limitName));
        dc.TextOut(390, 130, FieldText(store.namesInForce.transducerName));
    }
}

bool MainRangeListed(const MeasurementParams& p) {
    return p.startFreq > 0 && p.stopFreq > 0;
}

// The further ranges listed: up to the first whose start or stop is not above 0.
int FurtherRangesListed(const MeasurementParams& p) {
    int n = 0;
    while (n < 4 && p.rangeStart[n] > 0 && p.rangeStop[n] > 0)
        ++n;
    return n;
}

// The scan ranges under their headings.
void DrawScanRanges(Dc& dc, const MeasurementParams& p) {
    dc.TextOut(50, 185, TrText("ReportPage", "Start(MHz)"));
    dc.TextOut(290, 185, TrText("ReportPage", "End(MHz)"));
    dc.TextOut(530, 185, TrText("ReportPage", "Step(MHz)"));
    const int skip = MainRangeListed(p) ? 0 : 1;
    if (skip == 0) {
        dc.TextOut(50, 205, Fixed(p.startFreq, 3));
        dc.TextOut(290, 205, Fixed(p.stopFreq, 3));
        dc.TextOut(530, 205, Fixed(p.freqStep, 3));
    }
    const int n = FurtherRangesListed(p);
    for (int j = 0; j < n; ++j) {
        const int y = 225 + 20 * j - 20 * skip;
        dc.TextOut(50, y, Fixed(p.rangeStart[j], 3));
        dc.TextOut(290, y, Fixed(p.rangeStop[j], 3));
        dc.TextOut(530, y, Fixed(p.rangeStep[j], 3));
    }
}

// The sheets of the printed report: where their rows must end, and the break from one
// to the next, which closes the sheet with its footer line where the report has one.
class Sheets final {
  public:
    // `sheetHeight` 0: one sheet without end, as the bitmap is.
    Sheets(Dc& dc, int sheetHeight, const SheetFooter* footer, int count)
        : dc_(dc), sheetHeight_(sheetHeight), footer_(sheetHeight > 0 ? footer : nullptr),
          count_(count),
          bodyHeight_(footer_ ? std::max(sheetHeight - kFooterRoom, 1) : sheetHeight) {}

    // Whether a row with its top at `rowY` ends above the foot of the sheet.
    bool Fits(int rowY) const { return bodyHeight_ <= 0 || rowY + 20 <= bodyHeight_; }

    void Next() {
        Foot();
        dc_.NewPage();
        ++number_;
    }

    // The footer line of the sheet drawn last.
    void Foot() {
        if (footer_)
            DrawFooterLine(dc_, sheetHeight_ - kFooterTextAbove, footer_->fileName,
                           SheetNumberText(number_, count_));
    }

    int Number() const { return number_; }

  private:
    Dc& dc_;
    const int sheetHeight_;
    const SheetFooter* const footer_;
    const int count_;
    const int bodyHeight_;
    int number_ = 1;
};

// A context that draws nothing: the report laid out on it tells how many sheets it
// takes before any of them is printed.
class NullDc final : public Dc {
  public:
    GdiHandle CreatePen(PenStyle, int, Color) override { return ++handles_; }
    GdiHandle CreateFont(const FontSpec&) override { return ++handles_; }
    GdiHandle SelectObject(GdiHandle) override { return 0; }
    void DeleteObject(GdiHandle) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    Point GetCurrentPosition() const override { return Point{}; }
    Color SetTextColor(Color) override { return 0; }
    Color SetBkColor(Color) override { return 0; }
    int SetBkMode(int) override { return OPAQUE; }
    void TextOut(int, int, std::string_view) override {}
    void FillSolidRect(const Rect&, Color) override {}
    void FillRect(const Rect&, Color) override {}
    void Rectangle(const Rect&) override {}

  private:
    GdiHandle handles_ = 0;
};

// The final-test tables, row by row. On one sheet a table's heading row stands one row
// above its first point and the average table's heading one free row below the last
// quasi-peak row. Where rows run past the bottom of a sheet they go on on the next,
// from the place where the second sheet of a long report begins.
class FinalTestTables final {
  public:
    // The levels in `unit`, the limit in `limitUnit`: a standard's own, where it knows
    // one, whatever the levels are in.
    FinalTestTables(Dc& dc, const DataStore& store, int d, Sheets& sheets, GdiHandle separatorPen,
                    GdiHandle sectionFont, GdiHandle bodyFont, const std::string& unit,
                    const std::string& limitUnit)
        : dc_(dc), store_(store), d_(d), sheets_(sheets), separatorPen_(separatorPen),
          sectionFont_(sectionFont), bodyFont_(bodyFont),
          levelHeading_(TrText("ReportPage", "lev(") + unit + ")"),
          limitHeading_(TrText("ReportPage", "Lim(") + limitUnit + ")") {}

    // The separator and label of the section, at the top `top` of the tables' room.
    void Section(int top) {
        Separator(dc_, separatorPen_, top + 20 * d_ + 20);
        SectionLabel(dc_, sectionFont_, bodyFont_, top + 20 * d_ + 14,
                     TrText("ReportPage", "final test"));
    }

    // One detector's table, its heading row at `headingY`: a row for each row of the
    // list, the rows the verdict judged and those it did not, whose limit (where the line
    // has none) and margin read "–". A margin over its limit is marked "*", as the list
    // judges it, whatever the report's coarser format makes of it. Returns the place of
    // the row after the last.
    int Table(int column, const std::vector<FinalTestRow>& rows, int headingY) {
        // A heading is never left alone at the foot of a sheet.
        if (!Fits(headingY + 20))
            headingY = NextSheet();
        Heading(column, headingY);
        int y = headingY + 20;
        for (const FinalTestRow& row : rows) {
            if (!Fits(y)) {
                Heading(column, NextSheet());
                y = 20 * d_ + 50;
            }
            dc_.TextOut(130, y, Fixed(row.freq, 3));
            dc_.TextOut(280, y, Fixed(row.level, 1));
            dc_.TextOut(430, y, row.limit ? Fixed(*row.limit, 1) : kNoValue);
            dc_.TextOut(580, y,
                        row.margin ? Fixed(*row.margin, 1) + (row.Over() ? "*" : "") : kNoValue);
            y += 20;
        }
        return y;
    }

    // The lines of the verdict from `y`, in the report's own face, kept together: on a
    // further sheet where this one has no room for all of them.
    void Lines(int y, const std::vector<ReportLine>& lines) {
        if (!lines.empty() && !Fits(y + 20 * (static_cast<int>(lines.size()) - 1)))
            y = NextSheet();
        dc_.SelectObject(sectionFont_);
        for (const ReportLine& line : lines) {
            if (!Fits(y)) // more lines than a sheet holds
                y = NextSheet();
            dc_.TextOut(line.x, y, ShortenedText(dc_, line.text, 650 - line.x));
            y += 20;
        }
        dc_.SelectObject(bodyFont_);
    }

  private:
    static constexpr std::string_view kNoValue = "\u2013";

    bool Fits(int rowY) const { return sheets_.Fits(rowY); }

    // Starts a further sheet as the second one starts; returns where its heading goes.
    int NextSheet() {
        sheets_.Next();
        Section(0);
        return 20 * d_ + 30;
    }

    void Heading(int column, int y) {
        dc_.TextOut(130, y, TrText("ReportPage", "freq(MHz)"));
        dc_.TextOut(280, y, levelHeading_);
        dc_.TextOut(430, y, limitHeading_);
        dc_.TextOut(580, y, TrText("ReportPage", "△(lev-Lim)"));
        dc_.SetTextColor(kLabelColor);
        // Levels the peak search took from the main trace are no quasi-peak readings.
        const bool peaks = column == 0 && store_.finalTestsFromPeaks;
        dc_.TextOut(50, y,
                    column == 0 ? (peaks ? TrText("ReportPage", "(QP) PK") : "(QP)") : "(AV)");
        dc_.SetTextColor(kBodyColor);
    }

    Dc& dc_;
    const DataStore& store_;
    const int d_;
    Sheets& sheets_;
    const GdiHandle separatorPen_;
    const GdiHandle sectionFont_;
    const GdiHandle bodyFont_;
    const std::string levelHeading_;
    const std::string limitHeading_;
};

// Everything of the report under the graph, from the break to a fresh sheet that long
// tables take: the tables, the verdict's line and its grounds.
void DrawTablesPart(Dc& dc, const PlotView& view, const Judgement& judgement, int forPrinter, int d,
                    int count, const Rect& graph, Sheets& sheets, GdiHandle separatorPen,
                    GdiHandle sectionFont, GdiHandle bodyFont, const std::string& unit) {
    const DataStore& store = view.store;
    // Long tables start on a fresh sheet, from its top.
    int top = 570;
    if (forPrinter == 1 && count > kPointsOnFirstSheet) {
        sheets.Next();
        top = 0;
    }

    const bool haveQp = !judgement.rows[0].empty();
    const bool haveAv = !judgement.rows[1].empty();
    FinalTestTables tables(dc, store, d, sheets, separatorPen, sectionFont, bodyFont, unit,
                           judgement.limitUnit.value_or(unit));
    if (haveQp || haveAv)
        tables.Section(top);
    // Where the next quasi-peak row would stand; the average heading keeps a free row.
    int next = top + 20 * d + 50;
    if (haveQp)
        next = tables.Table(0, judgement.rows[0], top + 20 * d + 30);
    if (haveAv)
        next = tables.Table(1, judgement.rows[1], next + 20);
    else if (!haveQp)
        next = graph.bottom + 80; // no table: as far under the graph as a first heading
    tables.Lines(next, ReportVerdictLines(judgement));
}

// The judgement the report shows: the caller's, or one of its own.
const Judgement& JudgementOf(const PlotView& view, std::optional<Judgement>& own) {
    if (view.judgement)
        return *view.judgement;
    return own.emplace(JudgeMeasurement(view.store));
}

} // namespace

std::string SheetNumberText(int sheet, int sheets) {
    return QCoreApplication::translate("ReportPage", "第 %1 页 / 共 %2 页")
        .arg(sheet)
        .arg(sheets)
        .toStdString();
}

void DrawFooterLine(Dc& dc, int y, std::string_view name, std::string_view number) {
    const GdiHandle font = dc.CreateFont(ReportFont(13));
    const GdiHandle previousFont = dc.SelectObject(font);
    const Color previousColor = dc.SetTextColor(kBodyColor);
    int numberX = 650;
    if (!number.empty()) {
        numberX = 650 - dc.GetTextWidth(number);
        dc.TextOut(numberX, y, number);
    }
    // A long name gives way to the number, a gap of a few characters before it.
    if (!name.empty())
        dc.TextOut(50, y, ShortenedText(dc, std::string(name), numberX - 50 - 20));
    dc.SetTextColor(previousColor);
    dc.SelectObject(previousFont);
    dc.DeleteObject(font);
}

int ReportSheetCount(const PlotView& view, int bodyHeight) {
    NullDc dc;
    const int d = ScanRangeShift(view.params);
    const int count = CountFinalTestPoints(view.store.finalTests);
    Sheets sheets(dc, bodyHeight, nullptr, 0);
    std::optional<Judgement> own;
    DrawTablesPart(dc, view, JudgementOf(view, own), 1, d, count, ReportGraphRect(1, d, count),
                   sheets, dc.CreatePen(PS_DOT, 1, kSeparatorColor), dc.CreateFont(ReportFont(13)),
                   0, LevelUnitText(view.params, view.store));
    return sheets.Number();
}

std::string ReportResultText(const Judgement& judgement) {
    std::string text = TrText("ReportPage", "Result: ") + VerdictWord(judgement.verdict);
    // A pass of the final tests needs no more words; every other verdict says why.
    const bool plainPass =
        judgement.verdict == VerdictKind::Pass && judgement.reason == VerdictReason::None;
    if (const std::string reason = ReasonText(judgement); !plainPass && !reason.empty())
        text += " (" + reason + ")";
    return text;
}

std::vector<ReportLine> ReportVerdictLines(const Judgement& judgement) {
    std::vector<std::string> texts = ReportGroundsLines(judgement);
    texts.insert(texts.begin(), ReportResultText(judgement));
    // Broken by the width a context that cannot measure guesses, so that the lines are
    // as many on every device, the picture's height known before it is drawn.
    constexpr int kIndent = 20;
    std::vector<ReportLine> lines;
    for (const std::string& text : texts) {
        const std::vector<std::string> pieces =
            WrapText(&Dc::GuessTextWidth, text, 600 - kIndent - 40);
        for (std::size_t i = 0; i < pieces.size(); ++i)
            lines.push_back(ReportLine{i == 0 ? 50 : 50 + kIndent, pieces[i]});
    }
    return lines;
}

std::vector<std::string> ReportGroundsLines(const Judgement& judgement) {
    const Judgement& j = judgement;
    std::vector<std::string> lines;
    lines.push_back(TrText("ReportPage", "Limit: ") + LimitText(j));
    std::string rows = TrText("ReportPage", "Rows judged: ") + "QP " +
                       std::to_string(j.judgedRows[0]) + ", AV " + std::to_string(j.judgedRows[1]);
    if (!j.notJudged.empty())
        rows += TrText("ReportPage", "; not judged: ") + std::to_string(j.notJudged.size());
    lines.push_back(rows);
    // Every row not judged is marked in its table; the first few are named here.
    constexpr std::size_t kNamed = 5;
    for (std::size_t k = 0; k < j.notJudged.size() && k < kNamed; ++k)
        lines.push_back(TrText("ReportPage", "Not judged: ") + NotJudgedRowText(j.notJudged[k]));
    if (j.notJudged.size() > kNamed)
        lines.push_back(TrText("ReportPage", "Not judged: ") + "... " +
                        std::to_string(j.notJudged.size() - kNamed) +
                        TrText("ReportPage", " more, marked \u2013 in the tables"));
    if (j.scan[0].compared + j.scan[1].compared > 0) {
        std::string scan = TrText("ReportPage", "Scan: ");
        for (int line = 0; line < 2; ++line) {
            const ScanAgainstLine& s = j.scan[line];
            if (s.compared == 0)
                continue;
            if (line == 1 && j.scan[0].compared > 0)
                scan += "; ";
            scan += std::string(line == 0 ? "QP " : "AV ") + SignedMargin3(s.margin) + " dB at " +
                    FormatFixed(s.freq, 3) + " MHz";
        }
        lines.push_back(scan);
    }
    std::string transducer = TrText("ReportPage", "Transducer: ") + TransducerText(j, 0);
    if (!j.transducer[1].empty())
        transducer += "; AV " + TransducerText(j, 1);
    lines.push_back(transducer);
    return lines;
}

ReportTime CurrentReportTime() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return ReportTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                      local.tm_min};
}

std::string FormatReportTime(const ReportTime& time) {
    std::string out;
    AppendTestTime(out, time.year, time.month, time.day, time.hour, time.minute);
    return out;
}

int ScanRangeShift(const MeasurementParams& params) {
    return FurtherRangesListed(params) - (MainRangeListed(params) ? 0 : 1);
}

int CountFinalTestPoints(const FinalTestTable& table) {
    return ListedRowCount(table, 0) + ListedRowCount(table, 1);
}

Rect ReportGraphRect(int forPrinter, int d, int pointCount) {
    Rect rect{80, 280 + 20 * d, 650, 520 + 20 * d};
    // On paper the graph takes the room of the tables when they are empty or go on the
    // next sheet anyway.
    if (forPrinter == 1 && (pointCount > kPointsOnFirstSheet || pointCount == 0))
        rect.bottom = 670 + 20 * d;
    return rect;
}

void DrawReport(Dc& dc, int forPrinter, const PlotView& view, const ReportTime& now,
                int sheetHeight, const SheetFooter* footer) {
    const MeasurementParams& p = view.params;
    const DataStore& store = view.store;

    {
        const GdiHandle titleFont = dc.CreateFont(ReportFont(23));
        const GdiHandle previous = dc.SelectObject(titleFont);
        dc.SetTextColor(kBodyColor);
        dc.TextOut(285, 20, TrText("ReportPage", "EMI TEST REPORT"));
        dc.SelectObject(previous);
        dc.DeleteObject(titleFont);
    }
    std::optional<Judgement> own;
    const Judgement& judgement = JudgementOf(view, own);

    const GdiHandle sectionFont = dc.CreateFont(ReportFont(13));
    const GdiHandle separatorPen = dc.CreatePen(PS_DOT, 1, kSeparatorColor);
    const GdiHandle bodyFont = dc.SelectObject(sectionFont);
    const GdiHandle previousPen = dc.SelectObject(separatorPen);

    // The verdict first, at the top of the first sheet beside the title; its reason and
    // grounds follow the tables.
    const std::string headline = TrText("ReportPage", "Result: ") + VerdictWord(judgement.verdict);
    dc.TextOut(650 - dc.GetTextWidth(headline), 30, headline);

    // Parameters.
    dc.MoveTo(50, 62);
    dc.LineTo(650, 62);
    dc.SetTextColor(kLabelColor);
    dc.TextOut(652, 56, TrText("ReportPage", "parameter"));
    dc.SetTextColor(kBodyColor);
    dc.SelectObject(bodyFont);
    dc.TextOut(50, 70, TrText("ReportPage", "Organization:"));
    dc.TextOut(290, 70, TrText("ReportPage", "Operator:"));
    dc.TextOut(530, 70, TrText("ReportPage", "EUT:"));
    dc.TextOut(50, 90, TrText("ReportPage", "Place:"));
    dc.TextOut(290, 90, TrText("ReportPage", "Time:"));
    dc.TextOut(50, 110, TrText("ReportPage", "Detector:"));
    dc.TextOut(290, 110, TrText("ReportPage", "Test-time(ms):"));
    dc.TextOut(50, 130, TrText("ReportPage", "Limit:"));
    dc.TextOut(290, 130, TrText("ReportPage", "Transductor:"));
    dc.TextOut(50, 150, TrText("ReportPage", "Remark:"));
    DrawParameterValues(dc, p, store, now);
    dc.SelectObject(sectionFont);
    dc.TextOut(120, 153,
               store.textHeaderLoaded ? FieldText(store.testHeader.remark) : FieldText(p.remark));

    // Scan ranges; everything below moves with their number.
    Separator(dc, separatorPen, 180);
    SectionLabel(dc, sectionFont, bodyFont, 174, TrText("ReportPage", "freq, step"));
    const std::string unit = LevelUnitText(p, store);
    DrawScanRanges(dc, p);
    const int d = ScanRangeShift(p);

    // The graph.
    Separator(dc, separatorPen, 235 + 20 * d);
    SectionLabel(dc, sectionFont, bodyFont, 229 + 20 * d, TrText("ReportPage", "scan result"));
    dc.TextOut(50, 240 + 20 * d, unit);
    // The scans the graph compares with, named beside the unit, where the row is free.
    const std::string references = ReferenceNamesLine(view, dc, 650 - kReferenceNamesX);
    if (!references.empty())
        dc.TextOut(kReferenceNamesX, 240 + 20 * d, references);
    const int count = forPrinter == 1 ? CountFinalTestPoints(store.finalTests) : 0;
    const Rect graph = ReportGraphRect(forPrinter, d, count);
    DrawPlotFrame(view, dc, 1, graph);

    // On paper the footers need the number of sheets before the first is done.
    const int paperHeight = forPrinter == 1 ? sheetHeight : 0;
    const bool footed = footer && paperHeight > 0;
    PlotView judged = view;
    judged.judgement = &judgement;
    const int sheetCount =
        footed ? ReportSheetCount(judged, std::max(paperHeight - kFooterRoom, 1)) : 0;
    Sheets sheets(dc, paperHeight, footed ? footer : nullptr, sheetCount);
    DrawTablesPart(dc, judged, judgement, forPrinter, d, count, graph, sheets, separatorPen,
                   sectionFont, bodyFont, unit);
    sheets.Foot();

    dc.SelectObject(previousPen);
    dc.SelectObject(bodyFont);
    dc.DeleteObject(separatorPen);
    dc.DeleteObject(sectionFont);
}
