// Bytes the terminal back-end sends for the program's own screen work: one cursor step, one
// scrolled row, a redraw of the whole grid, the sheet screen drawn from blank. The back-end writes
// into a file standing in for the terminal; the bytes per present are reported as the counter
// "bytes".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_loop.h"
#include "console/console.h"
#include "console/terminal_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"

namespace {

int outputFd = -1;

// The back-end on an xterm of 80 x 25 whose output goes to a file.
bool StartTerminal() {
    static bool started = false;
    if (started) return true;
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    char path[] = "/tmp/tavlekalk-bench-XXXXXX";
    outputFd = ::mkstemp(path);
    if (outputFd < 0) return false;
    ::unlink(path);
    terminal_console::Options options;
    options.inputFd = ::open("/dev/null", O_RDONLY);
    options.outputFd = outputFd;
    options.requireTerminal = false;
    options.catchSignals = false;
    const console::ConsoleBackend* backend = terminal_console::Install(options);
    if (backend == nullptr) return false;
    console::InitConsole(backend);
    started = true;
    return true;
}

long long BytesWritten() {
    return ::lseek(outputFd, 0, SEEK_CUR);
}

// Empties the file so that a long run does not fill the disk.
void ForgetOutput() {
    if (::ftruncate(outputFd, 0) == 0) ::lseek(outputFd, 0, SEEK_SET);
}

// The sheet screen of the program itself, as at start, with some numbers in it.
void StartSheetScreen() {
    InitCellStore();
    InitScreenHelpers();
    SetColor(15);
    console::ClearConsoleWindow();
    ResetSheet();
    for (int row = 1; row <= 40; ++row)
        for (int column = 1; column <= 12; ++column)
            NewNumberCell(column, row, static_cast<Real80>(column * 100 + row) / 7);
    ResetScreen();
}

// One pass of the main loop after a cursor key: the step, the cell cursor, the status lines.
void MainLoopPass() {
    DisplayCell(sheet.cursorColumn, sheet.cursorRow, true);
    sheet.currentCell = CellAt(sheet.cursorColumn, sheet.cursorRow);
    ShowCellStatus();
    console::PlaceCursor(1, 25);
}

void Present() {
    terminal_console::PresentNow(console::state.screen);
}

// Runs setup (not measured) and step once per iteration, and reports the bytes that the
// present after step sends, on average per iteration.
template <class Setup, class Step>
void MeasureBytes(benchmark::State& state, Setup setup, Step step) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    StartSheetScreen();
    MainLoopPass();
    Present();
    long long bytes = 0;
    for (auto _ : state) {
        setup(state);
        ForgetOutput();
        const long long before = BytesWritten();
        step();
        Present();
        bytes += BytesWritten() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void NoSetup(benchmark::State&) {}

// Right and Left in turn inside the window: nothing scrolls.
void BM_TerminalBytesCursorStep(benchmark::State& state) {
    bool right = true;
    MeasureBytes(state, NoSetup, [&] {
        if (right)
            MoveCursorRight();
        else
            MoveCursorLeft();
        right = !right;
        MainLoopPass();
    });
}
BENCHMARK(BM_TerminalBytesCursorStep);

// Down at the bottom edge of the first window: the grid scrolls by one row.
void BM_TerminalBytesScrollStep(benchmark::State& state) {
    auto toBottomRow = [](benchmark::State& s) {
        if (sheet.firstRow == 1 && sheet.cursorRow == sheet.lastVisibleRow) return;
        s.PauseTiming();
        GoHome();
        for (int i = 1; i < sheet.visibleRows; ++i) MoveCursorDown();
        MainLoopPass();
        Present();
        s.ResumeTiming();
    };
    MeasureBytes(state, toBottomRow, [] {
        MoveCursorDown();
        MainLoopPass();
    });
}
BENCHMARK(BM_TerminalBytesScrollStep);

// PgDn and PgUp in turn: every cell of the grid is drawn anew.
void BM_TerminalBytesFullRedraw(benchmark::State& state) {
    bool down = true;
    MeasureBytes(state, NoSetup, [&] {
        if (down)
            PageDown();
        else
            PageUp();
        down = !down;
        MainLoopPass();
    });
}
BENCHMARK(BM_TerminalBytesFullRedraw);

// The whole sheet screen drawn on a blank screen, as at start.
void BM_TerminalBytesFromBlank(benchmark::State& state) {
    auto blank = [](benchmark::State&) {
        SetColor(15);
        console::ClearConsoleWindow();
        Present();
    };
    MeasureBytes(state, blank, [] {
        ResetScreen();
        MainLoopPass();
    });
}
BENCHMARK(BM_TerminalBytesFromBlank);

// A present with nothing changed sends nothing.
void BM_TerminalBytesUnchanged(benchmark::State& state) {
    MeasureBytes(state, NoSetup, [] {});
}
BENCHMARK(BM_TerminalBytesUnchanged);

}  // namespace

BENCHMARK_MAIN();
