// The terminal back-end on a pseudo-terminal of its own, read back through libvterm: every
// character and colour shows as itself, and a present sends only what changed.
#include "console/terminal_backend.h"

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
#include "console/cp865.h"

namespace {

constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class TerminalBackend : public testing::Test {
  protected:
    void SetUp() override {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows_);
        size.ws_col = 80;
        ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        ::setenv("TERM", "xterm-256color", 1);
        vterm_ = vterm_new(rows_, 80);
        vterm_set_utf8(vterm_, 1);
        screen_ = vterm_obtain_screen(vterm_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
        terminal_console::Options options;
        options.inputFd = slave_;
        options.outputFd = slave_;
        options.catchSignals = false;
        const console::ConsoleBackend* backend = terminal_console::Install(options);
        ASSERT_NE(backend, nullptr);
        console::InitConsole(backend);
    }
    void TearDown() override {
        WhileReading([] { console::CloseConsole(); });
        vterm_free(vterm_);
        ::close(master_);
        ::close(slave_);
    }

    // Runs the action while a second thread reads the terminal, which would otherwise stop
    // the back-end once the pseudo-terminal's buffer is full. Returns what was written. A
    // marker written after the action shows when everything before it has come through.
    template <typename Action>
    std::string WhileReading(Action action) {
        static constexpr std::string_view kMarker = "<end of output>";
        std::string bytes;
        std::thread reader([&] {
            char buffer[4096];
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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

    std::string Present() {
        return WhileReading([] { terminal_console::PresentNow(console::state.screen); });
    }

    VTermScreenCell Cell(int column, int row) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
        return cell;
    }

    static int Pc(const VTermColor& color) {
        return VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16
                   ? kPcOfAnsi[color.indexed.idx & 7] + (color.indexed.idx & 8)
                   : -1;
    }

    int rows_ = 25;  // the terminal's lines
    int master_ = -1, slave_ = -1;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
};

TEST_F(TerminalBackend, EveryCharacterAndColourShowsAsItself) {
    // Rows 0..3 hold the 256 characters; rows 4..24 the 128 colours (without and with blink)
    // over and over, the bottom-right cell included.
    for (int i = 0; i < 25 * 80; ++i) {
        const int row = i / 80, column = i % 80;
        console::ScreenCell& cell = console::state.screen[row][column];
        if (i < 256)
            cell = {static_cast<std::uint8_t>(i), 0x07};
        else
            cell = {'X', static_cast<std::uint8_t>(i % 256)};
    }
    Present();
    for (int i = 0; i < 25 * 80; ++i) {
        const int row = i / 80, column = i % 80;
        const console::ScreenCell& want = console::state.screen[row][column];
        const VTermScreenCell shown = Cell(column, row);
        const char32_t glyph = want.character == 0 ? U' ' : cp865::kUnicode[want.character];
        const char32_t got = shown.chars[0] == 0 ? U' ' : static_cast<char32_t>(shown.chars[0]);
        ASSERT_EQ(got, glyph) << "character " << int{want.character};
        ASSERT_EQ(Pc(shown.fg), want.attribute & 0x0F) << "attribute " << int{want.attribute};
        ASSERT_EQ(Pc(shown.bg), (want.attribute >> 4) & 0x07)
            << "attribute " << int{want.attribute};
        ASSERT_EQ(shown.attrs.blink != 0, (want.attribute & 0x80) != 0)
            << "attribute " << int{want.attribute};
    }
}

TEST_F(TerminalBackend, APresentSendsOnlyWhatChanged) {
    for (auto& row : console::state.screen)
        for (auto& cell : row) cell = {'.', 0x1E};
    Present();
    EXPECT_EQ(Present(), "");  // nothing changed, nothing sent
    console::state.screen[12][40] = {'#', 0x1E};
    const std::string bytes = Present();
    EXPECT_NE(bytes.find('#'), std::string::npos);
    EXPECT_EQ(bytes.find('.'), std::string::npos);  // no unchanged cell is sent again
    EXPECT_LT(bytes.size(), 64u) << testing::PrintToString(bytes);
    EXPECT_EQ(Cell(40, 12).chars[0], U'#');
}

// A terminal of 50 lines offers the 43-line text mode; its rows show, and going back to 25
// lines leaves nothing of them behind.
class TallTerminalBackend : public TerminalBackend {
  protected:
    TallTerminalBackend() { rows_ = 50; }
};

TEST_F(TallTerminalBackend, ShowsThe43LinesOfTheTallModeAndClearsThemWhenItEnds) {
    ASSERT_TRUE(console::HasEga());
    console::SetTextMode(3 + console::kFont8x8);
    ASSERT_EQ(console::ScreenHeight(), 43);
    console::PlaceCursor(1, 43);
    console::WriteText("bund");
    Present();
    EXPECT_EQ(Cell(0, 42).chars[0], U'b');
    EXPECT_EQ(Cell(3, 42).chars[0], U'd');
    console::SetTextMode(3);
    console::PlaceCursor(1, 25);
    console::WriteText("top");
    Present();
    EXPECT_EQ(Cell(0, 24).chars[0], U't');
    EXPECT_EQ(Cell(0, 42).chars[0], 0u);  // the tall mode's last line is gone
}

}  // namespace
