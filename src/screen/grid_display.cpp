// Drawing the sheet screen: the top line, the column header bar, the row numbers and the cells,
// and the choice of the visible columns and rows.
#include "screen/grid_display.h"

#include <cstdint>
#include <string>

#include "console/console.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/cell_format.h"
#include "screen/screen_helpers.h"
#include "screen/sheet_view.h"

namespace screen {

using core::ColumnWidth;
using core::sheet;

namespace {

constexpr int kGridLeft = 4;      // first screen column of the cells
constexpr int kGridTop = 3;       // screen row of the first visible sheet row
constexpr int kScreenRight = 80;  // last screen column
// The size in bytes serves as the number of entries, which holds while columnX has one-byte
// elements.
constexpr int kMaxVisibleColumns = static_cast<int>(sizeof(SheetView::columnX));

int VisibleRows() {
    return view.visibleRows;
}

// Whether the position lies in the window, so that its place on screen is known. Before the
// first layout no column has a place, and nothing is drawn.
bool OnScreen(int column, int row) {
    // The column tests come first because they keep the index into columnX within the array.
    return column >= view.firstColumn && column <= view.lastVisibleColumn &&
           column - view.firstColumn < kMaxVisibleColumns &&
           view.columnX[column - view.firstColumn] >= kGridLeft && row >= view.firstRow &&
           row < view.firstRow + VisibleRows();
}

int ColumnStart(int column) {
    return view.columnX[column - view.firstColumn];
}

}  // namespace

// Positions outside the window are skipped, so callers may pass any cell without checking. With
// formulasOnly, empty, text and number cells keep what is on screen.
void DisplayCell(int column, int row, bool highlighted, bool formulasOnly) {
    if (!OnScreen(column, row)) return;
    if (formulasOnly) {
        const core::CellRecord* record = core::CellAt(column, row);
        if (record == nullptr || core::RecordKind(record) != core::FormulaCell) return;
    }
    formula::DisplayText shown = formula::CellDisplayText(column, row, formula::DisplayMode::Grid);
    // 159 is 31 plus 128, so a cell in colour 140 keeps that high bit when highlighted.
    if (highlighted) shown.color = shown.color == 140 ? 159 : 31;
    SetColor(shown.color);
    // With firstRow 5, sheet row 7 lands on screen row 7 - 5 + 3 = 5.
    WriteGlyphsAt(shown.text, ColumnStart(column), row - view.firstRow + kGridTop);
}

void DrawRow(int row, bool formulasOnly) {
    for (int column = view.firstColumn; column <= view.lastVisibleColumn; ++column)
        DisplayCell(column, row, false, formulasOnly);
}

void DrawColumn(int column, bool formulasOnly) {
    for (int row = view.firstRow; row <= view.lastVisibleRow; ++row)
        DisplayCell(column, row, false, formulasOnly);
}

void DrawGrid(bool formulasOnly) {
    for (int row = view.firstRow; row <= view.lastVisibleRow; ++row) DrawRow(row, formulasOnly);
    ClearRightOfGrid();
}

void ClearRightOfGrid() {
    const int visible = view.lastVisibleColumn - view.firstColumn;
    if (visible < 0 || visible >= kMaxVisibleColumns) return;  // no layout yet
    // The first screen column after the last cell. A column starting at 64 with width 10 gives 74,
    // so 74 to 80 are cleared; ScrollRegion clears its whole rectangle when the amount is 0.
    const int right = ColumnStart(view.lastVisibleColumn) + ColumnWidth(view.lastVisibleColumn);
    if (right <= kScreenRight)
        ScrollRegion(ScrollLeft, 0, right, kGridTop, kScreenRight, VisibleRows() + 2, 15);
}

// Keeps firstColumn and works out the starts and lastVisibleColumn. With widths of 10 the starts
// are 4, 14 and so on up to 64; an eighth column would begin at 74 and leave x at 84, past 81, so
// seven are shown.
void LayoutColumnsFromFirst() {
    const int first = view.firstColumn;
    int x = kGridLeft;
    int last = first;
    for (int column = first; column <= core::kColumns && column - first < kMaxVisibleColumns;
         ++column) {
        // Stored before the fit is known, so the entry after the last visible column may be filled
        // too; lastVisibleColumn bounds what is valid.
        view.columnX[column - first] = static_cast<std::uint8_t>(x);
        x += ColumnWidth(column);
        // A column that ends beyond the screen does not count; the first one always does.
        if (x > kScreenRight + 1 && column > first) break;
        last = column;
        if (x > kScreenRight + 1) break;
    }
    view.lastVisibleColumn = static_cast<std::uint16_t>(last);
    DrawColumnHeaders();
}

// Keeps lastVisibleColumn and finds the lowest first column that still fits, counting down from
// 81. With widths of 10 and last column 12, x reaches 11 at column 6 and 1 at column 5, so the
// window is 6 to 12. The last column stays even when it is too wide.
void LayoutColumnsFromLast() {
    const int last = view.lastVisibleColumn;
    int x = kScreenRight + 1;
    int first = last;
    for (int column = last; column >= 1 && last - column < kMaxVisibleColumns; --column) {
        x -= ColumnWidth(column);
        if (x < kGridLeft && column < last) break;
        first = column;
    }
    // Packed tight from the left edge of the grid; spare room stays at the right.
    view.firstColumn = static_cast<std::uint16_t>(first);
    int start = kGridLeft;
    for (int column = first; column <= last; ++column) {
        view.columnX[column - first] = static_cast<std::uint8_t>(start);
        start += ColumnWidth(column);
    }
    DrawColumnHeaders();
}

// Keeps firstRow unless the window would run past the sheet: with 100 rows and 20 visible,
// firstRow 95 becomes 81 and lastVisibleRow 100.
void AnchorRowsAtTop() {
    const int rows = VisibleRows();
    if (view.firstRow + rows > core::kRows + 1)
        view.firstRow = static_cast<std::uint16_t>(core::kRows + 1 - rows);
    view.lastVisibleRow = static_cast<std::uint16_t>(view.firstRow + rows - 1);
    DrawRowHeaders();
}

void AnchorRowsAtBottom() {
    const int rows = VisibleRows();
    // Keeps firstRow from falling below 1: last row 7 with 20 visible rows becomes 20, and the
    // window starts at row 1.
    if (view.lastVisibleRow < rows) view.lastVisibleRow = static_cast<std::uint16_t>(rows);
    view.firstRow = static_cast<std::uint16_t>(view.lastVisibleRow - rows + 1);
    DrawRowHeaders();
}

// Reads the starts in columnX, so it must follow a layout; both layout functions end with it.
void DrawColumnHeaders() {
    ScrollRegion(ScrollLeft, 0, 1, 2, kScreenRight, 2, 79);  // leaves colour 79 set
    for (int column = view.firstColumn; column <= view.lastVisibleColumn; ++column)
        WriteAt(core::ColumnHeader(column), ColumnStart(column), 2);
}

void DrawRowHeaders() {
    SetColor(79);
    for (int i = 0; i < VisibleRows(); ++i) {
        // Padding to three characters wipes the digits of a longer number that stood there before.
        WriteAt(core::PadRight(std::to_string(view.firstRow + i), 3), 1, i + kGridTop);
    }
}

void HomeWindow() {
    view.cursorColumn = 1;
    view.cursorRow = 1;
    view.firstColumn = 1;
    view.firstRow = 1;
    // The layout reads firstColumn and the anchoring reads firstRow, so both are set beforehand.
    LayoutColumnsFromFirst();
    AnchorRowsAtTop();
}

void ResetScreen() {
    HomeWindow();
    DrawSheetScreen();
}

// Relies on the layout already in view; the header bar and row numbers are drawn by the layout and
// anchor functions, not here.
void DrawSheetScreen() {
    console::PlaceCursor(1, 1);
    SetColor(10);
    console::WriteText("Fri hukommelse :");
    console::PlaceCursor(29, 1);
    SetColor(14);
    console::WriteText("F1 giver kommandolinie.");
    ShowAutoIndicator(sheet.autoRecalc);
    ShowFormulaIndicator(sheet.formulaView);
    ShowFreeMemory();
    DrawGrid(false);
}

void ShowFreeMemory() {
    SetColor(12);
    console::PlaceCursor(18, 1);
    console::WriteText(core::IntToText(static_cast<unsigned>(core::CellStoreFreeBytes()), 6));
}

void ShowAutoIndicator(bool on) {
    SetColor(11);
    console::PlaceCursor(73, 1);
    // The blanks are as long as the word, so switching off erases it.
    console::WriteText(on ? "Auto" : "    ");
}

void ShowFormulaIndicator(bool on) {
    SetColor(13);
    console::PlaceCursor(65, 1);
    console::WriteText(on ? "Formel" : "      ");
}

}  // namespace screen
