// The terminal back-end's input: bytes read while the program waits, decoded into keys.
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "console/terminal_backend_internals.h"

namespace console {

namespace terminal_console::backend {

namespace {

[[noreturn]] void TerminalGone() {
    // Nobody is left to type: the program ends as a normal run does, which restores the
    // terminal.
    EndProcess(0);
}

}  // namespace

// Waits up to timeoutMs (-1: no limit) for bytes and decodes them. False on a timeout.
bool ReadInput(int timeoutMs) {
    HandleResize();
    if (timeoutMs != 0) Flush();  // the user sees everything before the program waits
    pollfd poller{t.options.inputFd, POLLIN, 0};
    timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    // SIGWINCH is blocked except inside the wait, so a resize cannot slip in unnoticed just
    // before it.
    const int ready = ::ppoll(&poller, 1, timeoutMs < 0 ? nullptr : &limit, &waitMask);
    if (ready < 0) {
        if (errno != EINTR) TerminalGone();
        HandleResize();
        return true;
    }
    if (ready == 0) return false;
    char bytes[256];
    const ssize_t n = ::read(t.options.inputFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) TerminalGone();
    if (t.nextKey >= t.keys.size()) {
        t.keys.clear();
        t.nextKey = 0;
    }
    std::string keyBytes;
    const bool held = terminal_graphics::FilterAnswers(
        t.answers, std::string_view(bytes, static_cast<std::size_t>(n)), keyBytes);
    t.sequenceWaiting = DecodeKeys(t.decoder, keyBytes, t.keys) || held;
    TakeAnswers();
    return true;
}

// The escape delay passed: what waited for more bytes is taken as it is.
void FlushInput() {
    std::string keyBytes;
    terminal_graphics::FlushAnswers(t.answers, keyBytes);
    DecodeKeys(t.decoder, keyBytes, t.keys);
    FlushKeys(t.decoder, t.keys);
    t.sequenceWaiting = false;
}

// Waits for the keyboard and the descriptors together (a print job's pipe, its spooler's end).
// Keys are read and decoded as ReadKey does; a sequence cut short is taken as it is after the
// escape delay.
bool WaitForKeyOr(pollfd* fds, int count, int timeoutMs) {
    if (!t.active) {
        ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
        return false;
    }
    DropKeysBehindNotice();
    if (t.nextKey < t.keys.size()) return true;
    HandleResize();
    Flush();
    std::vector<pollfd> all(static_cast<std::size_t>(count) + 1);
    all[0] = {t.options.inputFd, POLLIN, 0};
    std::copy(fds, fds + count, all.begin() + 1);
    int wait = timeoutMs;
    // A paste waits longer for its end than a key's sequence does.
    const int held = t.decoder.pasting ? kPasteWaitMs : kEscapeDelayMs;
    if (t.sequenceWaiting && (wait < 0 || wait > held)) wait = held;
    timespec limit{wait / 1000, static_cast<long>(wait % 1000) * 1000000L};
    const int ready = ::ppoll(all.data(), all.size(), wait < 0 ? nullptr : &limit, &waitMask);
    for (int i = 0; i < count; ++i) fds[i].revents = ready > 0 ? all[i + 1].revents : 0;
    if (ready < 0) {
        HandleResize();
    } else if (all[0].revents != 0) {
        ReadInput(0);
    } else if (ready == 0 && t.sequenceWaiting) {
        FlushInput();
    }
    DropKeysBehindNotice();
    return t.nextKey < t.keys.size();
}

std::int64_t Milliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace terminal_console::backend

}  // namespace console
