// The report page as drawing calls: every text, separator and the graph's rectangle at
// its place, for the shapes a report takes (scan ranges, final-test points, paper or
// bitmap).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "record/ReceiverText.h"
#include "report/ReportPage.h"
#include "ReportFixture.h"
#include "support/FinalTests.h"
#include "support/RecordingDc.h"
#include "support/TestSupport.h"

namespace {

constexpr Color kBody = Rgb(1, 1, 1);
constexpr Color kRed = Rgb(255, 0, 0);
const RecordedPen kSeparatorPen{PS_DOT, 1, Rgb(0, 0, 255)};
const FontSpec kTitleFont{"Verdana", 23, FW_NORMAL, FF_SWISS};
const FontSpec kSectionFont{"Verdana", 13, FW_NORMAL, FF_SWISS};
const FontSpec kBodyFont = RecordingDc::StockFont();

struct Drawn {
    RecordingDc dc;
    Drawn(const ReportFixture& r, int forPrinter, int sheetHeight = 0) {
        DrawReport(dc, forPrinter, r.View(), r.now, sheetHeight);
    }

    // The texts written at (x, y), in order.
    std::vector<std::string> At(int x, int y) const {
        std::vector<std::string> found;
        for (const TextRecord& t : dc.texts)
            if (t.at == Point{x, y})
                found.push_back(t.text);
        return found;
    }
    std::optional<TextRecord> Find(std::string_view text) const {
        for (const TextRecord& t : dc.texts)
            if (t.text == text)
                return t;
        return std::nullopt;
    }
    // The first text that begins so.
    std::optional<TextRecord> FindStarting(std::string_view start) const {
        for (const TextRecord& t : dc.texts)
            if (t.text.starts_with(start))
                return t;
        return std::nullopt;
    }
    std::vector<int> SeparatorYs() const {
        std::vector<int> ys;
        for (const LineRecord& l : dc.LinesWithPen(kSeparatorPen)) {
            EXPECT_EQ(l.from.x, 50);
            EXPECT_EQ(l.to.x, 650);
            EXPECT_EQ(l.from.y, l.to.y);
            ys.push_back(l.from.y);
        }
        return ys;
    }
    // The graph's rectangle, told by the border the plot frame draws in near-black.
    Rect Graph() const {
        const auto chains = dc.Polylines(kBody);
        EXPECT_EQ(chains.size(), 1u) << dc.Log();
        if (chains.empty() || chains[0].size() != 5)
            return Rect{};
        const auto& c = chains[0];
        return Rect{c[0].x, c[0].y, c[2].x, c[2].y};
    }
    // The position in the call list of the first text `text`, or of the page break.
    std::size_t IndexOfText(std::string_view text) const {
        for (std::size_t i = 0; i < dc.calls.size(); ++i)
            if (auto* t = std::get_if<TextRecord>(&dc.calls[i]); t && t->text == text)
                return i;
        return dc.calls.size();
    }
    std::size_t IndexOfPageBreak() const {
        for (std::size_t i = 0; i < dc.calls.size(); ++i)
            if (std::holds_alternative<NewPageRecord>(dc.calls[i]))
                return i;
        return dc.calls.size();
    }
    // The texts of each sheet, in order.
    std::vector<std::vector<TextRecord>> Sheets() const { return TextsBySheet(dc); }
};

TEST(ReportPage, FixedTextsInTheirFontsColoursAndPlaces) {
    ReportFixture r;
    Drawn drawn(r, 0);
    struct Expected {
        const char* text;
        Point at;
        Color color;
        FontSpec font;
    };
    const Expected expected[] = {
        {"EMI TEST REPORT", {285, 20}, kBody, kTitleFont},
        {"parameter", {652, 56}, kRed, kSectionFont},
        {"Organization:", {50, 70}, kBody, kBodyFont},
        {"Operator:", {290, 70}, kBody, kBodyFont},
        {"EUT:", {530, 70}, kBody, kBodyFont},
        {"Place:", {50, 90}, kBody, kBodyFont},
        {"Time:", {290, 90}, kBody, kBodyFont},
        {"Detector:", {50, 110}, kBody, kBodyFont},
        {"Test-time(ms):", {290, 110}, kBody, kBodyFont},
        {"Limit:", {50, 130}, kBody, kBodyFont},
        {"Transductor:", {290, 130}, kBody, kBodyFont},
        {"Remark:", {50, 150}, kBody, kBodyFont},
        {"freq, step", {652, 174}, kRed, kSectionFont},
        {"Start(MHz)", {50, 185}, kBody, kBodyFont},
        {"End(MHz)", {290, 185}, kBody, kBodyFont},
        {"Step(MHz)", {530, 185}, kBody, kBodyFont},
        {"scan result", {652, 229}, kRed, kSectionFont},
        {"dBuV", {50, 240}, kBody, kBodyFont},
    };
    for (const Expected& e : expected) {
        auto t = drawn.Find(e.text);
        ASSERT_TRUE(t) << e.text;
        EXPECT_EQ(t->at, e.at) << e.text;
        EXPECT_EQ(t->color, e.color) << e.text;
        EXPECT_EQ(t->font, e.font) << e.text;
    }
    // The title comes first; the body texts use the font the context started with.
    ASSERT_FALSE(drawn.dc.texts.empty());
    EXPECT_EQ(drawn.dc.texts.front().text, "EMI TEST REPORT");
    EXPECT_EQ(drawn.Find("Organization:")->fontHandle, RecordingDc::kStockFont);
    EXPECT_EQ(drawn.SeparatorYs(), (std::vector<int>{62, 180, 235}));
    EXPECT_TRUE(drawn.dc.IsClean()) << drawn.dc.Log();
}

// d counts the scan ranges shown beyond one; everything from the third separator down
// moves by 20·d.
TEST(ReportPage, ScanRangesShiftEverythingBelowThem) {
    struct Case {
        bool mainRange;
        int furtherRanges;
        int d;
        std::vector<int> rangeRows; // y of each range's values
    };
    const Case cases[] = {
        {true, 0, 0, {205}},           {true, 4, 4, {205, 225, 245, 265, 285}}, {false, 0, -1, {}},
        {false, 2, 1, {205, 225}}, // without the first range the others move up
        {true, 2, 2, {205, 225, 245}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "d = " << c.d);
        ReportFixture r;
        if (!c.mainRange)
            r.params.stopFreq = 0;
        r.FurtherRanges(c.furtherRanges);
        r.Points(1, 0);
        const int d = c.d;
        for (int forPrinter : {0, 1}) {
            Drawn drawn(r, forPrinter);
            std::vector<int> rows;
            for (int y = 205; y < 235 + 20 * d; y += 20)
                if (!drawn.At(50, y).empty())
                    rows.push_back(y);
            EXPECT_EQ(rows, c.rangeRows);
            if (c.mainRange) {
                EXPECT_EQ(drawn.At(50, 205), std::vector<std::string>{"0.150"});
            }
            if (c.furtherRanges > 0) {
                EXPECT_EQ(drawn.At(290, c.rangeRows[c.mainRange ? 1 : 0]),
                          std::vector<std::string>{"130.000"});
            }
            EXPECT_EQ(drawn.SeparatorYs(),
                      (std::vector<int>{62, 180, 235 + 20 * d, 570 + 20 * d + 20}));
            EXPECT_EQ(drawn.Find("scan result")->at, (Point{652, 229 + 20 * d}));
            EXPECT_EQ(drawn.At(50, 240 + 20 * d), std::vector<std::string>{"dBuV"});
            EXPECT_EQ(drawn.Graph(), (Rect{80, 280 + 20 * d, 650, 520 + 20 * d}));
            EXPECT_EQ(drawn.Find("final test")->at, (Point{652, 570 + 20 * d + 14}));
            EXPECT_EQ(drawn.Find("(QP)")->at, (Point{50, 570 + 20 * d + 30}));
            EXPECT_TRUE(drawn.dc.IsClean()) << drawn.dc.Log();
        }
    }
}

// On paper the graph grows when there are no tables or they go on a second sheet; the
// tables then start at the top of that sheet.
TEST(ReportPage, GraphHeightAndPageBreak) {
    struct Case {
        int forPrinter;
        int qp;
        int av;
        int graphBottom;
        bool pageBreak;
    };
    const Case cases[] = {
        {0, 0, 0, 520, false}, {1, 0, 0, 670, false},   {1, 3, 2, 520, false},
        {1, 9, 8, 520, false}, {1, 9, 9, 670, true},    {1, 18, 0, 670, true},
        {0, 9, 9, 520, false}, {0, 60, 60, 520, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "forPrinter " << c.forPrinter << ", " << c.qp << " QP, " << c.av << " AV");
        ReportFixture r;
        r.FurtherRanges(1); // d = 1
        r.Points(c.qp, c.av);
        Drawn drawn(r, c.forPrinter);
        EXPECT_EQ(drawn.Graph(), (Rect{80, 300, 650, c.graphBottom + 20}));
        EXPECT_EQ(drawn.dc.pages, c.pageBreak ? 1 : 0);
        const int top = c.pageBreak ? 0 : 570;
        if (c.qp + c.av > 0) {
            EXPECT_EQ(drawn.Find("final test")->at, (Point{652, top + 20 + 14}));
            EXPECT_EQ(drawn.At(130, top + 20 + 30), std::vector<std::string>{"freq(MHz)"});
        }
        // Every point has its row; the last one lies where the layout puts it.
        std::vector<int> rows;
        for (const TextRecord& t : drawn.dc.texts)
            if (t.at.x == 130 && t.text != "freq(MHz)")
                rows.push_back(t.at.y);
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.qp + c.av));
        if (c.av > 0) {
            EXPECT_EQ(rows.back(), top + 20 + 90 + 20 * c.qp + 20 * (c.av - 1));
        } else if (c.qp > 0) {
            EXPECT_EQ(rows.back(), top + 20 + 50 + 20 * (c.qp - 1));
        }
        if (c.pageBreak) {
            // The break lies between the graph and the tables.
            EXPECT_LT(drawn.IndexOfText("0.150 MHz"), drawn.IndexOfPageBreak());
            EXPECT_LT(drawn.IndexOfPageBreak(), drawn.IndexOfText("final test"));
        }
        EXPECT_TRUE(drawn.dc.IsClean()) << drawn.dc.Log();
    }
}

