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

namespace {

constexpr int kGridLeft = 4;      // first screen column of the cells
constexpr int kGridTop = 3;       // screen row of the first visible sheet row
constexpr int kScreenRight = 80;  // last screen column
constexpr int kMaxVisibleColumns = static_cast<int>(sizeof(Sheet::columnX));

int VisibleRows() {
    return sheet.visibleRows;
}

// Whether the position lies in the window, so that its place on screen is known. Before the
// first layout no column has a place, and nothing is drawn.
bool OnScreen(int column, int row) {
    return column >= sheet.firstColumn && column <= sheet.lastVisibleColumn &&
           column - sheet.firstColumn < kMaxVisibleColumns &&
           sheet.columnX[column - sheet.firstColumn] >= kGridLeft && row >= sheet.firstRow &&
           row < sheet.firstRow + VisibleRows();
}

int ColumnStart(int column) {
    return sheet.columnX[column - sheet.firstColumn];
}

}  // namespace

void DisplayCell(int column, int row, bool highlighted, bool formulasOnly) {
    if (!OnScreen(column, row)) return;
    if (formulasOnly) {
        const CellRecord* record = CellAt(column, row);
        if (record == nullptr || RecordKind(record) != FormulaCell) return;
    }
    DisplayText shown = CellDisplayText(column, row, DisplayMode::Grid);
    if (highlighted) shown.color = shown.color == 140 ? 159 : 31;
    SetColor(shown.color);
    WriteGlyphsAt(shown.text, ColumnStart(column), row - sheet.firstRow + kGridTop);
}

void DrawRow(int row, bool formulasOnly) {
    for (int column = sheet.firstColumn; column <= sheet.lastVisibleColumn; ++column)
        DisplayCell(column, row, false, formulasOnly);
}

void DrawColumn(int column, bool formulasOnly) {
    for (int row = sheet.firstRow; row <= sheet.lastVisibleRow; ++row)
        DisplayCell(column, row, false, formulasOnly);
}

void DrawGrid(bool formulasOnly) {
    for (int row = sheet.firstRow; row <= sheet.lastVisibleRow; ++row) DrawRow(row, formulasOnly);
    ClearRightOfGrid();
}

void ClearRightOfGrid() {
    const int visible = sheet.lastVisibleColumn - sheet.firstColumn;
    if (visible < 0 || visible >= kMaxVisibleColumns) return;  // no layout yet
    const int right = ColumnStart(sheet.lastVisibleColumn) + ColumnWidth(sheet.lastVisibleColumn);
    if (right <= kScreenRight)
        ScrollRegion(ScrollLeft, 0, right, kGridTop, kScreenRight, VisibleRows() + 2, 15);
}

void LayoutColumnsFromFirst() {
    const int first = sheet.firstColumn;
    int x = kGridLeft;
    int last = first;
    for (int column = first; column <= kColumns && column - first < kMaxVisibleColumns; ++column) {
        sheet.columnX[column - first] = static_cast<std::uint8_t>(x);
        x += ColumnWidth(column);
        // A column that ends beyond the screen does not count; the first one always does.
        if (x > kScreenRight + 1 && column > first) break;
        last = column;
        if (x > kScreenRight + 1) break;
    }
    sheet.lastVisibleColumn = static_cast<std::uint16_t>(last);
    DrawColumnHeaders();
}

void LayoutColumnsFromLast() {
    const int last = sheet.lastVisibleColumn;
    int x = kScreenRight + 1;
    int first = last;
    for (int column = last; column >= 1 && last - column < kMaxVisibleColumns; --column) {
        x -= ColumnWidth(column);
        if (x < kGridLeft && column < last) break;
        first = column;
    }
    // Packed tight from the left edge of the grid; spare room stays at the right.
    sheet.firstColumn = static_cast<std::uint16_t>(first);
    int start = kGridLeft;
    for (int column = first; column <= last; ++column) {
        sheet.columnX[column - first] = static_cast<std::uint8_t>(start);
        start += ColumnWidth(column);
    }
    DrawColumnHeaders();
}

void AnchorRowsAtTop() {
    const int rows = VisibleRows();
    if (sheet.firstRow + rows > kRows + 1)
        sheet.firstRow = static_cast<std::uint16_t>(kRows + 1 - rows);
    sheet.lastVisibleRow = static_cast<std::uint16_t>(sheet.firstRow + rows - 1);
    DrawRowHeaders();
}

void AnchorRowsAtBottom() {
    const int rows = VisibleRows();
    if (sheet.lastVisibleRow < rows) sheet.lastVisibleRow = static_cast<std::uint16_t>(rows);
    sheet.firstRow = static_cast<std::uint16_t>(sheet.lastVisibleRow - rows + 1);
    DrawRowHeaders();
}

void DrawColumnHeaders() {
    ScrollRegion(ScrollLeft, 0, 1, 2, kScreenRight, 2, 79);  // leaves colour 79 set
    for (int column = sheet.firstColumn; column <= sheet.lastVisibleColumn; ++column)
        WriteAt(ColumnHeader(column), ColumnStart(column), 2);
}

void DrawRowHeaders() {
    SetColor(79);
    for (int i = 0; i < VisibleRows(); ++i) {
        WriteAt(PadRight(std::to_string(sheet.firstRow + i), 3), 1, i + kGridTop);
    }
}

void HomeWindow() {
    sheet.cursorColumn = 1;
    sheet.cursorRow = 1;
    sheet.firstColumn = 1;
    sheet.firstRow = 1;
    LayoutColumnsFromFirst();
    AnchorRowsAtTop();
}

void ResetScreen() {
    HomeWindow();
    DrawSheetScreen();
}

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
    console::WriteText(IntToText(static_cast<unsigned>(CellStoreFreeBytes()), 6));
}

void ShowAutoIndicator(bool on) {
    sheet.autoRecalc = on;
    SetColor(11);
    console::PlaceCursor(73, 1);
    console::WriteText(on ? "Auto" : "    ");
}

void ShowFormulaIndicator(bool on) {
    sheet.formulaView = on;
    SetColor(13);
    console::PlaceCursor(65, 1);
    console::WriteText(on ? "Formel" : "      ");
}
