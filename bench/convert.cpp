// Conversions of a sheet of 5,000 formulas: its export to CSV and to XLSX, and the import of a
// CSV of 5,000 numbers, each as a whole conversion from file to file (load, recalculation, writing,
// the output's sync) and in its parts without the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert/conversion.h"
#include "convert/csv_writer.h"
#include "convert/sheet_import.h"
#include "convert/xlsx_writer.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "operations/history.h"
#include "operations/sheet_image.h"
#include "random_formulas.h"

using core::sheet;

namespace {

// A directory of its own with the sheet saved as ark.QRB, and tal.csv.
void Prepare() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("tavlekalk-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    std::filesystem::current_path(directory);
    std::atexit([] {
        const std::filesystem::path here = std::filesystem::current_path();
        std::filesystem::current_path("/");
        std::filesystem::remove_all(here);
    });
    formula::InitFormulaEngine();
    operations::StartAfresh();
    for (int column = 1; column <= core::kColumns; ++column)
        for (int row = 1; row <= core::kRows; ++row)
            if (!core::NewFormulaCell(column, row, bench_formulas::Formula(), row)) std::abort();
    sheet.lastColumn = core::kColumns;
    sheet.lastRow = core::kRows;
    std::ofstream("ark.QRB", std::ios::binary) << operations::EncodeSheet();
    formula::RecalculateSheet();
    // 5,000 numbers with decimals, as an import reads them.
    std::ofstream numbers("tal.csv", std::ios::binary);
    for (int row = 1; row <= core::kRows; ++row)
        for (int column = 1; column <= core::kColumns; ++column)
            numbers << column * 1234 + row << '.' << (column * 7919 + row * 104729) % 10000
                    << (column < core::kColumns ? ',' : '\n');
}

void Convert(const char* file, bool import) {
    convert::Request request;
    request.import = import;
    request.file = file;
    request.sheet = import ? "ind" : "ark";
    request.force = true;
    if (!convert::CheckRequest(request).empty() || !convert::RunConversion(request).succeeded)
        std::abort();
}

void BM_ExportCsvFile(benchmark::State& state) {
    Prepare();
    for (auto _ : state) Convert("ud.csv", false);
}
BENCHMARK(BM_ExportCsvFile)->Unit(benchmark::kMillisecond);

void BM_ExportXlsxFile(benchmark::State& state) {
    Prepare();
    for (auto _ : state) Convert("ud.xlsx", false);
}
BENCHMARK(BM_ExportXlsxFile)->Unit(benchmark::kMillisecond);

void BM_ImportCsvFile(benchmark::State& state) {
    Prepare();
    for (auto _ : state) Convert("tal.csv", true);
}
BENCHMARK(BM_ImportCsvFile)->Unit(benchmark::kMillisecond);

// The parts: the sheet loaded and recalculated once, then only the writing or the reading.
void LoadRecalculated() {
    Convert("ud.csv", false);
}

void BM_WriteCsv(benchmark::State& state) {
    Prepare();
    LoadRecalculated();
    for (auto _ : state) benchmark::DoNotOptimize(convert::WriteDelimited({}));
}
BENCHMARK(BM_WriteCsv)->Unit(benchmark::kMillisecond);

void BM_WriteRawCsv(benchmark::State& state) {
    Prepare();
    LoadRecalculated();
    convert::DelimitedOptions raw;
    raw.raw = true;
    for (auto _ : state) benchmark::DoNotOptimize(convert::WriteDelimited(raw));
}
BENCHMARK(BM_WriteRawCsv)->Unit(benchmark::kMillisecond);

void BM_WriteXlsx(benchmark::State& state) {
    Prepare();
    LoadRecalculated();
    std::string bytes;
    std::vector<std::string> messages;
    for (auto _ : state)
        if (!convert::WriteXlsx(bytes, messages)) std::abort();
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_WriteXlsx)->Unit(benchmark::kMillisecond);

void BM_ImportCsv(benchmark::State& state) {
    Prepare();
    std::ifstream file("tal.csv", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    for (auto _ : state)
        if (!convert::ImportDelimited(bytes, {}).succeeded) std::abort();
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);

// The same fields entered as typed text (--formulas).
void BM_ImportCsvTyped(benchmark::State& state) {
    Prepare();
    std::ifstream file("tal.csv", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    convert::ImportOptions typed;
    typed.formulas = true;
    for (auto _ : state)
        if (!convert::ImportDelimited(bytes, typed).succeeded) std::abort();
}
BENCHMARK(BM_ImportCsvTyped)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
