// Time of drawing the sheet screen on the in-memory console: a full DrawGrid of a filled
// window, and single cursor steps that scroll by one row or one column.
#include "screen/grid_display.h"

#include <benchmark/benchmark.h>

#include <string>

#include "app/main_loop.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "screen/screen_helpers.h"

namespace {

void DeleteAllCells() {
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (sheet.cells[c][r] != nullptr) DeleteCell(c, r, false);
}

// Every position of the sheet filled: numbers with decimals and texts, alternating.
void StartFilledSheet() {
    DeleteAllCells();
    console::InitConsole(memory_console::Install());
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

void BM_DrawGridFilled(benchmark::State& state) {
    StartFilledSheet();
    for (auto _ : state) DrawGrid(false);
    state.SetItemsProcessed(state.iterations() * (sheet.lastVisibleColumn - sheet.firstColumn + 1) *
                            sheet.visibleRows);
    DeleteAllCells();
}

void BM_DrawGridFormulasOnly(benchmark::State& state) {
    StartFilledSheet();
    for (auto _ : state) DrawGrid(true);
    DeleteAllCells();
}

// A step down from the window's bottom row: one block move and one drawn row.
void BM_ScrollOneRow(benchmark::State& state) {
    StartFilledSheet();
    for (auto _ : state) {
        if (sheet.lastVisibleRow == kRows) {
            state.PauseTiming();
            sheet.firstRow = 1;
            sheet.cursorRow = sheet.visibleRows;
            AnchorRowsAtTop();
            DrawGrid(false);
            state.ResumeTiming();
        }
        MoveCursorDown();
    }
    DeleteAllCells();
}

// A step right from the window's last column: one block move and one drawn column.
void BM_ScrollOneColumn(benchmark::State& state) {
    StartFilledSheet();
    for (auto _ : state) {
        if (sheet.lastVisibleColumn == kColumns) {
            state.PauseTiming();
            sheet.firstColumn = 1;
            LayoutColumnsFromFirst();
            sheet.cursorColumn = sheet.lastVisibleColumn;
            DrawGrid(false);
            state.ResumeTiming();
        }
        MoveCursorRight();
    }
    DeleteAllCells();
}

}  // namespace

BENCHMARK(BM_DrawGridFilled);
BENCHMARK(BM_DrawGridFormulasOnly);
BENCHMARK(BM_ScrollOneRow);
BENCHMARK(BM_ScrollOneColumn);
BENCHMARK_MAIN();
