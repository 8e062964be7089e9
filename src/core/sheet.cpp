/*
 * Defines the one global sheet and keeps its derived state in step with its cells. A text longer
 * than its column runs over the empty cells to its right, and those carry a spill mark in their
 * format byte. ClearSpill removes such a run, and RespillFromLeft finds the record that may reach
 * a position and lets MarkSpill lay the run again. The two recompute functions shrink the used
 * extent once cells are gone.
 */
#include "core/sheet.h"

#include <cstring>

namespace core {

Sheet sheet;
void (*cellShownChanged)(int column, int row) = nullptr;
void (*cellContentChanged)(int column, int row) = nullptr;

std::string RecordText(const CellRecord* record) {
    const std::uint8_t* bytes = RecordBytes(record);
    // A formula's length byte follows the 2 header bytes and the 10-byte value, so it sits at 12.
    const std::uint8_t* text = RecordKind(record) == FormulaCell ? bytes + 12 : bytes + 2;
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

int RecordSize(const CellRecord* record) {
    const std::uint8_t* bytes = RecordBytes(record);
    switch (RecordKind(record)) {
        case TextCell:
            return bytes[2] + 3;
        case NumberCell:
            return 12;
        default:
            return bytes[12] + 13;
    }
}

void ResetSheet() {
    for (int c = 1; c <= kColumns; ++c) {
        sheet.columnWidths[c] = 10;
        for (int r = 1; r <= kRows; ++r) {
            sheet.cells[c][r] = nullptr;
            sheet.formats[c][r] = format::kDefault;
        }
    }
    NoteAllContentChanged();
    sheet.lastColumn = sheet.lastRow = 1;
    sheet.autoRecalc = true;
    sheet.formulaView = false;
}

std::string ColumnName(int column) {
    std::string name;
    // Column 27 gives 26 / 26 - 1 = 0 and 26 % 26 = 0, so "AA"; column 50 gives "AX".
    if (column > 26) name += static_cast<char>('A' + (column - 1) / 26 - 1);
    name += static_cast<char>('A' + (column - 1) % 26);
    return name;
}

// Reports a position whose spill mark changed, when asked.
static void RedrawSpillChange(int column, int row, bool redisplay) {
    if (redisplay && cellShownChanged != nullptr) cellShownChanged(column, row);
}

int MarkSpill(int column, int row, bool redisplay) {
    // Byte 2 is a length only in a text record, so the position must hold one. A length of 25 in a
    // width of 10 leaves 15, which marks two empty neighbours of width 10 (15, 5, -5).
    int excess = RecordBytes(sheet.cells[column][row])[2] - ColumnWidth(column);
    int c = column + 1;
    while (c <= kColumns && excess > 0 && sheet.cells[c][row] == nullptr) {
        sheet.formats[c][row] |= format::kSpilled;
        excess -= ColumnWidth(c);
        RedrawSpillChange(c, row, redisplay);
        ++c;
    }
    return c;
}

void ClearSpill(int column, int row, bool redisplay) {
    for (int c = column; c <= kColumns; ++c) {
        // The run ends at the first unmarked or occupied cell, so the start must be the first cell
        // after the text, not the text's own.
        if (!(sheet.formats[c][row] & format::kSpilled) || sheet.cells[c][row] != nullptr) return;
        sheet.formats[c][row] &= static_cast<std::uint8_t>(~format::kSpilled);
        RedrawSpillChange(c, row, redisplay);
    }
}

void RespillFromLeft(int column, int row, bool redisplay) {
    for (int c = column; c >= 1; --c) {
        const CellRecord* record = sheet.cells[c][row];
        // The nearest record at or left of the column decides: a text spills again, while a number
        // or formula blocks whatever lies further left.
        if (record == nullptr) continue;
        if (RecordKind(record) == TextCell) MarkSpill(c, row, redisplay);
        return;
    }
}

void RecomputeLastColumn() {
    // The search only goes down from the present value, so lastColumn and lastRow must not be too
    // small beforehand. An empty sheet ends at 1.
    for (int c = sheet.lastColumn; c >= 1; --c) {
        for (int r = 1; r <= sheet.lastRow; ++r) {
            if (sheet.cells[c][r] != nullptr) {
                sheet.lastColumn = static_cast<std::uint16_t>(c);
                return;
            }
        }
    }
    sheet.lastColumn = 1;
}

void RecomputeLastRow() {
    for (int r = sheet.lastRow; r >= 1; --r) {
        for (int c = 1; c <= sheet.lastColumn; ++c) {
            if (sheet.cells[c][r] != nullptr) {
                sheet.lastRow = static_cast<std::uint16_t>(r);
                return;
            }
        }
    }
    sheet.lastRow = 1;
}

}  // namespace core
