/*
 * Draws the row lines, then the column lines, with one pen that is deselected before it is
 * deleted.
 */
#include "panels/ListGrid.h"

void DrawListGrid(Dc& dc, const ListGrid& grid) {
    if (grid.width <= 0 || grid.height <= 0)
        return;
    const GdiHandle pen = dc.CreatePen(PS_SOLID, 1, grid.color);
    const GdiHandle previous = dc.SelectObject(pen);
    if (grid.rowHeight > 0) {
        // From the first row that ends inside the area.
        int y = grid.firstRowTop + grid.rowHeight - 1;
        // Skips whole rows scrolled off the top: firstRowTop -50 with rowHeight 20 gives y = -31,
        // and adding 40 starts at 9.
        if (y < 0)
            y += (-y + grid.rowHeight - 1) / grid.rowHeight * grid.rowHeight;
        for (; y < grid.height; y += grid.rowHeight) {
            dc.MoveTo(0, y);
            dc.LineTo(grid.width, y);
        }
    }
    for (int edge : grid.columnEdges) {
        if (edge <= 0 || edge > grid.width)
            continue;
        dc.MoveTo(edge - 1, 0);
        dc.LineTo(edge - 1, grid.height);
    }
    dc.SelectObject(previous);
    dc.DeleteObject(pen);
}
