// Time of printing a full sheet (5,000 cells, numbers and texts) into a print file, through the
// prompt and both questions, with and without the frame and at both line widths. The print file
// is removed (untimed) before each round, so no round is asked whether to replace it.
#include "commands/printing.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "console/memory_backend.h"
#include "filled_sheet.h"

namespace {

// args: 132 characters a line (0/1), the frame (0/1).
void BM_PrintFullSheetToFile(benchmark::State& state) {
    char pattern[] = "/tmp/tavlekalk-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string path = std::string(pattern) + "/sheet.prn";
    StartFilledSheet();
    const std::string keys =
        path + "\r" + (state.range(0) ? "j" : "n") + (state.range(1) ? "j" : "n");
    std::int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
        console::memory_console::QueueText(keys);
        commands::PrintSheet();
        // Keys left over mean a question came that the round did not answer.
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        if (error || console::memory_console::PendingKeys() != 0) {
            state.SkipWithError("the printout was not written");
            break;
        }
        bytes += static_cast<std::int64_t>(size);
    }
    state.SetBytesProcessed(bytes);
    DeleteAllCells();
    std::filesystem::remove_all(pattern);
}

BENCHMARK(BM_PrintFullSheetToFile)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"wide", "frame"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
