#include "commands/insert_delete.h"

#include <bitset>
#include <string_view>

#include "console/console.h"
#include "console/cp865.h"
#include "core/sheet.h"
#include "formula/reference_rewrite.h"
#include "input/error_message.h"
#include "input/recalculation.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"

namespace {

constexpr auto kNotSpilled = static_cast<CellFormat>(~format::kSpilled);

// "Sletter ..." or "Indsætter ..." on the input line until the recalculation replaces it.
void ShowBusy(std::string_view text) {
    SetColor(140);
    console::PlaceCursor(10, InputLineRow());
    console::ClearToLineEnd();
    console::WriteText(text);
}

void MoveColumn(int from, int to) {
    for (int r = 1; r <= kRows; ++r) {
        sheet.cells[to][r] = sheet.cells[from][r];
        sheet.formats[to][r] = sheet.formats[from][r];
    }
    sheet.columnWidths[to] = sheet.columnWidths[from];
}

void EmptyColumn(int column) {
    for (int r = 1; r <= kRows; ++r) {
        sheet.cells[column][r] = nullptr;
        sheet.formats[column][r] = format::kDefault;
    }
    sheet.columnWidths[column] = 10;
}

// Cells and format bytes of one row move to another, in all columns.
void MoveRow(int from, int to) {
    for (int c = 1; c <= kColumns; ++c) {
        sheet.cells[c][to] = sheet.cells[c][from];
        sheet.formats[c][to] = sheet.formats[c][from];
    }
}

// The row becomes empty: default formats in the used columns; beyond them the format bytes stay,
// without spill marks, since nothing in the row spills any more.
void EmptyRow(int row, int usedColumns) {
    for (int c = 1; c <= kColumns; ++c) {
        sheet.cells[c][row] = nullptr;
        if (c <= usedColumns)
            sheet.formats[c][row] = format::kDefault;
        else
            sheet.formats[c][row] &= kNotSpilled;
    }
}

// The columns on screen after the widths moved from the given column on; the cursor's column
// stays on screen. Returns the first column to draw again: the given one, or the window's
// first when the window moved, since then every column shown stands in a new place.
int LayOutColumns(int changed) {
    const int oldFirst = sheet.firstColumn;
    LayoutColumnsFromFirst();
    if (sheet.cursorColumn > sheet.lastVisibleColumn) {
        sheet.lastVisibleColumn = sheet.cursorColumn;
        LayoutColumnsFromLast();
    }
    ClearRightOfGrid();
    return sheet.firstColumn == oldFirst ? changed : sheet.firstColumn;
}

// The rows to draw again once the sheet holds together.
using Rows = std::bitset<kRows + 1>;

// Every formula in the used area (its bounds as the pass starts) follows the shift. A formula
// turned into a text spills; its row is drawn afterwards. False when a cell could not be
// re-created for lack of memory; it then stays as it was.
bool AdjustAllReferences(ShiftKind kind, int k, Rows& redraw) {
    const int lastColumn = sheet.lastColumn;
    const int lastRow = sheet.lastRow;
    bool enoughMemory = true;
    for (int c = 1; c <= lastColumn; ++c) {
        for (int r = 1; r <= lastRow; ++r) {
            switch (AdjustReferences(c, r, kind, k)) {
                case AdjustOutcome::BecameText:
                    MarkSpill(c, r, false);
                    redraw.set(static_cast<std::size_t>(r));
                    break;
                case AdjustOutcome::OutOfMemory:
                    enoughMemory = false;
                    break;
                default:
                    break;
            }
        }
    }
    return enoughMemory;
}

// Every used row's spill is worked out anew from the column on: the columns there have moved,
// and with them the widths a text runs over (also past the used columns, whose format bytes
// stay where they are).
void RespillFrom(int column) {
    for (int r = 1; r <= sheet.lastRow; ++r) {
        for (int c = column; c <= kColumns; ++c)
            if (sheet.cells[c][r] == nullptr) sheet.formats[c][r] &= kNotSpilled;
        RespillFromLeft(column, r, false);
        for (int c = column + 1; c <= kColumns; ++c) {
            const CellRecord* record = sheet.cells[c][r];
            if (record != nullptr && RecordKind(record) == TextCell) MarkSpill(c, r, false);
        }
    }
}

void DrawRows(const Rows& rows) {
    for (int r = sheet.firstRow; r <= sheet.lastVisibleRow; ++r)
        if (rows.test(static_cast<std::size_t>(r))) DrawRow(r, false);
}

void Finish(bool enoughMemory) {
    RecalculateOnScreen();
    ShowFreeMemory();
    if (!enoughMemory) ShowError("Ikke nok hukommelse !");
}

// The sheet is made whole before anything is drawn: drawing needs memory, which may run out.
void FinishColumns(int column, const Rows& redraw, bool enoughMemory) {
    RespillFrom(column);
    sheet.lastColumn = kColumns;
    RecomputeLastColumn();
    sheet.modified = true;
    ShowFreeMemory();
    const int firstToDraw = LayOutColumns(column);
    for (int c = firstToDraw; c <= sheet.lastVisibleColumn; ++c) DrawColumn(c, false);
    DrawRows(redraw);
    Finish(enoughMemory);
}

void FinishRows(int row, const Rows& redraw, bool enoughMemory) {
    sheet.lastRow = kRows;
    RecomputeLastRow();
    sheet.modified = true;
    ShowFreeMemory();
    for (int r = row; r <= sheet.lastVisibleRow; ++r) DrawRow(r, false);
    DrawRows(redraw);
    Finish(enoughMemory);
}

}  // namespace

