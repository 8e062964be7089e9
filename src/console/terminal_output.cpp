// The terminal back-end's output: one buffer of bytes, written out in one go, and the
// terminal description's strings.
// clang-format off
#include "console/terminal_backend_internals.h"
#include <term.h>  // last: its macros (bell, lines) would clash with the console's names
// clang-format on

#include <unistd.h>

#include <cerrno>

namespace console {

namespace terminal_console::backend {

void WriteAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Everything built up goes to the terminal, in one write.
void Flush() {
    if (t.output.empty()) return;
    WriteAll(t.options.outputFd, t.output.data(), t.output.size());
    t.output.clear();
}

const char* TerminfoString(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == 0) return nullptr;
    return value;
}

bool TerminfoFlag(const char* name) {
    return tigetflag(name) > 0;
}

std::string Parameterized(const char* capability, int a) {
    if (capability == nullptr) return {};
    const char* text = tiparm(capability, a);
    return text != nullptr ? text : "";
}

std::string Parameterized(const char* capability, int a, int b) {
    if (capability == nullptr) return {};
    const char* text = tiparm(capability, a, b);
    return text != nullptr ? text : "";
}

}  // namespace terminal_console::backend

}  // namespace console
