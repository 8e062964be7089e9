// Writes the benchmark sheets for a comparison with another spreadsheet: each as a sheet file
// (<name>.QRB) and as a list of its cells (<name>.cells: column, row and formula or number, one
// cell a line), and prints how long one recalculation of each takes here (the best of 20 runs
// of 50 passes) and the share of its formula cells whose value differs from the one above in
// the file. The values are those of the formulas alone: every formula starts from 0, and
// each sheet's constants and numbers make its values differ from cell to cell.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/sheet_file.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "random_formulas.h"

using core::kColumns;
using core::kRows;
using core::sheet;

namespace {

std::FILE* cells = nullptr;

constexpr int kSettlingPasses = 20;

void PutFormula(int column, int row, const std::string& formula) {
    if (!core::NewFormulaCell(column, row, formula, 0)) std::abort();
    std::fprintf(cells, "%s %d =%s\n", core::ColumnName(column).c_str(), row, formula.c_str());
}

void PutNumber(int column, int row, int number) {
    if (!core::NewNumberCell(column, row, number)) std::abort();
    std::fprintf(cells, "%s %d %d\n", core::ColumnName(column).c_str(), row, number);
}

void Fill(const std::string& name) {
    using namespace bench_formulas;
    generator.seed(1);
    if (name == "random" || name == "range_abs_sqrt") {
        for (int column = 1; column <= kColumns; ++column)
            for (int row = 1; row <= kRows; ++row)
                PutFormula(column, row, name == "random" ? Formula() : RangeAbsSqrtFormula());
    } else if (name == "copied") {
        ForEachCopiedCell([](int row, int number) { PutNumber(1, row, number); }, PutFormula);
    } else if (name == "column_sums" || name == "simple_references") {
        for (int row = 1; row <= kRows; ++row) PutNumber(1, row, ColumnANumber(row));
        for (int column = 2; column <= kColumns; ++column)
            for (int row = 1; row <= kRows; ++row)
                PutFormula(column, row,
                           name == "column_sums" ? ColumnSumFormula(column, row)
                                                 : SimpleReferenceFormula(column, row));
    }
}

// The share of the formula cells whose shown value (status and value) differs from the one
// above it: how far the screen is one of different cells.
double ShareDifferingFromAbove() {
    int formulas = 0, differing = 0;
    for (int column = 1; column <= kColumns; ++column)
        for (int row = 2; row <= kRows; ++row) {
            const core::CellRecord* cell = core::CellAt(column, row);
            const core::CellRecord* above = core::CellAt(column, row - 1);
            if (cell == nullptr || core::RecordKind(cell) != core::FormulaCell) continue;
            ++formulas;
            differing += above == nullptr ||
                         core::RecordStatus(cell) != core::RecordStatus(above) ||
                         !core::Identical(core::RecordValue(cell), core::RecordValue(above));
        }
    return formulas == 0 ? 0 : static_cast<double>(differing) / formulas;
}

double MillisecondsPerPass() {
    double best = 1e9;
    for (int run = 0; run < 20; ++run) {
        const auto start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 50; ++pass) formula::RecalculateSheet();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count() / 50);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    core::InitCellStore(1024 * 1024);
    formula::InitFormulaEngine();
    for (const char* name :
         {"empty", "random", "copied", "range_abs_sqrt", "column_sums", "simple_references"}) {
        core::ResetSheet();
        formula::DropCompiledFormulas();
        cells = std::fopen((directory + "/" + name + ".cells").c_str(), "w");
        if (cells == nullptr) return 1;
        Fill(name);
        std::fclose(cells);
        if (std::string(name) != "empty") {
            sheet.lastColumn = kColumns;
            sheet.lastRow = kRows;
        }
        // The values the file keeps are those the sheet settles at, as a user would see it
        // after recalculating a few times.
        for (int pass = 0; pass < kSettlingPasses; ++pass) formula::RecalculateSheet();
        const double differing = ShareDifferingFromAbove();
        const std::string bytes = commands::sheet_file::EncodeSheet();
        std::FILE* file = std::fopen((directory + "/" + name + ".QRB").c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return 1;
        std::fclose(file);
        std::printf("%s %.3f %.3f\n", name, MillisecondsPerPass(), differing);
        core::ReleaseSheetRecords();
    }
    return 0;
}
