#pragma once
// The recalculation benchmarks' sheets, shared by the timed benchmarks and the instruction
// counts: every cell (or every cell from a column on, the columns before holding numbers) filled
// with a formula from a maker, from the fixed seed of random_formulas.h.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "random_formulas.h"

namespace bench_sheets {

using Maker = std::string (*)(int column, int row);

inline std::string MixedFormula(int, int) {
    return bench_formulas::Formula();
}

inline std::string RangeAbsSqrtFormula(int, int) {
    return bench_formulas::RangeAbsSqrtFormula();
}

// The console (in memory) and the formula engine, set up once.
inline void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    console::InitConsole(console::memory_console::Install());
    formula::InitFormulaEngine();
}

// Empties the sheet and fills it; prints the count and an example when `report` is set.
inline void FillSheet(Maker maker, int firstFormulaColumn = 1, bool report = true) {
    Start();
    for (int column = 1; column <= core::kColumns; ++column)
        for (int row = 1; row <= core::kRows; ++row) core::DeleteCell(column, row, false);
    core::InitCellStore(1024 * 1024);
    core::ResetSheet();
    formula::DropCompiledFormulas();
    std::size_t characters = 0;
    for (int column = 1; column <= core::kColumns; ++column)
        for (int row = 1; row <= core::kRows; ++row) {
            if (column < firstFormulaColumn) {
                if (!core::NewNumberCell(column, row, bench_formulas::ColumnANumber(row)))
                    std::abort();
                continue;
            }
            std::string text = maker(column, row);
            characters += text.size();
            if (!core::NewFormulaCell(column, row, text, bench_formulas::Pick(0, 100)))
                std::abort();
        }
    core::sheet.lastColumn = core::kColumns;
    core::sheet.lastRow = core::kRows;
    if (!report) return;
    const int formulas = (core::kColumns - firstFormulaColumn + 1) * core::kRows;
    std::printf("%d formulas, %.1f characters on average, e.g. %s\n", formulas,
                static_cast<double>(characters) / formulas,
                core::RecordText(core::CellAt(core::kColumns, core::kRows)).c_str());
}

}  // namespace bench_sheets
