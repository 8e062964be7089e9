// Full recalculations: 5,000 formulas of up to 79 characters with references, ranges and
// functions; 4,900 sums of 50 cells of a column; 4,900 single references.
#include "formula/recalc.h"

#include <benchmark/benchmark.h>

#include <string>

#include "core/sheet.h"
#include "formula/evaluator.h"
#include "recalc_sheets.h"

using core::kColumns;
using core::kRows;
using core::sheet;

namespace {

using bench_sheets::FillSheet;
using bench_sheets::MixedFormula;
using bench_sheets::RangeAbsSqrtFormula;

// The share of formula cells in error after a pass, reported beside the time.
double ErrorShare() {
    int errors = 0, formulas = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 1; row <= kRows; ++row) {
            const core::CellRecord* record = core::CellAt(column, row);
            if (record == nullptr || core::RecordKind(record) != core::FormulaCell) continue;
            ++formulas;
            errors += core::RecordStatus(record) != 0;
        }
    return formulas == 0 ? 0 : static_cast<double>(errors) / formulas;
}

void RunPasses(benchmark::State& state, int formulas) {
    for (auto _ : state) formula::RecalculateSheet();
    state.counters["formulas/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * formulas, benchmark::Counter::kIsRate);
    state.counters["errors"] = ErrorShare();
}

// The first pass compiles every formula; the later ones run the compiled forms.
void BM_RecalculateMixedFormulas(benchmark::State& state) {
    FillSheet(MixedFormula);
    RunPasses(state, kColumns * kRows);
}
BENCHMARK(BM_RecalculateMixedFormulas)->Unit(benchmark::kMicrosecond);

void BM_RecalculateRangeAbsSqrt(benchmark::State& state) {
    FillSheet(RangeAbsSqrtFormula);
    RunPasses(state, kColumns * kRows);
}
BENCHMARK(BM_RecalculateRangeAbsSqrt)->Unit(benchmark::kMicrosecond);

void BM_RecalculateColumnSums(benchmark::State& state) {
    FillSheet(bench_formulas::ColumnSumFormula, 2);
    RunPasses(state, (kColumns - 1) * kRows);
}
BENCHMARK(BM_RecalculateColumnSums)->Unit(benchmark::kMicrosecond);

void BM_RecalculateSimpleReferences(benchmark::State& state) {
    FillSheet(bench_formulas::SimpleReferenceFormula, 2);
    RunPasses(state, (kColumns - 1) * kRows);
}
BENCHMARK(BM_RecalculateSimpleReferences)->Unit(benchmark::kMicrosecond);

// One pass that compiles every formula anew (each text changed since the last pass, or the
// sheet just loaded).
void CompilingEveryFormula(benchmark::State& state, std::string (*maker)(int column, int row)) {
    FillSheet(maker);
    for (auto _ : state) {
        state.PauseTiming();
        formula::DropCompiledFormulas();
        state.ResumeTiming();
        formula::RecalculateSheet();
    }
}
void BM_RecalculateCompilingEveryFormula(benchmark::State& state) {
    CompilingEveryFormula(state, RangeAbsSqrtFormula);
}
BENCHMARK(BM_RecalculateCompilingEveryFormula)->Unit(benchmark::kMicrosecond);
void BM_RecalculateCompilingEveryMixedFormula(benchmark::State& state) {
    CompilingEveryFormula(state, MixedFormula);
}
BENCHMARK(BM_RecalculateCompilingEveryMixedFormula)->Unit(benchmark::kMicrosecond);

// One long formula of plain arithmetic, for the parser's own cost per character.
void BM_EvaluateArithmetic(benchmark::State& state) {
    const std::string text =
        "1+2*3-4/5+(6-7)*8^2-9+10*11-12/13+14*(15-16)+17-18*19+20/21-22+23*24+25";
    for (auto _ : state) benchmark::DoNotOptimize(formula::EvaluateFormula(text));
}
BENCHMARK(BM_EvaluateArithmetic);

}  // namespace

BENCHMARK_MAIN();
