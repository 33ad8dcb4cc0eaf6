// The footer of every printed sheet as drawing calls: the file's name and "第 n 页 / 共 N
// 页" at the foot, in the report's small face, and no row of the tables in its room.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "report/BitmapExport.h"
#include "report/ReportPage.h"
#include "ReportFixture.h"
#include "support/RecordingDc.h"

namespace {

const FontSpec kSmallFont{"Verdana", 13, FW_NORMAL, FF_SWISS};
constexpr Color kBody = Rgb(1, 1, 1);

std::string Number(int sheet, int sheets) {
    return "第 " + std::to_string(sheet) + " 页 / 共 " + std::to_string(sheets) + " 页";
}

struct Printed {
    RecordingDc dc;
    std::vector<std::vector<TextRecord>> sheets;
    Printed(const ReportFixture& r, int sheetHeight, const std::string& name) {
        const SheetFooter footer{name};
        DrawReport(dc, 1, r.View(), r.now, sheetHeight, &footer);
        sheets = TextsBySheet(dc);
    }
};

// Every sheet ends with its footer: the name from the report's left edge, the number
// ending at its right edge, both 20 units above the foot. Nothing else reaches into the
// 30 units kept free there, and the count agrees with the sheets drawn.
TEST(ReportFooter, EverySheetEndsWithTheNameAndItsNumberClearOfEveryRow) {
    struct Case {
        int qp, av, ranges, sheetHeight, sheets;
    } cases[] = {
        // The verdict's four lines go with the last rows, or on to a sheet of their own.
        {0, 0, 0, 1122, 1},  {9, 8, 0, 1122, 1},     {9, 9, 0, 1122, 2},     {48, 0, 0, 1122, 2},
        {49, 0, 0, 1122, 3}, {100, 100, 0, 1122, 5}, {100, 100, 4, 1122, 6}, {30, 30, 2, 850, 3},
        {17, 0, 4, 1056, 2}, // a short sheet (Letter with margins) sends rows of the first over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.qp << " QP, " << c.av << " AV, " << c.ranges
                                        << " ranges, sheet " << c.sheetHeight);
        ReportFixture r;
        r.FurtherRanges(c.ranges);
        r.Points(c.qp, c.av);
        Printed printed(r, c.sheetHeight, "sample.bsa");
        ASSERT_EQ(printed.sheets.size(), static_cast<std::size_t>(c.sheets)) << printed.dc.Log();
        EXPECT_EQ(ReportSheetCount(r.View(), c.sheetHeight - kFooterRoom), c.sheets);
        const int footY = c.sheetHeight - 20;
        for (int s = 0; s < c.sheets; ++s) {
            SCOPED_TRACE(testing::Message() << "sheet " << s + 1);
            const auto& texts = printed.sheets[static_cast<std::size_t>(s)];
            ASSERT_GE(texts.size(), 2u);
            const TextRecord& number = texts[texts.size() - 2];
            const TextRecord& name = texts.back();
            EXPECT_EQ(number.text, Number(s + 1, c.sheets));
            EXPECT_EQ(number.at, (Point{650 - printed.dc.GetTextWidth(number.text), footY}));
            EXPECT_EQ(name.text, "sample.bsa");
            EXPECT_EQ(name.at, (Point{50, footY}));
            for (const TextRecord* t : {&number, &name}) {
                EXPECT_EQ(t->font, kSmallFont);
                EXPECT_EQ(t->color, kBody);
            }
            for (std::size_t i = 0; i + 2 < texts.size(); ++i)
                EXPECT_LE(texts[i].at.y + 20, c.sheetHeight - kFooterRoom) << texts[i].text;
        }
        EXPECT_TRUE(printed.dc.IsClean()) << printed.dc.Log();
    }
}