// Every text of the tables, in order: 3 quasi-peak and 2 average points on paper.
TEST(ReportPage, FinalTestTablesRowByRow) {
    ReportFixture r;
    r.FurtherRanges(1); // d = 1
    r.Points(3, 2);
    SetFinalTestAt(r.store.finalTests, 0, 0).level = 45.26f;
    SetFinalTestAt(r.store.finalTests, 1, 1).level = 47.3f;
    Drawn drawn(r, 1);
    EXPECT_EQ(drawn.Graph(), (Rect{80, 300, 650, 540}));
    EXPECT_EQ(drawn.dc.pages, 0);

    struct Expected {
        const char* text;
        Point at;
        Color color;
    };
    const Expected expected[] = {
        {"final test", {652, 604}, kRed},
        {"freq(MHz)", {130, 620}, kBody},
        {"lev(dBuV)", {280, 620}, kBody},
        {"Lim(dBuV)", {430, 620}, kBody},
        {"△(lev-Lim)", {580, 620}, kBody},
        {"(QP)", {50, 620}, kRed},
        {"0.200", {130, 640}, kBody},
        {"45.3", {280, 640}, kBody},
        {"56.0", {430, 640}, kBody},
        {"-10.7", {580, 640}, kBody},
        {"0.300", {130, 660}, kBody},
        {"41.0", {280, 660}, kBody},
        {"56.0", {430, 660}, kBody},
        {"-15.0", {580, 660}, kBody},
        {"0.400", {130, 680}, kBody},
        {"42.0", {280, 680}, kBody},
        {"56.0", {430, 680}, kBody},
        {"-14.0", {580, 680}, kBody},
        {"freq(MHz)", {130, 720}, kBody},
        {"lev(dBuV)", {280, 720}, kBody},
        {"Lim(dBuV)", {430, 720}, kBody},
        {"△(lev-Lim)", {580, 720}, kBody},
        {"(AV)", {50, 720}, kRed},
        {"0.250", {130, 740}, kBody},
        {"30.0", {280, 740}, kBody},
        {"46.0", {430, 740}, kBody},
        {"-16.0", {580, 740}, kBody},
        {"0.350", {130, 760}, kBody},
        {"47.3", {280, 760}, kBody},
        {"46.0", {430, 760}, kBody},
        {"1.3*", {580, 760}, kBody},
        {"Result: FAIL (worst margin +1.300 dB at 0.350 MHz, AV)", {50, 780}, kBody},
        // The grounds of the verdict under it.
        {"Limit: Flat (library)", {50, 800}, kBody},
        {"Rows judged: QP 3, AV 2", {50, 820}, kBody},
        {"Transducer: none", {50, 840}, kBody},
    };
    const std::size_t first = drawn.IndexOfText("final test");
    std::vector<TextRecord> tail;
    for (std::size_t i = first; i < drawn.dc.calls.size(); ++i)
        if (auto* t = std::get_if<TextRecord>(&drawn.dc.calls[i]))
            tail.push_back(*t);
    ASSERT_EQ(tail.size(), std::size(expected));
    for (std::size_t i = 0; i < tail.size(); ++i) {
        EXPECT_EQ(tail[i].text, expected[i].text) << i;
        EXPECT_EQ(tail[i].at, expected[i].at) << expected[i].text;
        EXPECT_EQ(tail[i].color, expected[i].color) << expected[i].text;
        // The label, the verdict and its grounds.
        const bool ownFace = i == 0 || i + 4 >= tail.size();
        EXPECT_EQ(tail[i].font, ownFace ? kSectionFont : kBodyFont) << expected[i].text;
    }
    EXPECT_EQ(drawn.SeparatorYs(), (std::vector<int>{62, 180, 255, 610}));
}

