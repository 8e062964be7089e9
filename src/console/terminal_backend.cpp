// Stand-in until the terminal back-end lands.
#include "console/terminal_backend.h"

namespace terminal_console {
const console::ConsoleBackend* Install() { return nullptr; }
}  // namespace terminal_console