// A row that today's pagination leaves at the foot of a sheet goes on to the next one
// when the sheet has a footer. 18 points put the table on the second sheet, its rows at
// y 50 to 390; on a sheet of 430 the last one ends 20 units into the footer's room, and
// the verdict's lines take a third sheet either way.
TEST(ReportFooter, ARowInTheFootersRoomGoesToTheNextSheet) {
    ReportFixture r;
    r.Points(18, 0);
    RecordingDc plain;
    DrawReport(plain, 1, r.View(), r.now, 430);
    const auto without = TextsBySheet(plain);
    ASSERT_EQ(without.size(), 3u);
    const auto lastRow = [](const std::vector<TextRecord>& texts) {
        TextRecord found;
        for (const TextRecord& t : texts)
            if (t.at.x == 130 && t.text != "freq(MHz)")
                found = t;
        return found;
    };
    EXPECT_EQ(lastRow(without[1]).text, "1.900");
    EXPECT_EQ(lastRow(without[1]).at.y, 390);

    Printed printed(r, 430, "sample.bsa");
    ASSERT_EQ(printed.sheets.size(), 3u);
    EXPECT_EQ(lastRow(printed.sheets[1]).text, "1.800");
    EXPECT_EQ(lastRow(printed.sheets[1]).at.y, 370);
    // The next sheet heads the table again; the row and the verdict's line follow.
    EXPECT_EQ(lastRow(printed.sheets[2]).text, "1.900");
    EXPECT_EQ(lastRow(printed.sheets[2]).at, (Point{130, 50}));
    EXPECT_EQ(printed.sheets[2].back().text, "sample.bsa");
    EXPECT_EQ(printed.sheets[2][printed.sheets[2].size() - 2].text, Number(3, 3));
}

// A name too long for the line gives way to the number; data of no file show the number
// alone; the bitmap's report and a report drawn without a footer have none.
TEST(ReportFooter, LongAndMissingNamesAndNoFooterOffPaper) {
    ReportFixture r;
    r.Points(3, 2);
    const std::string longName(200, 'x');
    Printed shortened(r, 1122, longName + ".bsa");
    const auto& texts = shortened.sheets.at(0);
    const TextRecord& number = texts[texts.size() - 2];
    const TextRecord& name = texts.back();
    EXPECT_EQ(number.text, Number(1, 1));
    EXPECT_TRUE(name.text.starts_with("xxx")) << name.text;
    EXPECT_TRUE(name.text.ends_with("…")) << name.text;
    EXPECT_LE(50 + shortened.dc.GetTextWidth(name.text), number.at.x - 20);

    Printed unnamed(r, 1122, "");
    EXPECT_EQ(unnamed.sheets.at(0).back().text, Number(1, 1));
    EXPECT_EQ(unnamed.sheets.at(0).size(), texts.size() - 1);

    const SheetFooter footer{"sample.bsa"};
    for (int forPrinter : {0, 1}) {
        RecordingDc dc;
        // The bitmap has no sheets; paper of no known height has no foot.
        DrawReport(dc, forPrinter, r.View(), r.now, 0, &footer);
        for (const TextRecord& t : dc.texts) {
            EXPECT_NE(t.text, "sample.bsa");
            EXPECT_EQ(t.text.find("页"), std::string::npos) << t.text;
        }
    }
}

// The bitmap, one picture: the file's name alone at its foot, in the room under the
// last row, and every other pixel as without it.
TEST(ReportFooter, TheBitmapCarriesTheFileNameAtItsFoot) {
    for (int fileKind : {2, 1}) {
        for (int points : {0, 4, 30}) {
            SCOPED_TRACE(testing::Message() << "kind " << fileKind << ", " << points << " points");
            ReportFixture r;
            r.Points(points / 2, points - points / 2);
            const QImage plain = RenderBitmapPicture(r.View(), fileKind, r.now);
            const QImage named = RenderBitmapPicture(r.View(), fileKind, r.now, "sample.bsa");
            ASSERT_EQ(plain.size(), named.size());
            const int footY = named.height() - 20;
            int changedAbove = 0, changedBelow = 0, inkedBelowInPlain = 0;
            for (int y = 0; y < named.height(); ++y)
                for (int x = 0; x < named.width(); ++x) {
                    const bool changed = plain.pixel(x, y) != named.pixel(x, y);
                    (y < footY ? changedAbove : changedBelow) += changed;
                    if (y >= footY - 5)
                        inkedBelowInPlain += (plain.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
                }
            EXPECT_EQ(changedAbove, 0);
            EXPECT_GT(changedBelow, 100);
            // The name stands where the picture had nothing, a little free above it.
            EXPECT_EQ(inkedBelowInPlain, 0);
        }
    }
}

} // namespace