void DeleteColumn(int column) {
    if (column > sheet.lastColumn) return;
    ShowBusy("Sletter ...");
    const int last = sheet.lastColumn;
    const int lastRow = sheet.lastRow;
    for (int r = 1; r <= lastRow; ++r) DeleteCell(column, r, false);
    for (int c = column; c < last; ++c) MoveColumn(c + 1, c);
    EmptyColumn(last);
    if (sheet.lastColumn == last && last > 1) sheet.lastColumn = static_cast<std::uint16_t>(last - 1);
    Rows redraw;
    const bool enoughMemory = AdjustAllReferences(ShiftKind::DeleteColumn, column, redraw);
    FinishColumns(column, redraw, enoughMemory);
}

void InsertColumn(int column) {
    if (sheet.lastColumn == kColumns || column > sheet.lastColumn) return;
    ShowBusy("Indsætter ..."_cp);
    const int last = sheet.lastColumn;
    for (int c = last; c >= column; --c) MoveColumn(c, c + 1);
    sheet.lastColumn = static_cast<std::uint16_t>(last + 1);
    EmptyColumn(column);
    Rows redraw;
    const bool enoughMemory = AdjustAllReferences(ShiftKind::InsertColumn, column, redraw);
    FinishColumns(column, redraw, enoughMemory);
}

void DeleteRow(int row) {
    if (row > sheet.lastRow) return;
    ShowBusy("Sletter ...");
    const int last = sheet.lastRow;
    const int lastColumn = sheet.lastColumn;
    for (int c = 1; c <= lastColumn; ++c) DeleteCell(c, row, false);
    for (int r = row; r < last; ++r) MoveRow(r + 1, r);
    EmptyRow(last, sheet.lastColumn);
    if (sheet.lastRow == last && last > 1) sheet.lastRow = static_cast<std::uint16_t>(last - 1);
    Rows redraw;
    const bool enoughMemory = AdjustAllReferences(ShiftKind::DeleteRow, row, redraw);
    FinishRows(row, redraw, enoughMemory);
}

void InsertRow(int row) {
    if (sheet.lastRow == kRows || row > sheet.lastRow) return;
    ShowBusy("Indsætter ..."_cp);
    const int last = sheet.lastRow;
    for (int r = last; r >= row; --r) MoveRow(r, r + 1);
    sheet.lastRow = static_cast<std::uint16_t>(last + 1);
    EmptyRow(row, sheet.lastColumn);
    Rows redraw;
    const bool enoughMemory = AdjustAllReferences(ShiftKind::InsertRow, row, redraw);
    FinishRows(row, redraw, enoughMemory);
}