// A table is drawn only when its column has a first point; the average table moves up
// when there is no quasi-peak one. Without any point the tables' part is empty.
TEST(ReportPage, TablesPresentOnlyForTheirColumns) {
    struct Case {
        int qp;
        int av;
        std::optional<int> qpHeading;
        std::optional<int> avHeading;
    };
    const Case cases[] = {
        {3, 2, 600, 700},
        {0, 2, std::nullopt, 640},
        {3, 0, 600, std::nullopt},
        {0, 0, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qp << " QP, " << c.av << " AV");
        ReportFixture r;
        r.Points(c.qp, c.av);
        Drawn drawn(r, 1);
        auto y = [&](const char* tag) -> std::optional<int> {
            auto t = drawn.Find(tag);
            return t ? std::optional<int>(t->at.y) : std::nullopt;
        };
        EXPECT_EQ(y("(QP)"), c.qpHeading);
        EXPECT_EQ(y("(AV)"), c.avHeading);
        const bool any = c.qp + c.av > 0;
        EXPECT_EQ(y("final test"), any ? std::optional<int>(584) : std::nullopt);
        EXPECT_EQ(drawn.SeparatorYs().size(), any ? 4u : 3u);
        if (!any) {
            EXPECT_FALSE(drawn.Find("freq(MHz)"));
            // Nothing is written below the graph but its range labels, and the verdict
            // with its grounds as far under it as a first heading would stand.
            const auto result = drawn.Find("Result: none (the file's frequencies lie outside "
                                           "the limit)");
            ASSERT_TRUE(result);
            EXPECT_EQ(result->at.y, 670 + 80);
            for (const TextRecord& t : drawn.dc.texts)
                EXPECT_TRUE(t.at.y <= 670 + 30 || t.at.y >= result->at.y) << t.text;
        }
    }
}

