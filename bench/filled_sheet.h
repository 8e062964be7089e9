#pragma once
// Benchmark set-up: the program started on the in-memory console with every position of the
// sheet filled, numbers with decimals and texts alternating.

#include <string>

#include "app/main_loop.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "kit/graphics_screen.h"
#include "core/cell_store.h"
#include "core/sheet.h"

inline void DeleteAllCells() {
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (sheet.cells[c][r] != nullptr) DeleteCell(c, r, false);
}

inline void StartFilledSheet() {
    DeleteAllCells();
    console::InitConsole(memory_console::Install());
    kit::board.fontPath = TAVLEKALK_FONT_FILE;
    StartProgram("");
    for (int c = 1; c <= kColumns; ++c) {
        for (int r = 1; r <= kRows; ++r) {
            if ((c + r) % 2 == 0)
                NewNumberCell(c, r, c * 1234.5678L + r);
            else
                NewTextCell(c, r, "Tekst " + ColumnName(c) + std::to_string(r));
        }
    }
    sheet.lastColumn = kColumns;
    sheet.lastRow = kRows;
}
