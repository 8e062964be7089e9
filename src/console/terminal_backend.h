#pragma once
// The terminal console back-end (terminfo through ncursesw): shows the 80 x 25 cells in the
// user's terminal and turns the terminal's keys into PC key bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_backend.h"
#include "console/terminal_keys.h"

namespace console {

namespace terminal_console {

// Takes over the terminal on standard input and output; nullptr (with a message on standard
// error) when it cannot.
const ConsoleBackend* Install();

// Where the back-end talks to. The defaults are the process's own terminal; a benchmark points
// the output at a file to count the bytes sent.
struct Options {
    int inputFd = 0;
    int outputFd = 1;
    bool requireTerminal = true;  // refuse to start when input or output is not a terminal
    bool catchSignals = true;     // restore the terminal on SIGTERM, SIGHUP, SIGINT and crashes
    // How long after start the terminal's answers to the questions of what it can show are
    // waited for: by the first picture and the end, never by the first screen (a terminal
    // that answers ends the wait at once).
    int answerTimeoutMs = 200;
};
const ConsoleBackend* Install(const Options& options);

// Shows the cells now, whether or not the console layer asked (a benchmark's entry).
void PresentNow(const ScreenCells& cells);

}  // namespace terminal_console

}  // namespace console