TEST(ReportPage, ParametersFromTheSettingsBeforeAReceiverFileWasRead) {
    ReportFixture r;
    SetTextField(r.params.testorgan, Cp936("EMC-Lab"));
    SetTextField(r.params.operatorName, Cp936("张工"));
    SetTextField(r.params.eut, Cp936("PSU"));
    SetTextField(r.params.testplace, Cp936("屏蔽室1"));
    SetTextField(r.params.limitName, Cp936("CISPR32B"));
    SetTextField(r.params.transducerName, Cp936("LISN"));
    SetTextField(r.params.remark, Cp936("满载"));
    r.params.measureTimeMs = 20;
    TakeTablesAsChosen(r.params, r.store); // as the start-up does
    Drawn drawn(r, 0);
    EXPECT_EQ(drawn.At(140, 70), std::vector<std::string>{"EMC-Lab"});
    EXPECT_EQ(drawn.At(390, 70), std::vector<std::string>{"张工"});
    EXPECT_EQ(drawn.At(580, 70), std::vector<std::string>{"PSU"});
    EXPECT_EQ(drawn.At(140, 90), std::vector<std::string>{"屏蔽室1"});
    EXPECT_EQ(drawn.At(390, 90), std::vector<std::string>{"2006/5/7/9:5"});
    EXPECT_EQ(drawn.At(140, 110), std::vector<std::string>{"PK"});
    EXPECT_EQ(drawn.At(390, 110), std::vector<std::string>{"20"});
    EXPECT_EQ(drawn.At(140, 130), std::vector<std::string>{"CISPR32B"});
    EXPECT_EQ(drawn.At(390, 130), std::vector<std::string>{"LISN"});
    EXPECT_EQ(drawn.Find("满载")->at, (Point{120, 153}));
    EXPECT_EQ(drawn.Find("满载")->font, kSectionFont);
    EXPECT_EQ(FormatReportTime(ReportTime{2026, 12, 21, 14, 30}), "2026/12/21/14:30");
}

TEST(ReportPage, ParametersFromTheReceiverFileAfterOneWasRead) {
    ReportFixture r;
    SetTextField(r.params.testorgan, Cp936("Settings"));
    SetTextField(r.params.remark, Cp936("settings remark"));
    const std::string file = Cp936("operator:Zhang\r\n"
                                   "testorgan:EMC-Lab\r\n"
                                   "eut:PSU-65W\r\n"
                                   "testplace:屏蔽室1\r\n"
                                   "testtime:2026/12/21/14:5\r\n"
                                   "detector:3\r\n"
                                   "ttime:50\r\n"
                                   "remark:L1,满载\r\n"
                                   "startfreq:0.150 endfreq:30.000 freqstep:0.005\r\n"
                                   "scandata:\r\n"
                                   "freq:0.15 lev:24.97\r\n");
    resetForTextFile(r.params, r.store);
    readReceiverTextBuffer(file, r.params, r.store);
    ASSERT_TRUE(r.store.textHeaderLoaded);
    Drawn drawn(r, 0);
    EXPECT_EQ(drawn.At(140, 70), std::vector<std::string>{"EMC-Lab"});
    EXPECT_EQ(drawn.At(390, 70), std::vector<std::string>{"Zhang"});
    EXPECT_EQ(drawn.At(580, 70), std::vector<std::string>{"PSU-65W"});
    EXPECT_EQ(drawn.At(140, 90), std::vector<std::string>{"屏蔽室1"});
    EXPECT_EQ(drawn.At(390, 90), std::vector<std::string>{"2026/12/21/14:5"});
    EXPECT_EQ(drawn.At(140, 110), std::vector<std::string>{"PK+AV"});
    EXPECT_EQ(drawn.At(390, 110), std::vector<std::string>{"50"});
    EXPECT_EQ(drawn.At(120, 153), std::vector<std::string>{"L1,满载"});

    // The report names the standard and the transducer in force when it is drawn: those
    // the file named, or what the settings chose since.
    const std::string named = Cp936("limitfilename:CISPR32B\r\ntdrfilename:LISN 2\r\n");
    resetForTextFile(r.params, r.store);
    readReceiverTextBuffer(file + named, r.params, r.store);
    Drawn withNames(r, 1);
    EXPECT_EQ(withNames.At(140, 130), std::vector<std::string>{"CISPR32B"});
    EXPECT_EQ(withNames.At(390, 130), std::vector<std::string>{"LISN 2"});
    SetTextField(r.params.limitName, Cp936("FCC15B"));
    ClearTextField(r.params.transducerName);
    TakeTablesAsChosen(r.params, r.store); // as confirming the settings does
    Drawn changed(r, 0);
    EXPECT_EQ(changed.At(140, 130), std::vector<std::string>{"FCC15B"});
    EXPECT_EQ(changed.At(390, 130), std::vector<std::string>{""});
}

