#pragma once
// Test helpers for the sheet model: cells put in place the way cell entry does, and a sheet
// emptied so that the cell store can be restarted.

#include <gtest/gtest.h>

#include <string_view>

#include "core/cell_store.h"
#include "core/sheet.h"

inline void DeleteAllCells() {
    for (int c = 1; c <= core::kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r)
            if (core::sheet.cells[c][r] != nullptr) core::DeleteCell(c, r, false);
}

// Raises the used extent the way cell entry does.
inline void Extend(int column, int row) {
    if (column > core::sheet.lastColumn)
        core::sheet.lastColumn = static_cast<std::uint16_t>(column);
    if (row > core::sheet.lastRow) core::sheet.lastRow = static_cast<std::uint16_t>(row);
}

// A new cell stops any text spilling through its position from the left.
inline void Occupy(int column, int row) {
    core::sheet.formats[column][row] &= static_cast<std::uint8_t>(~core::format::kSpilled);
    core::ClearSpill(column + 1, row, false);
    Extend(column, row);
}

inline void PutText(int column, int row, std::string_view text) {
    ASSERT_TRUE(core::NewTextCell(column, row, text));
    Occupy(column, row);
    core::MarkSpill(column, row, false);
}

inline void PutNumber(int column, int row, core::Real80 value) {
    ASSERT_TRUE(core::NewNumberCell(column, row, value));
    Occupy(column, row);
}
