#pragma once
// The terminal console back-end (ncursesw): shows the 80 x 25 cells in the user's terminal
// and turns the terminal's keys into PC key bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_backend.h"

namespace terminal_console {

// Takes over the terminal on standard input and output; nullptr (with a message on standard
// error) when it cannot.
const console::ConsoleBackend* Install();

// Where the back-end talks to. The defaults are the process's own terminal; a benchmark points
// the output at a file to count the bytes sent.
struct Options {
    int inputFd = 0;
    int outputFd = 1;
    bool requireTerminal = true;  // refuse to start when input or output is not a terminal
    bool catchSignals = true;     // restore the terminal on SIGTERM, SIGHUP, SIGINT and crashes
};
const console::ConsoleBackend* Install(const Options& options);

// Shows the cells now, whether or not the console layer asked (a benchmark's entry).
void PresentNow(const console::ScreenCells& cells);

// The decoding of the bytes a terminal sends into PC keys: ordinary characters become code page
// 865 bytes, escape sequences become extended keys (character 0 and the PC scan code).
struct KeyDecoder {
    std::string pending;      // bytes of a sequence not yet complete
    bool discarding = false;  // inside an over-long control sequence that is being dropped
};

// Decodes the bytes that arrived, appending the complete keys. Returns true when an incomplete
// sequence waits for more bytes (the caller waits the escape delay, then calls FlushKeys).
bool DecodeKeys(KeyDecoder& decoder, std::string_view bytes, std::vector<console::RawKey>& keys);
// No more bytes came within the escape delay: a lone Esc becomes the Esc key, an incomplete
// sequence is dropped.
void FlushKeys(KeyDecoder& decoder, std::vector<console::RawKey>& keys);

}  // namespace terminal_console
