// The program in tmux, told each of the terminal types people give it there. tmux's own client
// shows the pane in a pseudo-terminal read through libvterm, so that every cell is seen as a
// user's terminal shows it, erased cells' colours included. After a walk over a filled sheet,
// on the graph screen and back on the sheet, the screen is the one a full redraw of the same
// state shows, and the same under every terminal type.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/terminal_harness.h"
#include "e2e/tmux_session.h"

namespace {

constexpr int kColumns = 80;

// A sheet file of every cell: numbers, texts of several lengths and formulas in error
// (blinking), in columns of widths from 3 to 16.
std::string FilledSheet() {
    auto u16 = [](std::string& out, int value) {
        out += static_cast<char>(value & 0xFF);
        out += static_cast<char>(value >> 8);
    };
    std::string bytes = "Tavlekalk Arkformat v1 Spreadsheet\x1a\x0a";
    for (int value : {50, 100, 50}) u16(bytes, value);
    for (int column = 0; column < 50; ++column) bytes += static_cast<char>(3 + column * 7 % 14);
    for (int column = 1; column <= 50; ++column)
        for (int row = 1; row <= 100; ++row) {
            std::string image;
            if ((column + row) % 7 == 0) {
                const std::string text = "Tekst" + std::to_string(column * row);
                image = std::string{'\0', '\0', static_cast<char>(text.size())} + text;
            } else {
                // A formula in error: status 1, kind 2, its value, its text.
                const bool error = (column * row) % 13 == 0;
                const long double value = error ? 0 : column * 100 + row + 0.25L * (row % 4);
                char real[10];
                std::memcpy(real, &value, sizeof real);
                image = std::string{error ? '\1' : '\0', error ? '\2' : '\1'} +
                        std::string(real, sizeof real);
                if (error) image += std::string("\x03") + "1/0";
            }
            u16(bytes, column);
            u16(bytes, row);
            bytes += '\x42';
            u16(bytes, static_cast<int>(image.size()));
            bytes += image;
        }
    return bytes;
}

// The program in tmux, told a terminal type, on the filled sheet; its screens as tmux's
// client shows them once the program has drawn everything, and its full redraws.
class TmuxScreen {
  public:
    TmuxScreen(int rows, const std::string& terminalType)
        : terminalType_(terminalType), tmux_(rows, kColumns + 1) {}
    ~TmuxScreen() {
        if (tty_ >= 0) ::close(tty_);
    }

