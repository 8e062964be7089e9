// Writes the benchmark sheets for a comparison with another spreadsheet: each as a sheet file
// (<name>.QRB) and as a list of its cells (<name>.cells: column, row and formula or number, one
// cell a line), and prints how long one recalculation of each takes here (the best of 20 runs
// of 50 passes). The values are those of the formulas alone: every formula starts from 0.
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
        ForEachCopiedFormula(PutFormula);
    } else if (name == "column_sums" || name == "simple_references") {
        for (int row = 1; row <= kRows; ++row) PutNumber(1, row, Pick(0, 100));
        for (int column = 2; column <= kColumns; ++column)
            for (int row = 1; row <= kRows; ++row)
                PutFormula(column, row,
                           name == "column_sums" ? "A1:A100" : "A" + std::to_string(row));
    }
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
        formula::RecalculateSheet();
        const std::string bytes = commands::sheet_file::EncodeSheet();
        std::FILE* file = std::fopen((directory + "/" + name + ".QRB").c_str(), "wb");
        if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
            return 1;
        std::fclose(file);
        std::printf("%s %.3f\n", name, MillisecondsPerPass());
        core::ReleaseSheetRecords();
    }
    return 0;
}
