#pragma once
// Test helpers for the sheet model: cells put in place the way cell entry does, and a sheet
// emptied so that the cell store can be restarted.

#include <gtest/gtest.h>

#include <string_view>

#include "core/cell_store.h"
#include "core/sheet.h"

inline void DeleteAllCells() {
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (sheet.cells[c][r] != nullptr) DeleteCell(c, r, false);
}

// Raises the used extent the way cell entry does.
inline void Extend(int column, int row) {
    if (column > sheet.lastColumn) sheet.lastColumn = static_cast<std::uint16_t>(column);
    if (row > sheet.lastRow) sheet.lastRow = static_cast<std::uint16_t>(row);
}

// A new cell stops any text spilling through its position from the left.
inline void Occupy(int column, int row) {
    sheet.formats[column][row] &= static_cast<std::uint8_t>(~format::kSpilled);
    ClearSpill(column + 1, row, false);
    Extend(column, row);
}

inline void PutText(int column, int row, std::string_view text) {
    ASSERT_TRUE(NewTextCell(column, row, text));
    Occupy(column, row);
    MarkSpill(column, row, false);
}

inline void PutNumber(int column, int row, Real80 value) {
    ASSERT_TRUE(NewNumberCell(column, row, value));
    Occupy(column, row);
}