// On paper the tables go on over as many sheets as their rows need: each further sheet
// starts as the second one does, with the separator, the label and the heading of the
// table that goes on, and no row runs past the bottom of a sheet.
TEST(ReportPage, LongTablesGoOnOverFurtherSheets) {
    constexpr int kSheet = 1122; // A4 without margins, in 1/96 inch
    for (int ranges : {0, 4}) {
        SCOPED_TRACE(testing::Message() << "further ranges " << ranges);
        ReportFixture r;
        r.FurtherRanges(ranges);
        const int d = ranges;
        r.Points(100, 100);
        Drawn drawn(r, 1, kSheet);
        const auto sheets = drawn.Sheets();
        ASSERT_GE(sheets.size(), 5u);
        EXPECT_EQ(drawn.dc.pages, static_cast<int>(sheets.size()) - 1);

        std::vector<std::string> frequencies;
        for (std::size_t s = 1; s < sheets.size(); ++s) {
            const auto& texts = sheets[s];
            ASSERT_GE(texts.size(), 6u);
            EXPECT_EQ(texts[0].text, "final test");
            EXPECT_EQ(texts[0].at, (Point{652, 20 * d + 14}));
            EXPECT_EQ(texts[1].text, "freq(MHz)");
            EXPECT_EQ(texts[1].at, (Point{130, 20 * d + 30}));
            for (const TextRecord& t : texts) {
                EXPECT_LE(t.at.y + 20, kSheet) << t.text;
                if (t.at.x == 130 && t.text != "freq(MHz)")
                    frequencies.push_back(t.text);
            }
        }
        // Every row once, the quasi-peak table first.
        ASSERT_EQ(frequencies.size(), 200u);
        EXPECT_EQ(frequencies[0], "0.200");
        EXPECT_EQ(frequencies[99], "10.100");
        EXPECT_EQ(frequencies[100], "0.250");
        EXPECT_EQ(frequencies[199], "10.150");
        const std::vector<int> separators = drawn.SeparatorYs();
        EXPECT_EQ(separators.size(), 3 + sheets.size() - 1);
        EXPECT_TRUE(drawn.dc.IsClean()) << drawn.dc.Log();
    }

    // Where the average table starts on a sheet of its own it heads it as the first.
    ReportFixture r;
    r.Points(52, 3);
    Drawn drawn(r, 1, kSheet);
    const auto sheets = drawn.Sheets();
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[2][1].at, (Point{130, 30}));
    EXPECT_EQ(sheets[2][5].text, "(AV)");
    EXPECT_EQ(sheets[2][6].at, (Point{130, 50}));

    // The bitmap has no sheets: every row on the one picture.
    Drawn picture(r, 0);
    EXPECT_EQ(picture.dc.pages, 0);
}

TEST(ReportPage, DetectorAndUnitNames) {
    const std::pair<int, const char*> detectors[] = {{0, "AV"},    {1, "QP"}, {2, "PK"},
                                                     {3, "PK+AV"}, {4, ""},   {-1, ""}};
    for (auto [code, name] : detectors) {
        ReportFixture settings;
        settings.params.detectorMode = code;
        EXPECT_EQ(Drawn(settings, 0).At(140, 110), std::vector<std::string>{name}) << code;
        ReportFixture file;
        file.store.textHeaderLoaded = true;
        file.store.testHeader.detector = code;
        EXPECT_EQ(Drawn(file, 0).At(140, 110), std::vector<std::string>{name}) << code;
    }
    const std::pair<int, std::string> units[] = {{0, "dBuV"}, {1, "dBuV/m"}, {2, "dBmW"}, {3, ""}};
    for (const auto& [code, unit] : units) {
        ReportFixture r;
        r.params.levelUnit = code;
        r.Points(1, 0);
        Drawn drawn(r, 0);
        EXPECT_EQ(drawn.At(50, 240), std::vector<std::string>{unit}) << code;
        EXPECT_EQ(drawn.At(280, 600), std::vector<std::string>{"lev(" + unit + ")"}) << code;
        EXPECT_EQ(drawn.At(430, 600), std::vector<std::string>{"Lim(" + unit + ")"}) << code;
    }
    // A unit the measurement's file states is the one written, whatever the settings say.
    ReportFixture r;
    r.params.levelUnit = 2;
    r.store.levelUnit = "dBuV/m";
    r.Points(1, 0);
    Drawn drawn(r, 0);
    EXPECT_EQ(drawn.At(50, 240), std::vector<std::string>{"dBuV/m"});
    EXPECT_EQ(drawn.At(280, 600), std::vector<std::string>{"lev(dBuV/m)"});
    EXPECT_EQ(drawn.At(430, 600), std::vector<std::string>{"Lim(dBuV/m)"});
    // A shipped standard knows its own unit: its limit is not written in the levels'.
    SetTextField(r.store.namesInForce.limitName, "CISPR32B-CE");
    r.store.levelUnit = "dBuA";
    Drawn probe(r, 0);
    EXPECT_EQ(probe.At(280, 600), std::vector<std::string>{"lev(dBuA)"});
    EXPECT_EQ(probe.At(430, 600), std::vector<std::string>{"Lim(dBuV)"});
}

