// A full recalculation of a sheet whose 5,000 cells all hold formulas of up to 79 characters
// with references, row and column ranges and functions.
#include "formula/recalc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "random_formulas.h"
#include "screen/grid_display.h"

namespace {

using bench_formulas::Formula;
using bench_formulas::Pick;

void FillSheet() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    console::InitConsole(memory_console::Install());
    InitCellStore(1024 * 1024);
    ResetSheet();
    LayoutColumnsFromFirst();
    InitFormulaEngine();
    std::size_t characters = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            std::string text = Formula();
            characters += text.size();
            if (!NewFormulaCell(column, row, text, Pick(0, 100))) std::abort();
        }
    sheet.lastColumn = kColumns;
    sheet.lastRow = kRows;
    std::printf("5000 formulas, %.1f characters on average, e.g. %s\n",
                static_cast<double>(characters) / (kColumns * kRows),
                RecordText(CellAt(1, 1)).c_str());
}

void BM_RecalculateSheet(benchmark::State& state) {
    FillSheet();
    for (auto _ : state) RecalculateSheet();
    state.counters["formulas/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kColumns * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecalculateSheet)->Unit(benchmark::kMicrosecond);

// One long formula of plain arithmetic, for the parser's own cost per character.
void BM_EvaluateArithmetic(benchmark::State& state) {
    FillSheet();
    const std::string text =
        "1+2*3-4/5+(6-7)*8^2-9+10*11-12/13+14*(15-16)+17-18*19+20/21-22+23*24+25";
    for (auto _ : state) benchmark::DoNotOptimize(EvaluateFormula(text));
}
BENCHMARK(BM_EvaluateArithmetic);

}  // namespace

BENCHMARK_MAIN();
