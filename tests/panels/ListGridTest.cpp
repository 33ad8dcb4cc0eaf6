#include <gtest/gtest.h>

#include "panels/ListGrid.h"
#include "support/RecordingDc.h"

namespace {

// The grid of a list scrolled by part of a row: a line along the bottom pixel row of
// every row in view, also below the last one, and along the right pixel column of
// every column in view, all over the area.
TEST(ListGrid, CoversTheWholeAreaAtTheRowsSpacing) {
    RecordingDc dc;
    ListGrid grid;
    grid.width = 300;
    grid.height = 100;
    grid.columnEdges = {50, 130, 300, 320};
    grid.firstRowTop = -7;
    grid.rowHeight = 17;
    grid.color = Rgb(200, 200, 200);
    DrawListGrid(dc, grid);

    std::vector<int> rows, columns;
    for (const LineRecord& l : dc.LinesWithColor(grid.color)) {
        if (l.from.y == l.to.y) {
            EXPECT_EQ(l.from.x, 0);
            EXPECT_EQ(l.to.x, 300);
            rows.push_back(l.from.y);
        } else {
            EXPECT_EQ(l.from.y, 0);
            EXPECT_EQ(l.to.y, 100);
            columns.push_back(l.from.x);
        }
    }
    EXPECT_EQ(rows, (std::vector<int>{9, 26, 43, 60, 77, 94}));
    EXPECT_EQ(columns, (std::vector<int>{49, 129, 299}));
    EXPECT_TRUE(dc.IsClean()) << dc.Log();

    // An area without room draws nothing.
    RecordingDc none;
    DrawListGrid(none, ListGrid{});
    EXPECT_TRUE(none.lines.empty());
}

} // namespace
