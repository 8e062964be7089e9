// Time of drawing the sheet screen on the in-memory console: a full DrawGrid of a filled
// window, and single cursor steps that scroll by one row or one column.
#include "screen/grid_display.h"

#include <benchmark/benchmark.h>

#include <string>

#include "core/sheet.h"
#include "filled_sheet.h"
#include "screen/navigation.h"
#include "screen/screen_helpers.h"
#include "screen/sheet_view.h"

using screen::DrawGrid;

namespace {

void BM_DrawGridFilled(benchmark::State& state) {
    StartFilledSheet();
    for (auto _ : state) DrawGrid(false);
    state.SetItemsProcessed(state.iterations() * (screen::view.lastVisibleColumn - screen::view.firstColumn + 1) *
                            screen::view.visibleRows);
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
        if (screen::view.lastVisibleRow == core::kRows) {
            state.PauseTiming();
            screen::view.firstRow = 1;
            screen::view.cursorRow = screen::view.visibleRows;
            screen::AnchorRowsAtTop();
            DrawGrid(false);
            state.ResumeTiming();
        }
        screen::MoveCursorDown();
    }
    DeleteAllCells();
}

// A step right from the window's last column: one block move and one drawn column.
void BM_ScrollOneColumn(benchmark::State& state) {
    StartFilledSheet();
    for (auto _ : state) {
        if (screen::view.lastVisibleColumn == core::kColumns) {
            state.PauseTiming();
            screen::view.firstColumn = 1;
            screen::LayoutColumnsFromFirst();
            screen::view.cursorColumn = screen::view.lastVisibleColumn;
            DrawGrid(false);
            state.ResumeTiming();
        }
        screen::MoveCursorRight();
    }
    DeleteAllCells();
}

}  // namespace

BENCHMARK(BM_DrawGridFilled);
BENCHMARK(BM_DrawGridFormulasOnly);
BENCHMARK(BM_ScrollOneRow);
BENCHMARK(BM_ScrollOneColumn);
BENCHMARK_MAIN();
