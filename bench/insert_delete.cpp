// Inserting and deleting a column and a row in a sheet full of formulas of up to 79 characters,
// with every reference rewritten, the screen redrawn and the sheet recalculated. A sheet that is
// full in a direction takes no insert there, so the inserts run on a sheet whose last column
// (4,900 formulas) or last row (4,950 formulas) is still free; the deletes on all 5,000.
#include "commands/insert_delete.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "kit/graphics_screen.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/reference_scan.h"
#include "input/recalculation.h"
#include "random_formulas.h"

using core::kColumns;
using core::kRows;
using core::sheet;

namespace {

using bench_formulas::SheetFormulas;

void DeleteAllCells() {
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r)
            if (sheet.cells[c][r] != nullptr) core::DeleteCell(c, r, false);
}

void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    console::InitConsole(console::memory_console::Install());
    kit::board.fontPath = TAVLEKALK_FONT_FILE;
    app::StartProgram("");
}

// Formulas in columns 1..columns and rows 1..rows, each with a value of its own.
void FillSheet(int columns, int rows) {
    DeleteAllCells();
    const std::vector<std::string>& formulas = SheetFormulas();
    for (int c = 1; c <= columns; ++c)
        for (int r = 1; r <= rows; ++r)
            if (!core::NewFormulaCell(
                    c, r, formulas[static_cast<std::size_t>((c - 1) * kRows + r - 1)], c + r))
                std::abort();
    sheet.lastColumn = static_cast<std::uint16_t>(columns);
    sheet.lastRow = static_cast<std::uint16_t>(rows);
}

template <void (*Operation)(int), int kFilledColumns, int kFilledRows>
void BM_Shift(benchmark::State& state) {
    Start();
    const int position = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FillSheet(kFilledColumns, kFilledRows);
        state.ResumeTiming();
        Operation(position);
    }
    DeleteAllCells();
}

BENCHMARK_TEMPLATE(BM_Shift, commands::InsertColumn, kColumns - 1, kRows)
    ->Name("InsertColumn")
    ->Arg(1)
    ->Arg(25)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Shift, commands::DeleteColumn, kColumns, kRows)
    ->Name("DeleteColumn")
    ->Arg(1)
    ->Arg(25)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Shift, commands::InsertRow, kColumns, kRows - 1)
    ->Name("InsertRow")
    ->Arg(1)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Shift, commands::DeleteRow, kColumns, kRows)
    ->Name("DeleteRow")
    ->Arg(1)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond);

// The recalculation with its redraw alone, on the full sheet: the part of the figures above that
// is not the shift itself.
void BM_RecalculateOnScreen(benchmark::State& state) {
    Start();
    FillSheet(kColumns, kRows);
    for (auto _ : state) input::RecalculateOnScreen();
    DeleteAllCells();
}
BENCHMARK(BM_RecalculateOnScreen)->Name("RecalculateOnly")->Unit(benchmark::kMillisecond);

// The rewriting of the 5,000 texts alone, as a column is inserted at A.
void BM_MoveReferences(benchmark::State& state) {
    const std::vector<std::string>& formulas = SheetFormulas();
    const formula::ReferenceMove move = formula::ShiftMove(formula::ShiftKind::InsertColumn, 1);
    for (auto _ : state)
        for (const std::string& formula : formulas)
            benchmark::DoNotOptimize(formula::MoveReferences(formula, move));
}
BENCHMARK(BM_MoveReferences)->Name("RewriteTextsOnly")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
