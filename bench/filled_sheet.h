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
#include "support/real80_literal.h"

inline void DeleteAllCells() {
    for (int c = 1; c <= core::kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r)
            if (core::sheet.cells[c][r] != nullptr) core::DeleteCell(c, r, false);
}

inline void StartFilledSheet() {
    DeleteAllCells();
    console::InitConsole(console::memory_console::Install());
    kit::board.fontPath = TAVLEKALK_FONT_FILE;
    app::StartProgram("");
    for (int c = 1; c <= core::kColumns; ++c) {
        for (int r = 1; r <= core::kRows; ++r) {
            if ((c + r) % 2 == 0)
                core::NewNumberCell(c, r, c * 1234.5678_r80 + r);
            else
                core::NewTextCell(c, r, "Tekst " + core::ColumnName(c) + std::to_string(r));
        }
    }
    core::sheet.lastColumn = core::kColumns;
    core::sheet.lastRow = core::kRows;
}