// Limits and margins are printed as the lookup answers, on the line of each table; a row
// not judged has "–" for what it lacks, never a limit of 0.0.
TEST(ReportPage, CellFormats) {
    ReportFixture r;
    r.Points(1, 1);
    SetFinalTestAt(r.store.finalTests, 0, 0).freq = 0.15f;
    SetFinalTestAt(r.store.finalTests, 0, 0).level = 45.26f;
    SetFinalTestAt(r.store.finalTests, 0, 1).freq = 12.3456f;
    SetFinalTestAt(r.store.finalTests, 0, 1).level = 39.94f;
    {
        Drawn drawn(r, 0);
        EXPECT_EQ(drawn.At(130, 620), std::vector<std::string>{"0.150"});
        EXPECT_EQ(drawn.At(280, 620), std::vector<std::string>{"45.3"});
        EXPECT_EQ(drawn.At(430, 620), std::vector<std::string>{"56.0"});
        EXPECT_EQ(drawn.At(580, 620), std::vector<std::string>{"-10.7"});
        EXPECT_EQ(drawn.At(130, 680), std::vector<std::string>{"12.346"});
        EXPECT_EQ(drawn.At(280, 680), std::vector<std::string>{"39.9"});
        EXPECT_EQ(drawn.At(430, 680), std::vector<std::string>{"46.0"});
        EXPECT_EQ(drawn.At(580, 680), std::vector<std::string>{"-6.1"});
    }
    r.store.limits = LimitTable{};
    Drawn drawn(r, 0);
    EXPECT_EQ(drawn.At(430, 620), std::vector<std::string>{"–"});
    EXPECT_EQ(drawn.At(580, 620), std::vector<std::string>{"–"});
    EXPECT_EQ(drawn.At(430, 680), std::vector<std::string>{"–"});
    EXPECT_EQ(drawn.At(580, 680), std::vector<std::string>{"–"});
    // A level of no number keeps its limit; its margin is the one it lacks.
    r = ReportFixture{};
    r.Points(1, 0);
    SetFinalTestAt(r.store.finalTests, 0, 0).level = NAN;
    Drawn noLevel(r, 0);
    EXPECT_EQ(noLevel.At(430, 620), std::vector<std::string>{"56.0"});
    EXPECT_EQ(noLevel.At(580, 620), std::vector<std::string>{"–"});
}

// Under the last row of the last table, one line in the report's own face says what the
// verdict is, and why where more than the final tests decided it; its grounds follow.
TEST(ReportPage, TheResultLineUnderTheLastTable) {
    struct Case {
        const char* what;
        int qp, av;
        std::function<void(ReportFixture&)> change;
        Point at;
        const char* text;
        std::optional<Point> onPaper = {}; // where it differs from the bitmap
    };
    const Case cases[] = {
        {"pass", 3, 2, [](ReportFixture&) {}, Point{50, 760}, "Result: PASS"},
        {"fail in the only table", 3, 0,
         [](ReportFixture& r) { SetFinalTestAt(r.store.finalTests, 2, 0).level = 56.5f; },
         Point{50, 680}, "Result: FAIL (worst margin +0.500 dB at 0.400 MHz, QP)"},
        {"no finite level", 3, 2,
         [](ReportFixture& r) { SetFinalTestAt(r.store.finalTests, 0, 1).level = NAN; },
         Point{50, 760},
         "Result: UNKNOWN (1 row not judged: AV 0 at 0.250 MHz: no number as its level)"},
        {"no finite limit", 3, 2,
         [](ReportFixture& r) {
             r.store.limits.limitLevel[0] = NAN;
             r.store.limits.limitLevel[1] = NAN;
         },
         Point{50, 760},
         "Result: UNKNOWN (3 rows not judged: QP 0 at 0.200 MHz: no number as its limit and "
         "more)"},
        {"no limit", 3, 2, [](ReportFixture& r) { r.store.limits = LimitTable{}; }, Point{50, 760},
         "Result: none (no limit chosen)"},
        // Without rows the line stands as far under the graph as a first heading would.
        {"no points", 0, 0, [](ReportFixture&) {}, Point{50, 600},
         "Result: none (the file's frequencies lie outside the limit)", Point{50, 750}},
        // A row after a receiver's padding is a row of the table.
        {"a row after padding", 0, 0,
         [](ReportFixture& r) {
             SetFinalTestAt(r.store.finalTests, 1, 0).freq = 0.3f;
             SetFinalTestAt(r.store.finalTests, 1, 0).level = 57.0f;
         },
         Point{50, 640}, "Result: FAIL (worst margin +1.000 dB at 0.300 MHz, QP)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportFixture r;
        r.Points(c.qp, c.av);
        c.change(r);
        for (int forPrinter : {0, 1}) {
            Drawn drawn(r, forPrinter);
            std::vector<TextRecord> results;
            std::string whole; // the line with the rest of it, indented under it
            const std::vector<TextRecord>& texts = drawn.dc.texts;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (!texts[i].text.starts_with("Result:") || texts[i].at.y <= 300)
                    continue;
                results.push_back(texts[i]);
                whole = texts[i].text;
                for (std::size_t k = i + 1; k < texts.size() && texts[k].at.x == 70; ++k)
                    whole += " " + texts[k].text;
            }
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(whole, c.text);
            const Point at = forPrinter == 1 && c.onPaper ? *c.onPaper : c.at;
            EXPECT_EQ(results[0].at, at);
            EXPECT_EQ(results[0].font, kSectionFont);
            EXPECT_EQ(results[0].color, kBody);
            // Its grounds under it, the limit first, in the same face; they are the last
            // the report writes, and it leaves the context clean.
            const auto limit = drawn.FindStarting("Limit: ");
            ASSERT_TRUE(limit);
            EXPECT_GE(limit->at.y, at.y + 20);
            EXPECT_EQ(limit->at.x, 50);
            EXPECT_EQ(limit->font, kSectionFont);
            EXPECT_TRUE(drawn.dc.texts.back().text.starts_with("Transducer: "));
            EXPECT_TRUE(drawn.dc.IsClean()) << drawn.dc.Log();
        }
    }
}

