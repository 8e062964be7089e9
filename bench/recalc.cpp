// A full recalculation of a sheet whose 5,000 cells all hold formulas of up to 79 characters
// with references, row and column ranges and functions.
#include "formula/recalc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "screen/grid_display.h"

namespace {

std::mt19937 generator(1);

int Pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(generator);
}

std::string Ref() {
    return ColumnName(Pick(1, kColumns)) + std::to_string(Pick(1, kRows));
}

// A stretch of a column (A3:A17) or of a row (C9:H9), first cell first.
std::string Range() {
    if (Pick(0, 1) == 0) {
        int column = Pick(1, kColumns), first = Pick(1, kRows - 20);
        std::string name = ColumnName(column);
        return name + std::to_string(first) + ":" + name + std::to_string(first + Pick(1, 20));
    }
    int row = Pick(1, kRows), first = Pick(1, kColumns - 10);
    return ColumnName(first) + std::to_string(row) + ":" + ColumnName(first + Pick(1, 10)) +
           std::to_string(row);
}

std::string Term() {
    switch (Pick(0, 9)) {
        case 0:
            return "SQRT(ABS(" + Ref() + "))";
        case 1:
            return "ROUND(" + Ref() + "/7)";
        case 2:
            return "LN(1+ABS(" + Ref() + "))";
        case 3:
            return "SIN(" + Ref() + ")";
        case 4:
            return "(" + Range() + ")/20";
        case 5:
            return Range();
        case 6:
            return Ref() + "^2";
        case 7:
            return "1.25E-2*" + Ref();
        case 8:
            return "ATAN(" + Ref() + "-3.5)";
        default:
            return Ref();
    }
}

// Terms joined by + - * until the next one would pass 79 characters.
std::string Formula() {
    static const char* const kOperators[] = {"+", "-", "*0.5+", "-2*"};
    std::string text = Term();
    for (;;) {
        std::string next = std::string(kOperators[Pick(0, 3)]) + Term();
        if (text.size() + next.size() > kMaxTextLength) return text;
        text += next;
    }
}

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
