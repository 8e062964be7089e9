#pragma once
// The terminal console back-end (ncursesw): shows the 80 x 25 cells in the user's terminal
// and turns the terminal's keys into PC key bytes.

#include "console/console_backend.h"

namespace terminal_console {

// Takes over the terminal; nullptr (with a message on standard error) when it cannot.
const console::ConsoleBackend* Install();

}  // namespace terminal_console
