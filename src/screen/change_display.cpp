#include "screen/change_display.h"

#include "core/sheet.h"
#include "screen/grid_display.h"
#include "screen/sheet_view.h"

namespace screen {

namespace {

operations::Change pending;
bool gridCovered = false;

// The columns on screen after the widths moved from the given column on; the cursor's column
// stays on screen. Returns the first column to draw again: the given one, or the window's
// first when the window moved, since then every column shown stands in a new place.
int LayOutMovedColumns(int changed) {
    const int oldFirst = view.firstColumn;
    LayoutColumnsFromFirst();
    if (view.cursorColumn > view.lastVisibleColumn) {
        view.lastVisibleColumn = view.cursorColumn;
        LayoutColumnsFromLast();
    }
    ClearRightOfGrid();
    return view.firstColumn == oldFirst ? changed : view.firstColumn;
}

// The window after a column took a new width: laid out from its first column, and moved on
// to show the column where it no longer fits.
void LayOutNewWidth(int column) {
    LayoutColumnsFromFirst();
    if (column > view.lastVisibleColumn) {
        view.lastVisibleColumn = static_cast<std::uint16_t>(column);
        LayoutColumnsFromLast();
        LayoutColumnsFromFirst();
    }
}

// The place was noted with the cursor in the window; the window keeps it there should the
// screen have fewer rows now.
void GoToPlace(const operations::Place& place) {
    view.cursorColumn = place.cursorColumn;
    view.cursorRow = place.cursorRow;
    view.firstColumn = place.firstColumn;
    view.firstRow = place.firstRow;
    LayoutColumnsFromFirst();
    if (view.cursorColumn > view.lastVisibleColumn) {
        view.lastVisibleColumn = view.cursorColumn;
        LayoutColumnsFromLast();
    }
    if (view.cursorRow >= view.firstRow + view.visibleRows)
        view.firstRow = static_cast<std::uint16_t>(view.cursorRow - view.visibleRows + 1);
    AnchorRowsAtTop();
}

// Draws the parts of the grid that a change names, each once.
void DrawParts(const operations::Change& change) {
    if (change.columnsFrom != 0) {
        const int first = LayOutMovedColumns(change.columnsFrom);
        for (int c = first; c <= view.lastVisibleColumn; ++c) DrawColumn(c, false);
    }
    if (change.rowsFrom != 0)
        for (int r = change.rowsFrom; r <= view.lastVisibleRow; ++r) DrawRow(r, false);
    for (int r = view.firstRow; r <= view.lastVisibleRow; ++r) {
        if (change.rows.test(static_cast<std::size_t>(r))) {
            DrawRow(r, false);
            continue;
        }
        for (int c = view.firstColumn; c <= view.lastVisibleColumn; ++c)
            if (change.HasCell(c, r)) DisplayCell(c, r, false);
    }
    if (change.formulas) DrawGrid(true);
}

}  // namespace

void NoteChange(const operations::Change& change) {
    pending.Merge(change);
}

void RedrawGrid() {
    gridCovered = true;
}

void DrawChanges() {
    if (!pending.Any() && !gridCovered) return;
    const operations::Change change = pending;
    pending = {};
    if (change.sheet) HomeWindow();
    if (change.place) GoToPlace(*change.place);
    if (change.widthOf != 0) LayOutNewWidth(change.widthOf);
    if (change.sheet || change.place || change.widthOf != 0) {
        DrawGrid(false);
    } else {
        DrawParts(change);
        if (gridCovered) DrawGrid(false);
    }
    gridCovered = false;
}

}  // namespace screen
