// Time of the graphics kit's work on the pixel surface: packing the strip-organised board into
// rows for the console picture (done before a key wait whenever the surface changed), a line
// across the screen, opening and closing a full-screen window (saving and restoring the image),
// and the whole demonstration picture.
#include <benchmark/benchmark.h>

#include "console/console.h"
#include "console/memory_backend.h"
#include "kit/drawing.h"
#include "kit/graphics_screen.h"
#include "kit/kit_demo.h"
#include "kit/windows.h"

namespace {

void StartGraphics() {
    console::InitConsole(console::memory_console::Install());
    kit::board.fontPath = TAVLEKALK_FONT_FILE;
    kit::InitKit(6);
    kit::EnterGraphics();
}

void SurfaceRows(benchmark::State& state) {
    StartGraphics();
    for (auto _ : state) benchmark::DoNotOptimize(kit::SurfaceRows());
}
BENCHMARK(SurfaceRows);

void PresentAfterOnePixel(benchmark::State& state) {
    StartGraphics();
    for (auto _ : state) {
        kit::active.drawMode = 1;
        kit::PlotAbsolute(100, 100);
        kit::PresentSurface();
    }
}
BENCHMARK(PresentAfterOnePixel);

void LineAcrossTheScreen(benchmark::State& state) {
    StartGraphics();
    kit::active.drawMode = 1;
    for (auto _ : state) kit::DrawLine(-100, -50, 800, 400);
}
BENCHMARK(LineAcrossTheScreen);

void OpenAndCloseAFullScreenWindow(benchmark::State& state) {
    StartGraphics();
    for (auto _ : state) {
        kit::KitWindow* w = nullptr;
        kit::DefinePixelWindow(w, 0, 719, 0, 343);
        kit::OpenWindow(w);
        kit::CloseWindow(w);
    }
}
BENCHMARK(OpenAndCloseAFullScreenWindow);

void DemonstrationPicture(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        StartGraphics();
        state.ResumeTiming();
        kit::DrawKitDemo();
    }
}
BENCHMARK(DemonstrationPicture);

}  // namespace

BENCHMARK_MAIN();
