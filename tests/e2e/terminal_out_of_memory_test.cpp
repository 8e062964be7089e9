// Memory the system refuses while the terminal back-end takes the terminal: it gives back what
// it took (the line modes found, the terminal's modes) and reports that it cannot start, and a
// later start takes the terminal afresh.
//
// This test program's allocation functions refuse, while a limit is set, every throwing
// allocation of at least that many bytes: support/refused_memory.h.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "e2e/pty_backend.h"
#include "support/refused_memory.h"

namespace {

using refused_memory::refusedFrom;

class TerminalOutOfMemory : public e2e::PtyBackendTest {};

bool SameLineModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// From the first allocation on to the screen's buffers and the output's.
TEST_F(TerminalOutOfMemory, AStartRefusedMemoryGivesTheTerminalBackAsFound) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::setenv("TERM", "xterm-256color", 1);
    vterm_ = vterm_new(25, 80);  // reads what the starts that succeed write
    vterm_set_utf8(vterm_, 1);
    termios found{};
    ASSERT_EQ(::tcgetattr(slave_, &found), 0);
    console::terminal_console::Options options;
    options.inputFd = slave_;
    options.outputFd = slave_;
    options.catchSignals = false;
    options.answerTimeoutMs = 0;
    int refused = 0;
    for (const std::size_t limit : {std::size_t{1}, std::size_t{1024}, std::size_t{16 * 1024},
                                    std::size_t{48 * 1024}, std::size_t{64 * 1024}}) {
        SCOPED_TRACE(limit);
        // Nothing is written while memory is refused but the bytes that give modes back,
        // which the terminal's buffer holds.
        refusedFrom = limit;
        const console::ConsoleBackend* backend = console::terminal_console::Install(options);
        refusedFrom = 0;
        if (backend == nullptr) {
            ++refused;
        } else {
            WhileReading([&] {
                console::InitConsole(backend);
                console::CloseConsole();
            });
        }
        termios now{};
        ASSERT_EQ(::tcgetattr(slave_, &now), 0);
        EXPECT_TRUE(SameLineModes(now, found)) << "the line modes were not given back";
    }
    EXPECT_GT(refused, 0) << "no start was refused memory";
    // Memory again: the terminal is taken as at a first start.
    WhileReading([&] {
        const console::ConsoleBackend* backend = console::terminal_console::Install(options);
        ASSERT_NE(backend, nullptr);
        console::InitConsole(backend);
        console::CloseConsole();
    });
}

}  // namespace
