#pragma once

#include <vector>

#include "platform/Dc.h"

// The grid lines of a report-style list, drawn over the whole list: below the last row
// they go on at the rows' spacing, so that an empty list shows its grid as a list with
// rows does.
struct ListGrid {
    int width = 0; // of the list's area, in pixels
    int height = 0;
    // The right edge of each column (one past its last pixel), from the area's left.
    std::vector<int> columnEdges;
    // Where the first row's top lies from the area's top (negative when scrolled) and
    // the height of a row; every row has the same.
    int firstRowTop = 0;
    int rowHeight = 0;
    Color color = Rgb(192, 192, 192);
};

// Draws a line along the bottom pixel row of every row and along the right pixel column
// of every column, over the whole area. Selects its own pen and puts the previous back.
void DrawListGrid(Dc& dc, const ListGrid& grid);
