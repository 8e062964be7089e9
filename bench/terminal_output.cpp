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

#include "console/console.h"
#include "console/terminal_backend.h"
#include "core/grid_display.h"
#include "core/main_loop.h"
#include "core/screen_helpers.h"
#include "core/sheet.h"
#include "formula/cell_store.h"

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

// Right and Left in turn inside the window: nothing scrolls.
void BM_TerminalBytesCursorStep(benchmark::State& state) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    StartSheetScreen();
    MainLoopPass();
    terminal_console::PresentNow(console::state.screen);
    long long bytes = 0;
    bool right = true;
    for (auto _ : state) {
        ForgetOutput();
        const long long before = BytesWritten();
        if (right)
            MoveCursorRight();
        else
            MoveCursorLeft();
        right = !right;
        MainLoopPass();
        terminal_console::PresentNow(console::state.screen);
        bytes += BytesWritten() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalBytesCursorStep);

// Down at the bottom edge of the window: the grid scrolls by one row.
void BM_TerminalBytesScrollStep(benchmark::State& state) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    StartSheetScreen();
    long long bytes = 0;
    for (auto _ : state) {
        if (sheet.cursorRow == sheet.lastVisibleRow) {
            state.PauseTiming();  // back to the bottom row of the first window, not counted
            GoHome();
            for (int i = 1; i < 20; ++i) MoveCursorDown();
            MainLoopPass();
            terminal_console::PresentNow(console::state.screen);
            state.ResumeTiming();
        }
        ForgetOutput();
        const long long before = BytesWritten();
        MoveCursorDown();
        MainLoopPass();
        terminal_console::PresentNow(console::state.screen);
        bytes += BytesWritten() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalBytesScrollStep);

// PgDn and PgUp in turn: every cell of the grid is drawn anew.
void BM_TerminalBytesFullRedraw(benchmark::State& state) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    StartSheetScreen();
    MainLoopPass();
    terminal_console::PresentNow(console::state.screen);
    long long bytes = 0;
    bool down = true;
    for (auto _ : state) {
        ForgetOutput();
        const long long before = BytesWritten();
        if (down)
            PageDown();
        else
            PageUp();
        down = !down;
        MainLoopPass();
        terminal_console::PresentNow(console::state.screen);
        bytes += BytesWritten() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalBytesFullRedraw);

// The whole sheet screen drawn on a blank screen, as at start.
void BM_TerminalBytesFromBlank(benchmark::State& state) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    StartSheetScreen();
    long long bytes = 0;
    for (auto _ : state) {
        SetColor(15);
        console::ClearConsoleWindow();
        terminal_console::PresentNow(console::state.screen);
        ForgetOutput();
        const long long before = BytesWritten();
        ResetScreen();
        MainLoopPass();
        terminal_console::PresentNow(console::state.screen);
        bytes += BytesWritten() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalBytesFromBlank);

// A present with nothing changed sends nothing.
void BM_TerminalBytesUnchanged(benchmark::State& state) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    StartSheetScreen();
    MainLoopPass();
    terminal_console::PresentNow(console::state.screen);
    long long bytes = 0;
    for (auto _ : state) {
        ForgetOutput();
        const long long before = BytesWritten();
        terminal_console::PresentNow(console::state.screen);
        bytes += BytesWritten() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalBytesUnchanged);

}  // namespace

BENCHMARK_MAIN();
