// Stand-in until the in-memory back-end lands.
#include "console/memory_backend.h"

namespace memory_console {
State state;
const console::ConsoleBackend* Install(const Options&) { return nullptr; }
void QueueText(std::string_view) {}
void QueueKey(std::uint8_t, std::uint8_t) {}
void QueueExtended(std::uint8_t) {}
std::size_t PendingKeys() { return 0; }
std::string RowText(int) { return {}; }
std::uint8_t ColorAt(int, int) { return 0; }
}  // namespace memory_console
