// Moving the cell cursor over the sheet: single steps that scroll at the window's edges, the
// page moves, and the jump to a cell; each draws what it brings into view.
#include "screen/navigation.h"

#include <cstdint>
#include <cstring>

#include "core/sheet.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"
#include "screen/sheet_view.h"

namespace screen {

using core::kColumns;
using core::kRows;
using core::sheet;

namespace {

constexpr int kGridLeft = 4;
constexpr int kGridTop = 3;
constexpr int kScreenRight = 80;

int VisibleRows() {
    return view.visibleRows;
}
int GridBottom() {
    return VisibleRows() + 2;
}

std::uint16_t U16(int value) {
    return static_cast<std::uint16_t>(value);
}

// Must run before the cursor or window changes, since it finds the cell through both. The moves
// here draw cells only in plain colour, never the highlight at the new position.
void UnhighlightCursor() {
    DisplayCell(view.cursorColumn, view.cursorRow, false);
}

}  // namespace

void MoveCursorUp() {
    UnhighlightCursor();
    if (view.cursorRow > view.firstRow) {
        --view.cursorRow;
    } else if (view.firstRow > 1) {
        // Moves the shown rows down by one and leaves the top row blank, so only the new first row
        // needs drawing.
        ScrollRegion(ScrollDown, 1, kGridLeft, kGridTop, kScreenRight, GridBottom(), 15);
        --view.firstRow;
        DrawRow(view.firstRow, false);
        --view.cursorRow;
        AnchorRowsAtTop();
    }
}

void MoveCursorDown() {
    UnhighlightCursor();
    if (view.cursorRow < view.lastVisibleRow) {
        ++view.cursorRow;
    } else if (view.lastVisibleRow < kRows) {
        ScrollRegion(ScrollUp, 1, kGridLeft, kGridTop, kScreenRight, GridBottom(), 15);
        ++view.firstRow;
        ++view.cursorRow;
        // Sets lastVisibleRow, which the next line needs to draw the row that came in at the
        // bottom.
        AnchorRowsAtTop();
        DrawRow(view.lastVisibleRow, false);
    }
}

void MoveCursorLeft() {
    UnhighlightCursor();
    if (view.cursorColumn > view.firstColumn) {
        --view.cursorColumn;
        return;
    }
    if (view.firstColumn <= 1) return;
    const int oldFirst = view.firstColumn;
    --view.cursorColumn;
    --view.firstColumn;
    // The first pass finds which last column still fits; the second packs from there and may take
    // in further narrow columns at the left. Reversed, the old last column would push the new
    // first one out again.
    LayoutColumnsFromFirst();
    LayoutColumnsFromLast();
    // The columns from the old first one on move right to their new places.
    if (oldFirst <= view.lastVisibleColumn && oldFirst >= view.firstColumn) {
        // The old first column stood at kGridLeft, so its new start gives the distance: 14 - 4 =
        // 10 after one column of width 10 came in.
        const int shift = view.columnX[oldFirst - view.firstColumn] - kGridLeft;
        ScrollRegion(ScrollRight, shift, kGridLeft, kGridTop, kScreenRight, GridBottom(), 15);
    }
    ClearRightOfGrid();
    // More than one column can be new: with oldFirst 5 and firstColumn now 3, columns 3 and 4 are
    // drawn.
    for (int column = view.firstColumn; column < oldFirst && column <= view.lastVisibleColumn;
         ++column)
        DrawColumn(column, false);
}

void MoveCursorRight() {
    UnhighlightCursor();
    if (view.cursorColumn < view.lastVisibleColumn) {
        ++view.cursorColumn;
        return;
    }
    if (view.lastVisibleColumn >= kColumns) return;
    const int oldFirst = view.firstColumn;
    const int oldLast = view.lastVisibleColumn;
    std::uint8_t oldX[sizeof view.columnX];
    // Both layouts below overwrite columnX, and the scroll distance needs the old starts.
    std::memcpy(oldX, view.columnX, sizeof oldX);
    ++view.cursorColumn;
    ++view.lastVisibleColumn;
    // Packing from the new last column drops columns at the left; laying out from the resulting
    // first one then fills spare room at the right, so several columns may come in.
    LayoutColumnsFromLast();
    LayoutColumnsFromFirst();
    const int newFirst = view.firstColumn;
    if (newFirst < oldFirst) {
        // The window cannot grow to the left by stepping right; should it, nothing on screen
        // can be reused.
        DrawGrid(false);
        return;
    }
    // The columns that stay visible move left to their new places.
    if (oldLast >= newFirst) {
        // With widths of 10, going from columns 1 to 7 to columns 2 to 8 gives oldX[1] - 4 = 10.
        // The test above keeps the index within the old window.
        const int shift = oldX[newFirst - oldFirst] - kGridLeft;
        ScrollRegion(ScrollLeft, shift, kGridLeft, kGridTop, kScreenRight, GridBottom(), 15);
    }
    ClearRightOfGrid();
    for (int column = oldLast + 1; column <= view.lastVisibleColumn; ++column)
        DrawColumn(column, false);
}

// With 20 visible rows, a window at 41 and cursor at 45 go to 21 and 25; a window at 11 and cursor
// at 25 go to 1 and 15. A cursor at row 20 or above goes to row 1. DrawGrid repaints every shown
// cell, so the old highlight needs no separate removal.
void PageUp() {
    const int rows = VisibleRows();
    if (view.cursorRow <= rows) {
        view.cursorRow = 1;
        view.firstRow = 1;
    } else if (view.firstRow <= rows) {
        view.cursorRow = U16(view.cursorRow - view.firstRow + 1);  // keeps its place on screen
        view.firstRow = 1;
    } else {
        view.cursorRow = U16(view.cursorRow - rows);
        view.firstRow = U16(view.firstRow - rows);
    }
    AnchorRowsAtTop();
    DrawGrid(false);
}

void PageDown() {
    const int rows = VisibleRows();
    const int lastFirst = kRows + 1 - rows;
    int first = view.firstRow + rows;
    int cursor = view.cursorRow + rows;
    // With 100 rows and 20 visible, lastFirst is 81. From window 81 and cursor 85 both sums pass
    // 100, so the cursor goes to row 100. From window 71 and cursor 75 the sums are 91 and 95, cut
    // by 10 to 81 and 85.
    if (first > kRows && cursor > kRows) {
        cursor = kRows;
        first = lastFirst;
    } else if (first > lastFirst) {
        cursor -= first - lastFirst;  // keeps its place on screen
        first = lastFirst;
    }
    view.firstRow = U16(first);
    view.cursorRow = U16(cursor);
    AnchorRowsAtTop();
    DrawGrid(false);
}

void GoHome() {
    HomeWindow();
    DrawGrid(false);
}

void GoEnd() {
    view.cursorColumn = sheet.lastColumn;
    view.cursorRow = sheet.lastRow;
    view.lastVisibleColumn = sheet.lastColumn;
    view.lastVisibleRow = sheet.lastRow;
    // Takes lastVisibleRow as its input, so a sheet ending at row 7 still gets a full window from
    // row 1.
    AnchorRowsAtBottom();
    LayoutColumnsFromLast();
    // Fills room left over at the right when the used columns do not span the screen.
    LayoutColumnsFromFirst();
    DrawGrid(false);
}

void PageLeft() {
    UnhighlightCursor();
    if (view.firstColumn == 1) {
        view.cursorColumn = 1;
        return;
    }
    // The column just left of the window becomes the new last one: with widths of 10, columns 8 to
    // 14 give way to 1 to 7 with the cursor in 7.
    view.cursorColumn = U16(view.firstColumn - 1);
    view.lastVisibleColumn = view.cursorColumn;
    LayoutColumnsFromLast();
    LayoutColumnsFromFirst();
    DrawGrid(false);
}

void PageRight() {
    UnhighlightCursor();
    if (view.lastVisibleColumn == kColumns) {
        view.cursorColumn = kColumns;
        return;
    }
    view.cursorColumn = U16(view.lastVisibleColumn + 1);
    view.firstColumn = view.cursorColumn;
    LayoutColumnsFromFirst();
    // Near the sheet's right edge this pulls the window back to fill the screen. With 50 columns
    // of width 10, a first column of 48 becomes 44 while the cursor stays in 48.
    LayoutColumnsFromLast();
    DrawGrid(false);
}

namespace {

// The shown column under screen column x, 0 for none.
int ColumnAtX(int x) {
    for (int column = view.firstColumn; column <= view.lastVisibleColumn; ++column) {
        const int start = view.columnX[column - view.firstColumn];
        // The end is exclusive: a column starting at 14 with width 10 covers 14 to 23.
        if (x >= start && x < start + sheet.columnWidths[column]) return column;
    }
    return 0;
}

// The shown row on screen row y, 0 for none.
int RowAtY(int y) {
    const int row = view.firstRow + y - kGridTop;
    return y >= kGridTop && y <= GridBottom() && row <= view.lastVisibleRow ? row : 0;
}

// The cursor to the cell by single steps, as the arrow keys would take it.
void StepTo(int column, int row) {
    // The count caps each loop at the sheet's size, so it ends even if a step leaves the cursor
    // where it is.
    for (int i = 0; i < kColumns && view.cursorColumn < column; ++i) MoveCursorRight();
    for (int i = 0; i < kColumns && view.cursorColumn > column; ++i) MoveCursorLeft();
    for (int i = 0; i < kRows && view.cursorRow < row; ++i) MoveCursorDown();
    for (int i = 0; i < kRows && view.cursorRow > row; ++i) MoveCursorUp();
}

}  // namespace

void ClickAt(int x, int y) {
    const int headerRow = kGridTop - 1;
    if (y == headerRow && x >= kGridLeft) {
        if (const int column = ColumnAtX(x)) StepTo(column, view.cursorRow);
    } else if (x < kGridLeft) {
        // Also reached for the corner left of the column letters, where RowAtY gives 0 and nothing
        // moves.
        if (const int row = RowAtY(y)) StepTo(view.cursorColumn, row);
    } else if (const int column = ColumnAtX(x), row = RowAtY(y); column != 0 && row != 0) {
        StepTo(column, row);
    }
}

void ScrollWindow(int rows) {
    const int lastFirst = kRows + 1 - VisibleRows();
    int first = view.firstRow + rows;
    // With 100 rows and 20 visible, firstRow 79 moved by 3 gives 82 and is held at 81. When the
    // limits leave the window in place, the return below comes before anything is drawn.
    if (first > lastFirst) first = lastFirst;
    if (first < 1) first = 1;
    if (first == view.firstRow) return;
    UnhighlightCursor();
    view.firstRow = U16(first);
    AnchorRowsAtTop();
    // Comes after the anchoring, which sets lastVisibleRow. A window moved from 1 to 4 takes a
    // cursor in row 2 along to row 4.
    if (view.cursorRow < view.firstRow) view.cursorRow = view.firstRow;
    if (view.cursorRow > view.lastVisibleRow) view.cursorRow = view.lastVisibleRow;
    DrawGrid(false);
}

// Neither argument is clamped, so both must lie in the sheet. Near the edges only the window is
// pulled back: with 100 rows and 20 visible, a jump to row 95 shows 81 to 100 with the cursor
// still on 95.
void JumpToCell(int column, int row) {
    view.cursorColumn = U16(column);
    view.cursorRow = U16(row);
    view.firstColumn = view.cursorColumn;
    view.firstRow = view.cursorRow;
    AnchorRowsAtTop();
    LayoutColumnsFromFirst();
    LayoutColumnsFromLast();
    DrawGrid(false);
}

}  // namespace screen
