#pragma once
// Test helper: removes every cell of the sheet, so that the cell store can be restarted.

#include "core/sheet.h"

inline void DeleteAllCells() {
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (sheet.cells[c][r] != nullptr) DeleteCell(c, r, false);
}
