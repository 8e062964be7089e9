// Bytes the terminal back-end sends: for one cursor step on the sheet screen and for a redraw
// of the whole screen. The back-end writes into a file standing in for the terminal; the bytes
// per present are reported as the counter "bytes".
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/terminal_backend.h"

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

void Write(int x, int y, std::uint8_t color, const std::string& text) {
    console::state.textAttribute = color;
    console::PlaceCursor(x, y);
    console::WriteText(text);
}

std::string Cell(int column, int row) {
    std::string text = std::to_string(column * 100 + row) + ".00";
    return std::string(10 - text.size(), ' ') + text;
}

// A sheet screen like the program's: top line, header bar, row numbers, a grid of numbers,
// status lines; the columns shifted by `shift` so that two calls can differ everywhere.
void DrawSheet(int shift) {
    console::state.textAttribute = 0x0F;
    console::ClearConsoleWindow();
    Write(1, 1, 0x0F, " 58000 bytes fri       F1 = Kommandolinie");
    std::string header = "   ";
    for (int column = 0; column < 7; ++column)
        header += "    " + std::string(1, static_cast<char>('A' + column + shift)) + "     ";
    Write(1, 2, 0x70, header + "   ");
    for (int row = 1; row <= 20; ++row) {
        std::string number = std::to_string(row + shift);
        Write(1, row + 2, 0x70, std::string(3 - number.size(), ' ') + number);
        for (int column = 0; column < 7; ++column)
            Write(4 + column * 10, row + 2, 0x0E, Cell(column + shift, row));
    }
    Write(1, 23, 0x0F, "A1 Tal");
}

// One step of the cell cursor: the old cell plain, the new one in the cursor bar, the status.
void CursorStep(int from, int to) {
    Write(4 + from * 10, 3, 0x0E, Cell(from, 1));
    Write(4 + to * 10, 3, 0x1F, Cell(to, 1));
    Write(1, 23, 0x0F, std::string(1, static_cast<char>('A' + to)) + "1 Tal");
    console::PlaceCursor(1, 25);
}

void BM_TerminalBytesCursorStep(benchmark::State& state) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    DrawSheet(0);
    terminal_console::PresentNow(console::state.screen);
    long long bytes = 0;
    int column = 0;
    for (auto _ : state) {
        ForgetOutput();
        const long long before = BytesWritten();
        CursorStep(column, (column + 1) % 7);
        column = (column + 1) % 7;
        terminal_console::PresentNow(console::state.screen);
        bytes += BytesWritten() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalBytesCursorStep);

// Every cell of the grid changes (another window onto the sheet).
void BM_TerminalBytesFullRedraw(benchmark::State& state) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    long long bytes = 0;
    int shift = 0;
    for (auto _ : state) {
        shift = 1 - shift;
        DrawSheet(shift);
        ForgetOutput();
        const long long before = BytesWritten();
        terminal_console::PresentNow(console::state.screen);
        bytes += BytesWritten() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalBytesFullRedraw);

// The whole sheet screen drawn on a blank terminal, as at start or after a resize.
void BM_TerminalBytesFromBlank(benchmark::State& state) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    long long bytes = 0;
    for (auto _ : state) {
        console::state.textAttribute = 0x07;
        console::ClearConsoleWindow();
        terminal_console::PresentNow(console::state.screen);
        DrawSheet(0);
        ForgetOutput();
        const long long before = BytesWritten();
        terminal_console::PresentNow(console::state.screen);
        bytes += BytesWritten() - before;
    }
    state.counters["bytes"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TerminalBytesFromBlank);

void BM_TerminalBytesUnchanged(benchmark::State& state) {
    if (!StartTerminal()) {
        state.SkipWithError("the terminal back-end did not start");
        return;
    }
    DrawSheet(0);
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
