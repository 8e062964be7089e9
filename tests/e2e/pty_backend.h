#pragma once
// A test fixture: the terminal back-end of this process on a pseudo-terminal of its own, its
// output read back through libvterm. The terminal's answers to the back-end's question at
// start are written into its input before it starts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "e2e/terminal_harness.h"

namespace e2e {

class PtyBackendTest : public testing::Test {
  protected:
    // Starts the back-end and the console layer on a pseudo-terminal of rows_ x 80; returns
    // what the back-end wrote meanwhile.
    std::string Start(std::string_view answers, int answerTimeoutMs = 200) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows_);
        size.ws_col = 80;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        Send(answers);
        ::setenv("TERM", "xterm-256color", 1);
        vterm_ = vterm_new(rows_, 80);
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
        console::terminal_console::Options options;
        options.inputFd = slave_;
        options.outputFd = slave_;
        options.catchSignals = false;
        options.answerTimeoutMs = answerTimeoutMs;
        bool installed = false;
        std::string bytes = WhileReading([&] {
            const console::ConsoleBackend* backend = console::terminal_console::Install(options);
            if (backend == nullptr) return;
            console::InitConsole(backend);
            installed = true;
        });
        EXPECT_TRUE(installed) << "the back-end did not start";
        started_ = installed;
        return bytes;
    }

    void TearDown() override {
        if (started_) WhileReading([] { console::CloseConsole(); });
        if (vterm_ != nullptr) vterm_free(vterm_);
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }

    // Bytes typed on the terminal.
    void Send(std::string_view bytes) {
        if (!bytes.empty()) {
            [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        }
    }

    // Runs the action while a second thread reads the terminal, which would otherwise stop
    // the back-end once the pseudo-terminal's buffer is full. Returns what was written, which
    // libvterm has taken too. A marker written after the action shows when everything before
    // it has come through.
    template <typename Action>
    std::string WhileReading(Action action) {
        static constexpr std::string_view kMarker = "<end of output>";
        std::string bytes;
        std::thread reader([&] {
            char buffer[65536];
            const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
            while (bytes.find(kMarker) == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline) {
                pollfd poller{master_, POLLIN, 0};
                ::poll(&poller, 1, 100);
                ssize_t n;
                while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
                    bytes.append(buffer, static_cast<std::size_t>(n));
            }
        });
        action();
        [[maybe_unused]] const ssize_t n = ::write(slave_, kMarker.data(), kMarker.size());
        reader.join();
        const std::size_t marker = bytes.find(kMarker);
        EXPECT_NE(marker, std::string::npos) << "the output did not come through";
        if (marker != std::string::npos) bytes.erase(marker);
        vterm_input_write(vterm_, bytes.data(), bytes.size());
        return bytes;
    }

    VTermScreenCell Cell(int column, int row) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }

    int rows_ = 25;  // the terminal's lines
    int master_ = -1, slave_ = -1;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    bool started_ = false;
};

}  // namespace e2e
