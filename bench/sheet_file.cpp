// Loading and saving a sheet of 5,000 formulas: the file image read into the sheet (no disk),
// that and the first recalculation after it, the image encoded, and a whole save with its
// durability calls, measured apart.
#include "commands/sheet_file.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "random_formulas.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"
#include "screen/screen_start.h"

namespace memory_console = console::memory_console;

namespace sheet_file = commands::sheet_file;

using core::sheet;

namespace {

std::vector<std::uint8_t> image;

void FillSheet() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    console::InitConsole(memory_console::Install());
    core::InitCellStore();
    screen::InitScreenHelpers();
    formula::InitFormulaEngine();
    core::ResetSheet();
    screen::LayoutColumnsFromFirst();
    for (int column = 1; column <= core::kColumns; ++column)
        for (int row = 1; row <= core::kRows; ++row)
            if (!core::NewFormulaCell(column, row, bench_formulas::Formula(), row)) std::abort();
    sheet.lastColumn = core::kColumns;
    sheet.lastRow = core::kRows;
    const std::string bytes = sheet_file::EncodeSheet();
    image.assign(bytes.begin(), bytes.end());
}

void BM_LoadSheetImage(benchmark::State& state) {
    FillSheet();
    for (auto _ : state)
        if (!sheet_file::LoadSheetImage(image)) std::abort();
    state.counters["bytes"] = static_cast<double>(image.size());
}
BENCHMARK(BM_LoadSheetImage)->Unit(benchmark::kMicrosecond);

// A load and the first recalculation after it, which compiles every formula the load put.
void BM_LoadSheetImageAndRecalculate(benchmark::State& state) {
    FillSheet();
    for (auto _ : state) {
        if (!sheet_file::LoadSheetImage(image)) std::abort();
        formula::RecalculateSheet();
    }
}
BENCHMARK(BM_LoadSheetImageAndRecalculate)->Unit(benchmark::kMicrosecond);

void BM_EncodeSheet(benchmark::State& state) {
    FillSheet();
    for (auto _ : state) benchmark::DoNotOptimize(sheet_file::EncodeSheet());
}
BENCHMARK(BM_EncodeSheet)->Unit(benchmark::kMicrosecond);

// A whole save into a directory of its own, fsync of the file and the directory included: the
// wall time is mostly the disk's, the CPU time the program's. With a second link to the file
// (argument 1) the save writes into the file itself, after a backup copy of it.
void BM_SaveSheetToDisk(benchmark::State& state) {
    FillSheet();
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("tavlekalk-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    if (state.range(0) != 0) {
        sheet.modified = true;
        memory_console::QueueText("bench\r");
        if (commands::SaveSheet() != commands::SaveOutcome::Saved) std::abort();
        std::filesystem::create_hard_link("bench.QRB", "link.QRB");
    }
    for (auto _ : state) {
        memory_console::QueueText("bench\r");
        if (std::filesystem::exists("bench.QRB")) memory_console::QueueText("j");
        sheet.modified = true;
        if (commands::SaveSheet() != commands::SaveOutcome::Saved) std::abort();
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_SaveSheetToDisk)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
