#include <gtest/gtest.h>

#include "support/RecordingDc.h"

namespace {

constexpr Color kBlue = Rgb(0, 0, 255);
constexpr Color kGrey = Rgb(128, 128, 128);

// A drawing in the manner of the program's own: its pen and font, then the previous ones
// back and its own deleted.
void DrawClean(Dc& dc) {
    const GdiHandle grid = dc.CreatePen(PS_DOT, 1, kGrey);
    const GdiHandle font = dc.CreateFont(FontSpec{"Verdana", 13, FW_NORMAL, FF_SWISS});
    const GdiHandle oldPen = dc.SelectObject(grid);
    const GdiHandle oldFont = dc.SelectObject(font);
    dc.MoveTo(0, 10);
    dc.LineTo(100, 10);
    dc.SetTextColor(kBlue);
    dc.TextOut(5, 2, "100");
    {
        const GdiHandle border = dc.CreatePen(PS_SOLID, 1, kBlue);
        {
            ScopedSelect select(dc, border);
            dc.MoveTo(0, 0);
            dc.LineTo(0, 50);
            dc.LineTo(100, 50);
            dc.MoveTo(200, 0);
            dc.LineTo(200, 50);
        }
        dc.DeleteObject(border);
    }
    dc.FillSolidRect(Rect{1, 2, 3, 4}, kGrey);
    dc.NewPage();
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    dc.DeleteObject(grid);
    dc.DeleteObject(font);
}

// The faults a drawing can make: deleting its pen while selected, leaving its font in.
void DrawCareless(Dc& dc) {
    const GdiHandle pen = dc.CreatePen(PS_SOLID, 2, kBlue);
    const GdiHandle font = dc.CreateFont(FontSpec{"宋体", 12});
    dc.SelectObject(pen);
    dc.SelectObject(font);
    dc.LineTo(10, 10);
    dc.DeleteObject(pen);
}

TEST(RecordingDc, RecordsEachCallWithThePenFontAndColoursInForce) {
    RecordingDc dc;
    DrawClean(dc);
    const RecordedPen dots{PS_DOT, 1, kGrey};
    const RecordedPen solid{PS_SOLID, 1, kBlue};
    EXPECT_EQ(dc.lines, (std::vector<LineRecord>{{{0, 10}, {100, 10}, dots},
                                                 {{0, 0}, {0, 50}, solid},
                                                 {{0, 50}, {100, 50}, solid},
                                                 {{200, 0}, {200, 50}, solid}}));
    EXPECT_EQ(dc.Polylines(kBlue), (std::vector<std::vector<Point>>{{{0, 0}, {0, 50}, {100, 50}},
                                                                    {{200, 0}, {200, 50}}}));
    EXPECT_EQ(dc.LinesWithPen(dots).size(), 1u);
    const FontSpec verdana{"Verdana", 13, FW_NORMAL, FF_SWISS};
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(
        dc.texts[0],
        (TextRecord{
            {5, 2}, "100", kBlue, verdana, dc.texts[0].fontHandle, OPAQUE, Rgb(255, 255, 255)}));
    EXPECT_EQ(dc.Texts(), std::vector<std::string>{"100"});
    EXPECT_EQ(dc.fills, (std::vector<FillRecord>{{FillRecord::Solid, Rect{1, 2, 3, 4}, kGrey}}));
    EXPECT_EQ(dc.pages, 1);
    EXPECT_EQ(dc.GetCurrentPosition(), (Point{200, 50}));
    EXPECT_TRUE(dc.IsClean()) << dc.Log();
}

TEST(RecordingDc, ObjectCallsShowWhetherADrawingRestoredAndDeleted) {
    RecordingDc dc;
    DrawCareless(dc);
    EXPECT_FALSE(dc.IsClean());
    EXPECT_EQ(dc.SelectedPen(), dc.objects[0].handle);
    EXPECT_EQ(dc.SelectedFont(), dc.objects[1].handle);
    EXPECT_EQ(dc.LiveObjects(),
              (std::vector<GdiHandle>{dc.objects[0].handle, dc.objects[1].handle}));
    EXPECT_EQ(dc.problems.size(), 1u) << dc.Log(); // the delete of the selected pen
    EXPECT_EQ(dc.lines,
              (std::vector<LineRecord>{{{0, 0}, {10, 10}, RecordedPen{PS_SOLID, 2, kBlue}}}));
    // The object calls in order, each select with what it gave back.
    ASSERT_GE(dc.objects.size(), 4u);
    EXPECT_EQ(dc.objects[0].op, ObjectRecord::CreatePen);
    EXPECT_EQ(dc.objects[1].op, ObjectRecord::CreateFont);
    EXPECT_EQ(dc.objects[2],
              (ObjectRecord{ObjectRecord::Select, dc.objects[0].handle, RecordingDc::kStockPen}));
    EXPECT_EQ(dc.objects[3],
              (ObjectRecord{ObjectRecord::Select, dc.objects[1].handle, RecordingDc::kStockFont}));

    RecordingDc fresh;
    EXPECT_EQ(fresh.SelectObject(0), 0u);
    EXPECT_EQ(fresh.SelectObject(12345), 0u);
    fresh.DeleteObject(RecordingDc::kStockPen);
    EXPECT_EQ(fresh.problems.size(), 3u);
    EXPECT_EQ(fresh.CurrentPen(), RecordingDc::StockPen());
    fresh.ClearRecords();
    EXPECT_TRUE(fresh.IsClean());
    EXPECT_TRUE(fresh.calls.empty());
}

} // namespace