// The verdict stands at the top of the first sheet too, beside the title, right-aligned
// with the report's right edge.
TEST(ReportPage, TheVerdictStandsBesideTheTitle) {
    ReportFixture r;
    r.Points(3, 2);
    SetFinalTestAt(r.store.finalTests, 2, 0).level = 56.5f;
    Drawn drawn(r, 1);
    const auto top = drawn.Find("Result: FAIL");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->at.y, 30);
    EXPECT_EQ(top->at.x + drawn.dc.GetTextWidth("Result: FAIL"), 650);
    EXPECT_EQ(top->font, kSectionFont);
}

// A margin over its limit, as the results bar lists it, carries a "*"; one that the
// bar lists as 0.000 does not, though the report's own format shows it as 0.0 too.
TEST(ReportPage, MarginsOverTheirLimitsAreMarked) {
    ReportFixture r;
    r.Points(4, 2);
    FinalTestTable& t = r.store.finalTests;
    SetFinalTestAt(t, 0, 0).level = 56.0004f; // +0.0004: lists as 0.000
    SetFinalTestAt(t, 1, 0).level = 57.0f;
    SetFinalTestAt(t, 3, 0).level = 56.04f; // +0.040: 0.0 here, but over
    SetFinalTestAt(t, 1, 1).level = 45.96f; // -0.040
    Drawn drawn(r, 0);
    std::vector<std::string> margins;
    for (const TextRecord& text : drawn.dc.texts)
        if (text.at.x == 580 && text.at.y > 600 && text.text != "△(lev-Lim)")
            margins.push_back(text.text);
    EXPECT_EQ(margins, (std::vector<std::string>{"0.0", "1.0*", "-14.0", "0.0*", "-16.0", "-0.0"}));
    EXPECT_TRUE(drawn.Find("Result: FAIL (worst margin +1.000 dB at 0.300 MHz, QP)"));
}

// On paper the verdict's lines go on a further sheet together when the last row leaves
// too little room for them, with the separator and label that start every further sheet.
TEST(ReportPage, TheResultLineTakesAFurtherSheetWhenTheLastOneIsFull) {
    // 18 points put the tables on the second sheet: rows from y 50 to 390, then the
    // verdict and its three lines of grounds.
    struct Case {
        int sheetHeight;
        int pages;
        Point at;
    } cases[] = {{490, 1, {50, 410}}, {489, 2, {50, 30}}, {410, 2, {50, 30}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sheetHeight);
        ReportFixture r;
        r.Points(18, 0);
        Drawn drawn(r, 1, c.sheetHeight);
        EXPECT_EQ(drawn.dc.pages, c.pages);
        const auto sheets = drawn.Sheets();
        ASSERT_EQ(sheets.size(), static_cast<std::size_t>(c.pages) + 1);
        EXPECT_EQ(sheets[1][0].text, "final test");
        const auto& last = sheets.back();
        ASSERT_GE(last.size(), 4u);
        const TextRecord& result = last[last.size() - 4];
        EXPECT_EQ(result.text, "Result: FAIL (worst margin +1.000 dB at 1.900 MHz, QP)");
        EXPECT_EQ(result.at, c.at);
        EXPECT_EQ(last.back().at, (Point{50, c.at.y + 60}));
        if (c.pages == 2) {
            // The further sheet holds its label and the verdict's lines, no heading and
            // no row.
            ASSERT_EQ(last.size(), 5u);
            EXPECT_EQ(last[0].text, "final test");
            EXPECT_EQ(last[0].at, (Point{652, 14}));
            EXPECT_EQ(sheets[1].back().at.y, 390); // the last row
        }
        EXPECT_TRUE(drawn.dc.IsClean()) << drawn.dc.Log();
    }
}

