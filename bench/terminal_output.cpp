// Bytes the terminal back-end sends for the program's own screen work: one cursor step, one
// scrolled row, a redraw of the whole grid, the sheet screen drawn from blank; on a sheet of
// numbers, on the empty sheet and on a sheet of 5,000 formulas. The back-end writes into a file
// standing in for the terminal; the bytes per present are reported as the counter "bytes", the
// time includes drawing the screen.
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
#include "formula/evaluator.h"
#include "formula/recalc.h"
#include "random_formulas.h"
#include "screen/grid_display.h"
#include "screen/navigation.h"
#include "screen/screen_helpers.h"
#include "screen/screen_start.h"
#include "screen/sheet_view.h"
#include "terminal_file.h"

using core::kColumns;
using core::kRows;
using core::Real80;
using core::sheet;
using core::Sheet;

namespace {

int outputFd = -1;

// The back-end on an xterm of 80 x 25 whose output goes to a file.
bool StartTerminal() {
    static bool started = false;
    if (!started) started = bench::StartTerminalOnFile(25, 80, outputFd);
    return started;
}

long long BytesWritten() {
    return ::lseek(outputFd, 0, SEEK_CUR);
}

void ForgetOutput() {
    bench::ForgetOutput(outputFd);
}

enum class Sheet { kNumbers, kEmpty, kFormulas, kCopied };

// The value a formula cell holds before the first recalculation: different from cell to cell,
// so that the recalculated values differ too.
Real80 StartValue(int column, int row) {
    return static_cast<Real80>((column * 7919 + row * 104729) % 1000) / 10;
}

// The sheet screen of the program itself, as at start: with some numbers in it, empty, or
// every cell a formula of up to 79 characters (recalculated, so that it shows their values):
// each one drawn at random, or the sheet made by copying five formulas over blocks of ten
// columns beside a column of numbers.
void StartSheetScreen(Sheet kind = Sheet::kNumbers) {
    core::InitCellStore(1024 * 1024);
    formula::InitFormulaEngine();
    screen::InitScreenHelpers();
    screen::SetColor(15);
    console::ClearConsoleWindow();
    core::ResetSheet();
    formula::DropCompiledFormulas();
    if (kind == Sheet::kNumbers) {
        for (int row = 1; row <= 40; ++row)
            for (int column = 1; column <= 12; ++column)
                core::NewNumberCell(column, row, static_cast<Real80>(column * 100 + row) / 7);
    } else if (kind == Sheet::kFormulas) {
        bench_formulas::generator.seed(1);
        for (int column = 1; column <= kColumns; ++column)
            for (int row = 1; row <= kRows; ++row)
                if (!core::NewFormulaCell(column, row, bench_formulas::Formula(),
                                          StartValue(column, row)))
                    std::abort();
        sheet.lastColumn = kColumns;
        sheet.lastRow = kRows;
        formula::RecalculateSheet();
    } else if (kind == Sheet::kCopied) {
        bench_formulas::generator.seed(1);
        bench_formulas::ForEachCopiedCell(
            [](int row, int number) {
                if (!core::NewNumberCell(1, row, number)) std::abort();
            },
            [](int column, int row, const std::string& text) {
                if (!core::NewFormulaCell(column, row, text, StartValue(column, row))) std::abort();
            });
        sheet.lastColumn = kColumns;
        sheet.lastRow = kRows;
        formula::RecalculateSheet();
    }
    screen::ResetScreen();
}

// One pass of the main loop after a cursor key: the step, the cell cursor, the status lines.
void MainLoopPass() {
    screen::DisplayCell(screen::view.cursorColumn, screen::view.cursorRow, true);
    screen::ShowCellStatus();
    console::PlaceCursor(1, 25);
}

void Present() {
    console::terminal_console::PresentNow(console::state.screen);
}

// Runs setup (not measured) and step once per iteration, and reports the bytes that the
// present after step sends, on average per iteration.
template <class Setup, class Step>
void MeasureBytes(benchmark::State& state, Setup setup, Step step, Sheet kind = Sheet::kNumbers) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    StartSheetScreen(kind);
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
void CursorSteps(benchmark::State& state, Sheet kind) {
    bool right = true;
    MeasureBytes(
        state, NoSetup,
        [&] {
            if (right)
                screen::MoveCursorRight();
            else
                screen::MoveCursorLeft();
            right = !right;
            MainLoopPass();
        },
        kind);
}
void BM_TerminalBytesCursorStep(benchmark::State& state) {
    CursorSteps(state, Sheet::kNumbers);
}
BENCHMARK(BM_TerminalBytesCursorStep);
void BM_TerminalBytesCursorStepEmptySheet(benchmark::State& state) {
    CursorSteps(state, Sheet::kEmpty);
}
BENCHMARK(BM_TerminalBytesCursorStepEmptySheet);
void BM_TerminalBytesCursorStepFormulaSheet(benchmark::State& state) {
    CursorSteps(state, Sheet::kFormulas);
}
BENCHMARK(BM_TerminalBytesCursorStepFormulaSheet);
void BM_TerminalBytesCursorStepCopiedSheet(benchmark::State& state) {
    CursorSteps(state, Sheet::kCopied);
}
BENCHMARK(BM_TerminalBytesCursorStepCopiedSheet);

// Down at the bottom edge of the first window: the grid scrolls by one row.
void ScrollSteps(benchmark::State& state, Sheet kind) {
    auto toBottomRow = [](benchmark::State& s) {
        if (screen::view.firstRow == 1 && screen::view.cursorRow == screen::view.lastVisibleRow) return;
        s.PauseTiming();
        screen::GoHome();
        for (int i = 1; i < screen::view.visibleRows; ++i) screen::MoveCursorDown();
        MainLoopPass();
        Present();
        s.ResumeTiming();
    };
    MeasureBytes(
        state, toBottomRow,
        [] {
            screen::MoveCursorDown();
            MainLoopPass();
        },
        kind);
}
void BM_TerminalBytesScrollStep(benchmark::State& state) {
    ScrollSteps(state, Sheet::kNumbers);
}
BENCHMARK(BM_TerminalBytesScrollStep);
void BM_TerminalBytesScrollStepEmptySheet(benchmark::State& state) {
    ScrollSteps(state, Sheet::kEmpty);
}
BENCHMARK(BM_TerminalBytesScrollStepEmptySheet);
void BM_TerminalBytesScrollStepFormulaSheet(benchmark::State& state) {
    ScrollSteps(state, Sheet::kFormulas);
}
BENCHMARK(BM_TerminalBytesScrollStepFormulaSheet);
void BM_TerminalBytesScrollStepCopiedSheet(benchmark::State& state) {
    ScrollSteps(state, Sheet::kCopied);
}
BENCHMARK(BM_TerminalBytesScrollStepCopiedSheet);

// PgDn and PgUp in turn: every cell of the grid is drawn anew.
void BM_TerminalBytesFullRedraw(benchmark::State& state) {
    bool down = true;
    MeasureBytes(state, NoSetup, [&] {
        if (down)
            screen::PageDown();
        else
            screen::PageUp();
        down = !down;
        MainLoopPass();
    });
}
BENCHMARK(BM_TerminalBytesFullRedraw);

// The whole sheet screen drawn on a blank screen, as at start.
void BM_TerminalBytesFromBlank(benchmark::State& state) {
    auto blank = [](benchmark::State&) {
        screen::SetColor(15);
        console::ClearConsoleWindow();
        Present();
    };
    MeasureBytes(state, blank, [] {
        screen::ResetScreen();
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