    bool Start() {
        // The status line shows the pane's title.
        if (!tmux_.Client().PutFile("fyldt.QRB", FilledSheet()) ||
            !tmux_.Start(terminalType_, {"fyldt"}, {},
                         {{"window-size", "manual"},
                          {"status-left", ""},
                          {"status-right", "#{pane_title}"},
                          {"window-status-format", ""},
                          {"window-status-current-format", ""}}))
            return false;
        tty_ = ::open(tmux_.PaneTerminal().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (tty_ < 0) return false;
        // Nothing the program asks at start comes to the pane's title: it is tmux's own once
        // tmux shows the first screen, which the questions come before.
        const auto firstScreen = [&] {
            return tmux_.ProgramWaits() && tmux_.Capture().find("Auto") != std::string::npos;
        };
        std::string title, host;
        if (!tmux_.Client().WaitFor(firstScreen) ||
            !tmux_.Tmux({"display-message", "-p", "-t", "tk", "#{pane_title}"}, &title) ||
            !tmux_.Tmux({"display-message", "-p", "-t", "tk", "#{host}"}, &host))
            return false;
        EXPECT_EQ(title, host) << "the pane's title";
        EXPECT_NE(tmux_.Capture().find("FEJL!"), std::string::npos) << "no cell in error shows";
        return Settle();
    }

    // Keys by the harness's names.
    void Press(const std::vector<std::string>& keys) { tmux_.Press(keys); }

    // Waits until the program has read every key sent and waits for the next, and the client
    // shows all it wrote: a title written to the pane's terminal after the program's output
    // reaches the client's status line only after that output has reached the client.
    bool Settle() {
        e2e::Terminal& client = tmux_.Client();
        if (!tmux_.WaitUntilProgramWaits()) return false;
        const std::string title = "settled-" + std::to_string(++settles_);
        const std::string setTitle = "\033]2;" + title + "\a";
        if (::write(tty_, setTitle.data(), setTitle.size()) !=
            static_cast<ssize_t>(setTitle.size()))
            return false;
        return client.WaitFor(
            [&] { return client.RowText(tmux_.Rows() + 1).find(title) != std::string::npos; });
    }

    // The pane's rows as the client shows them, characters and colours (the terminal's default
    // colours apart from black and grey). A blank shows no foreground: its colour is left out.
    std::string Screen() {
        const e2e::Terminal& client = tmux_.Client();
        std::string dump;
        for (int y = 1; y <= tmux_.Rows(); ++y) {
            std::string colours;
            for (int x = 1; x <= kColumns + 1; ++x) {
                const std::string cell = client.CellColours(x, y, true);
                colours += cell[0];
                colours += client.CharAt(x, y) == U' ' ? '.' : cell[1];
            }
            dump += client.RowText(y) + "\n" + colours + "\n";
        }
        return dump;
    }

    // The program draws everything anew: the window one column wider and back, each resize
    // waited for until the program has written its new screen.
    bool Redraw() {
        const pid_t pid = tmux_.ProgramPid();
        for (int columns : {kColumns + 1, kColumns}) {
            const long long written = e2e::ProcessIo(pid, "wchar");
            if (!tmux_.Tmux({"resize-window", "-t", "tk", "-x", std::to_string(columns), "-y",
                             std::to_string(tmux_.Rows())}) ||
                !tmux_.Client().WaitFor([&] { return e2e::ProcessIo(pid, "wchar") > written; }) ||
                !Settle())
                return false;
        }
        return true;
    }

  private:
    std::string terminalType_;
    e2e::TmuxSession tmux_;
    int tty_ = -1;
    int settles_ = 0;
};

// Where two screens (as Screen gives them) differ, the first few cells: "" when they are the
// same.
std::string Differences(const std::string& got, const std::string& want) {
    if (got == want) return "";
    // Each row's cells: the character (UTF-8) and its two colour digits.
    auto cells = [](const std::string& screen) {
        std::vector<std::vector<std::string>> rows;
        std::stringstream lines(screen);
        for (std::string text, colours; std::getline(lines, text) && std::getline(lines, colours);) {
            std::vector<std::string>& row = rows.emplace_back();
            for (unsigned char c : text)
                if ((c & 0xC0) != 0x80 || row.empty())
                    row.emplace_back(1, static_cast<char>(c));
                else
                    row.back() += static_cast<char>(c);
            for (std::size_t x = 0; x < row.size(); ++x)
                row[x] += " " + colours.substr(std::min(colours.size(), 2 * x), 2);
        }
        return rows;
    };
    const auto a = cells(got), b = cells(want);
    std::ostringstream report;
    int count = 0;
    for (std::size_t y = 0; y < std::max(a.size(), b.size()); ++y)
        for (std::size_t x = 0; x < kColumns + 1; ++x) {
            const std::string cellA = y < a.size() && x < a[y].size() ? a[y][x] : "none";
            const std::string cellB = y < b.size() && x < b[y].size() ? b[y][x] : "none";
            if (cellA != cellB && ++count <= 8)
                report << "row " << y + 1 << " column " << x + 1 << ": '" << cellA
                       << "' instead of '" << cellB << "'\n";
        }
    report << count << " cells differ";
    return report.str();
}

struct Screens {
    std::string sheet, graph;
};

// The walk, the graph screen and back, each screen checked against a full redraw.
Screens WalkAndDraw(TmuxScreen& tmux) {
    Screens screens;
    const std::vector<std::vector<std::string>> walks = {
        {"PgDn", "PgDn", "Ctrl-Right", "Down", "Ctrl-Right", "Right", "PgDn", "Up", "Up"},
        {"End", "PgUp", "Ctrl-Left", "Up", "Left", "Left", "PgUp", "Down", "Ctrl-Left"},
        // Ending at A1, where the sheet comes back after the graph screen.
        {"Down", "Down", "Ctrl-Right", "PgDn", "PgUp", "Right", "End", "Up", "Home"},
    };
    for (const auto& walk : walks) {
        tmux.Press(walk);
        EXPECT_TRUE(tmux.Settle());
        screens.sheet = tmux.Screen();
        EXPECT_TRUE(tmux.Redraw());
        EXPECT_EQ(Differences(tmux.Screen(), screens.sheet), "")
            << "after " << testing::PrintToString(walk);
    }
    tmux.Press({"F1", "t"});
    EXPECT_TRUE(tmux.Settle());
    screens.graph = tmux.Screen();
    EXPECT_TRUE(tmux.Redraw());
    EXPECT_EQ(Differences(tmux.Screen(), screens.graph), "") << "the graph screen";
    tmux.Press({"q"});
    EXPECT_TRUE(tmux.Settle());
    EXPECT_EQ(Differences(tmux.Screen(), screens.sheet), "") << "back from the graph screen";
    return screens;
}

// On tmux windows of 25 and of 24 lines.
class TmuxScreens : public ::testing::TestWithParam<int> {};

TEST_P(TmuxScreens, AreTheSameAfterAWalkAsAfterARedrawUnderEveryTerminalType) {
    const int rows = GetParam();
    ASSERT_FALSE(e2e::TmuxSession::TmuxPath().empty())
        << "no tmux (scripts/setup-deps.sh installs it)";
    std::map<std::string, Screens> byType;
    for (const char* type : {"tmux-256color", "screen-256color", "xterm-256color", "linux"}) {
        SCOPED_TRACE(type);
        TmuxScreen tmux(rows, type);
        ASSERT_TRUE(tmux.Start());
        byType[type] = WalkAndDraw(tmux);
    }
    // The same characters and colours under each type. The Linux console's type has eight
    // colours and shows the light foregrounds as bold, which the screen counts as light.
    const Screens& reference = byType["tmux-256color"];
    for (const char* type : {"screen-256color", "xterm-256color", "linux"}) {
        EXPECT_EQ(Differences(byType[type].sheet, reference.sheet), "") << type;
        EXPECT_EQ(Differences(byType[type].graph, reference.graph), "") << type;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, TmuxScreens, ::testing::Values(25, 24));

}  // namespace