// The foot of a sheet: a row whose bottom is exactly the sheet's foot stays on it; one
// that would end a unit below goes on to the next sheet, where it stands as the first
// row, one row under the repeated heading. 18 points put the table on the second sheet,
// its heading at y 30 and its rows at 50 to 390.
TEST(ReportPage, ARowThatExactlyFitsTheSheetStaysAndTheNextStartsUnderTheHeading) {
    for (int ranges : {0, 2}) {
        const int d = ranges;
        struct Case {
            int sheetHeight;
            int rowsOnTheFirst; // of the table's sheet
        } cases[] = {
            {410 + 20 * d, 18}, {409 + 20 * d, 17}, {390 + 20 * d, 17}, {389 + 20 * d, 16}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "ranges " << ranges << ", sheet " << c.sheetHeight);
            ReportFixture r;
            r.FurtherRanges(ranges);
            r.Points(18, 0);
            Drawn drawn(r, 1, c.sheetHeight);
            const auto sheets = drawn.Sheets();
            ASSERT_GE(sheets.size(), 3u);
            const auto rowsOf = [](const std::vector<TextRecord>& texts) {
                std::vector<TextRecord> rows;
                for (const TextRecord& t : texts)
                    if (t.at.x == 130 && t.text != "freq(MHz)")
                        rows.push_back(t);
                return rows;
            };
            const std::vector<TextRecord> first = rowsOf(sheets[1]);
            ASSERT_EQ(first.size(), static_cast<std::size_t>(c.rowsOnTheFirst));
            EXPECT_EQ(first.back().at.y, 20 * d + 50 + 20 * (c.rowsOnTheFirst - 1));
            EXPECT_LE(first.back().at.y + 20, c.sheetHeight);
            if (c.rowsOnTheFirst == 18)
                continue;
            // The next sheet: its label, the heading again, then the rows from one row
            // under it.
            const auto& next = sheets[2];
            ASSERT_GE(next.size(), 3u);
            EXPECT_EQ(next[0].text, "final test");
            EXPECT_EQ(next[1].text, "freq(MHz)");
            EXPECT_EQ(next[1].at, (Point{130, 20 * d + 30}));
            const std::vector<TextRecord> rows = rowsOf(next);
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(18 - c.rowsOnTheFirst));
            for (std::size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i].at, (Point{130, 20 * d + 50 + 20 * static_cast<int>(i)})) << i;
            EXPECT_TRUE(drawn.dc.IsClean()) << drawn.dc.Log();
        }
    }
}

// The sample fails by 1.439 dB at 0.330 MHz: its report says so.
TEST(ReportPage, TheSampleReportShowsThatItFails) {
    ReportFixture r;
    resetForTextFile(r.params, r.store);
    readReceiverTextBuffer(ReadFileBytes(SamplePath("sample.bsa")), r.params, r.store);
    Drawn drawn(r, 1);
    const auto over = drawn.Find("1.4*");
    ASSERT_TRUE(over);
    const auto freq = drawn.At(130, over->at.y);
    EXPECT_EQ(freq, std::vector<std::string>{"0.330"});
    int stars = 0;
    for (const TextRecord& text : drawn.dc.texts)
        stars += text.text.ends_with("*");
    EXPECT_EQ(stars, 1);
    const auto result = drawn.Find("Result: FAIL (worst margin +1.439 dB at 0.330 MHz, AV)");
    ASSERT_TRUE(result);
    int lastRow = 0;
    for (const TextRecord& text : drawn.dc.texts)
        if (text.at.x == 130)
            lastRow = std::max(lastRow, text.at.y);
    EXPECT_EQ(result->at.y, lastRow + 20);
    EXPECT_TRUE(drawn.FindStarting("Limit: CISPR32B-CE"));
    EXPECT_TRUE(drawn.Find("Rows judged: QP 6, AV 6"));
}

// The rows the tables print: every row of both lists but a receiver's padding, however
// many and wherever the padding stands.
TEST(ReportPage, CountsEveryRowButPadding) {
    ReportFixture r;
    r.Points(3, 5);
    EXPECT_EQ(CountFinalTestPoints(r.store.finalTests), 8);
    SetFinalTestAt(r.store.finalTests, 2, 0) = {};
    SetFinalTestAt(r.store.finalTests, 2, 1) = {};
    EXPECT_EQ(CountFinalTestPoints(r.store.finalTests), 6);
    SetFinalTestAt(r.store.finalTests, 2, 1).freq = -1;
    EXPECT_EQ(CountFinalTestPoints(r.store.finalTests), 7);
    r.Points(150, 100);
    EXPECT_EQ(CountFinalTestPoints(r.store.finalTests), 250);
}

} // namespace
