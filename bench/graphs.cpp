// Time of a chart from scratch, a 100-point line chart with its grid and regression line (the
// chart window set up afresh, as "Slet" then "Tegn" do), and of each hardcopy stream of the
// screen that chart leaves.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "graphs/charts.h"
#include "graphs/graph_hardcopy.h"
#include "graphs/graph_menu.h"
#include "graphs/graph_settings.h"
#include "kit/graphics_screen.h"
#include "kit/windows.h"

using graphs::chartWindow;
using graphs::graphSettings;

namespace {

// The graph module started, 100 points (i, 8 sin(i / 8)) in A1..B100, graphics on.
void StartLineChart() {
    console::InitConsole(console::memory_console::Install());
    kit::board.fontPath = TAVLEKALK_FONT_FILE;
    graphs::InitGraphModule();
    core::InitCellStore();
    core::ResetSheet();
    for (int row = 1; row <= 100; ++row) {
        core::NewNumberCell(1, row, row);
        core::NewNumberCell(2, row, core::Real80::FromDouble(8 * std::sin(row / 8.0)));
    }
    graphs::GraphSettings& g = graphSettings;
    g.firstXCell = "A1";
    g.lastXCell = "A100";
    g.firstYCell = "B1";
    g.xAxisMin = 0;
    g.xAxisMax = 101;
    g.xAxisUnit = 5;
    g.gridOn = true;
    g.regressionOn = true;
    kit::EnterGraphics();
    graphs::SetUpChartWindow();
}

void StopLineChart() {
    kit::CloseWindow(chartWindow);
    kit::LeaveGraphics();
    for (int row = 1; row <= 100; ++row) {
        core::DeleteCell(1, row, false);
        core::DeleteCell(2, row, false);
    }
}

void BM_LineChartWithRegressionAndGrid(benchmark::State& state) {
    StartLineChart();
    for (auto _ : state) {
        kit::CloseWindow(chartWindow);
        graphs::SetUpChartWindow(true);
        if (!graphs::ActOnGraphChoice("T")) state.SkipWithError("Tegn left the graph program");
    }
    StopLineChart();
}
BENCHMARK(BM_LineChartWithRegressionAndGrid)->Unit(benchmark::kMicrosecond);

// arg: the layout (1 Mp-140 portrait, 2 Mp-140 landscape, 3 Mp-180 portrait, 4 Mp-180
// landscape); the screen read and the whole stream made.
void BM_HardcopyStream(benchmark::State& state) {
    StartLineChart();
    graphs::ActOnGraphChoice("T");
    const int layout = static_cast<int>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> rows = kit::SurfaceRows();
        const std::string stream =
            graphs::DumpStream(layout, {rows.data(), kit::SurfaceWidth(), kit::SurfaceHeight()});
        bytes = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    StopLineChart();
}
BENCHMARK(BM_HardcopyStream)->DenseRange(1, 4)->ArgName("layout")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
