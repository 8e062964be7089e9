// The program in tmux, told each of the terminal types people give it there. tmux's own client
// shows the pane in a pseudo-terminal read through libvterm, so that every cell is seen as a
// user's terminal shows it, erased cells' colours included. After a walk over a filled sheet,
// on the graph screen and back on the sheet, the screen is the one a full redraw of the same
// state shows, and the same under every terminal type.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/terminal_harness.h"

namespace {

constexpr int kColumns = 80;

// A program's path from the search path; empty when it is not there.
std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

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
                const long double value =
                    (column * row) % 13 == 0 ? 0 : column * 100 + row + 0.25L * (row % 4);
                char real[10];
                std::memcpy(real, &value, sizeof real);
                image = std::string{'\0', (column * row) % 13 == 0 ? '\2' : '\1'} +
                        std::string(real, sizeof real);
                if ((column * row) % 13 == 0) image += std::string("\x03") + "1/0";
            }
            u16(bytes, column);
            u16(bytes, row);
            bytes += '\x42';
            u16(bytes, static_cast<int>(image.size()));
            bytes += image;
        }
    return bytes;
}

// A tmux server of its own (a private socket) running the program in one pane of 80 columns,
// and tmux's client on a pseudo-terminal read through libvterm. The client's bottom row is
// tmux's status line, which shows the pane's title.
class TmuxScreen {
  public:
    TmuxScreen(int rows, const std::string& terminalType)
        : rows_(rows), terminalType_(terminalType), client_(rows + 1, kColumns + 1) {
        static int servers = 0;
        socket_ = "tavlekalk-test-" + std::to_string(::getpid()) + "-" + std::to_string(++servers);
    }
    ~TmuxScreen() {
        if (started_) Tmux({"kill-server"});
        if (tty_ >= 0) ::close(tty_);
    }

    bool Start() {
        tmux_ = FindOnPath("tmux");
        if (tmux_.empty() || !client_.PutFile("fyldt.QRB", FilledSheet())) return false;
        started_ = Tmux({"new-session", "-d", "-s", "tk", "-x", std::to_string(kColumns), "-y",
                         std::to_string(rows_), "-c", client_.WorkDirectory(), "env", "-u",
                         "LINES", "-u", "COLUMNS", "TERM=" + terminalType_, TAVLEKALK_BINARY,
                         "fyldt", ";", "set", "-g", "window-size", "manual", ";", "set", "-g",
                         "status-left", "", ";", "set", "-g", "status-right", "#{pane_title}",
                         ";", "set", "-g", "window-status-format", "", ";", "set", "-g",
                         "window-status-current-format", ""});
        std::string pid, tty;
        if (!started_ || !Tmux({"display-message", "-p", "-t", "tk", "#{pane_pid}"}, &pid) ||
            !Tmux({"display-message", "-p", "-t", "tk", "#{pane_tty}"}, &tty))
            return false;
        pid_ = static_cast<pid_t>(std::atoi(pid.c_str()));
        tty_ = ::open(tty.substr(0, tty.find('\n')).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        client_.program = tmux_;
        client_.environment = {{"TMUX", ""}};
        if (tty_ < 0 || !client_.Launch({"-L", socket_, "attach", "-t", "tk"})) return false;
        // Nothing the program asks at start comes to the pane's title: it is tmux's own once
        // tmux shows the first screen, which the questions come before.
        const auto firstScreen = [&] {
            std::string pane;
            return ProgramWaits() && Tmux({"capture-pane", "-p", "-t", "tk"}, &pane) &&
                   pane.find("Auto") != std::string::npos;
        };
        std::string title, host;
        if (!client_.WaitFor(firstScreen, std::chrono::seconds(20)) ||
            !Tmux({"display-message", "-p", "-t", "tk", "#{pane_title}"}, &title) ||
            !Tmux({"display-message", "-p", "-t", "tk", "#{host}"}, &host))
            return false;
        EXPECT_EQ(title, host) << "the pane's title";
        return Settle();
    }

    // Keys by the harness's names, sent to the pane as their bytes.
    void Press(const std::vector<std::string>& keys) {
        // Counted from before the first key since the last settled moment: the program reads
        // files only after the keys that ask for them.
        if (readBeforeKeys_ < 0) readBeforeKeys_ = e2e::ProcessIo(pid_, "rchar");
        std::vector<std::string> command{"send-keys", "-t", "tk", "-H"};
        for (const std::string& key : keys) {
            const std::string bytes = e2e::Terminal::KeyBytes(key);
            EXPECT_FALSE(bytes.empty()) << key;
            for (unsigned char byte : bytes) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", byte);
                command.push_back(hex);
            }
            sent_ += static_cast<long long>(bytes.size());
        }
        EXPECT_TRUE(Tmux(command));
    }

    // Waits until the program has read every key sent and waits for the next, and the client
    // shows all it wrote: a title written to the pane's terminal after the program's output
    // reaches the client's status line only after that output has reached the client.
    bool Settle() {
        if (!client_.WaitFor([&] { return ProgramWaits(); }, std::chrono::seconds(20)))
            return false;
        readBeforeKeys_ = -1;
        sent_ = 0;
        const std::string title = "settled-" + std::to_string(++settles_);
        const std::string setTitle = "\033]2;" + title + "\a";
        if (::write(tty_, setTitle.data(), setTitle.size()) !=
            static_cast<ssize_t>(setTitle.size()))
            return false;
        return client_.WaitFor(
            [&] { return client_.RowText(rows_ + 1).find(title) != std::string::npos; },
            std::chrono::seconds(20));
    }

    // The pane's rows as the client shows them, characters and colours (the terminal's default
    // colours apart from black and grey). A blank shows no foreground: its colour is left out.
    std::string Screen() const {
        std::string dump;
        for (int y = 1; y <= rows_; ++y) {
            const std::string text = client_.RowText(y);
            std::string colours;
            for (int x = 1; x <= kColumns + 1; ++x) {
                const std::string cell = client_.CellColours(x, y, true);
                colours += cell[0];
                colours += client_.CharAt(x, y) == U' ' ? '.' : cell[1];
            }
            dump += text + "\n" + colours + "\n";
        }
        return dump;
    }

    // The program draws everything anew: the window one column wider and back, each resize
    // waited for until the program has written its new screen.
    bool Redraw() {
        for (int columns : {kColumns + 1, kColumns}) {
            const long long written = e2e::ProcessIo(pid_, "wchar");
            if (!Tmux({"resize-window", "-t", "tk", "-x", std::to_string(columns), "-y",
                       std::to_string(rows_)}))
                return false;
            if (!client_.WaitFor([&] { return e2e::ProcessIo(pid_, "wchar") > written; },
                                 std::chrono::seconds(20)) ||
                !Settle())
                return false;
        }
        return true;
    }

  private:
    // Whether the program has read every key sent and waits for the next.
    bool ProgramWaits() const {
        int unread = 0;
        return (readBeforeKeys_ < 0 || e2e::ProcessIo(pid_, "rchar") - readBeforeKeys_ >= sent_) &&
               ::ioctl(tty_, FIONREAD, &unread) == 0 && unread == 0 &&
               e2e::KeyWaitState(pid_) == 1 && !e2e::SignalPending(pid_);
    }

    // Runs a tmux command on the server; its standard output into output.
    bool Tmux(const std::vector<std::string>& arguments, std::string* output = nullptr) {
        int pipe[2];
        if (::pipe(pipe) != 0) return false;
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(pipe[1], 1);
            ::close(pipe[0]);
            ::close(pipe[1]);
            ::unsetenv("TMUX");
            ::setenv("LANG", "C.UTF-8", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            std::vector<std::string> argv{tmux_, "-L", socket_, "-f", "/dev/null"};
            argv.insert(argv.end(), arguments.begin(), arguments.end());
            std::vector<char*> raw;
            for (auto& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        ::close(pipe[1]);
        std::string text;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(pipe[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        ::close(pipe[0]);
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
        if (output != nullptr) *output = text;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    int rows_;
    std::string terminalType_;
    e2e::Terminal client_;
    std::string tmux_, socket_;
    bool started_ = false;
    pid_t pid_ = -1;
    int tty_ = -1;
    long long sent_ = 0, readBeforeKeys_ = -1;
    int settles_ = 0;
};

// The rows of a screen dump that hold the characters.
std::string Characters(const std::string& dump) {
    std::stringstream lines(dump);
    std::string line, text;
    for (int i = 0; std::getline(lines, line); ++i)
        if (i % 2 == 0) text += line + "\n";
    return text;
}

// Where two screen dumps differ, cell by cell (the first few): "" when they are the same.
std::string Differences(const std::string& got, const std::string& want) {
    if (got == want) return "";
    auto lines = [](const std::string& dump) {
        std::vector<std::string> rows;
        std::stringstream stream(dump);
        for (std::string line; std::getline(stream, line);) rows.push_back(line);
        return rows;
    };
    // The cells of a row of characters, as UTF-8 pieces.
    auto cells = [](const std::string& row) {
        std::vector<std::string> pieces;
        for (unsigned char c : row)
            if ((c & 0xC0) != 0x80 || pieces.empty())
                pieces.emplace_back(1, static_cast<char>(c));
            else
                pieces.back() += static_cast<char>(c);
        return pieces;
    };
    const auto a = lines(got), b = lines(want);
    std::ostringstream report;
    int shown = 0, count = 0;
    for (std::size_t line = 0; line + 1 < std::max(a.size(), b.size()); line += 2) {
        const std::size_t rowCount = std::max(a.size(), b.size());
        const auto textA = line < a.size() ? cells(a[line]) : std::vector<std::string>{};
        const auto textB = line < b.size() ? cells(b[line]) : std::vector<std::string>{};
        const std::string attrA = line + 1 < a.size() ? a[line + 1] : "";
        const std::string attrB = line + 1 < b.size() ? b[line + 1] : "";
        for (std::size_t x = 0; x < std::max(textA.size(), textB.size()); ++x) {
            const std::string charA = x < textA.size() ? textA[x] : "?";
            const std::string charB = x < textB.size() ? textB[x] : "?";
            const std::string colA = attrA.substr(std::min(attrA.size(), 2 * x), 2);
            const std::string colB = attrB.substr(std::min(attrB.size(), 2 * x), 2);
            if (charA == charB && colA == colB) continue;
            ++count;
            if (++shown <= 8)
                report << "row " << line / 2 + 1 << " column " << x + 1 << ": '" << charA
                       << "' " << colA << " instead of '" << charB << "' " << colB << "\n";
        }
        (void)rowCount;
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
    ASSERT_FALSE(FindOnPath("tmux").empty()) << "no tmux (scripts/setup-deps.sh installs it)";
    std::map<std::string, Screens> byType;
    for (const char* type : {"tmux-256color", "screen-256color", "xterm-256color", "linux"}) {
        SCOPED_TRACE(type);
        TmuxScreen tmux(rows, type);
        ASSERT_TRUE(tmux.Start());
        byType[type] = WalkAndDraw(tmux);
    }
    // The same characters and colours under each type; the eight colours of the Linux
    // console's type show the light ones as bold, so there the characters alone.
    const Screens& reference = byType["tmux-256color"];
    for (const char* type : {"screen-256color", "xterm-256color"}) {
        EXPECT_EQ(Differences(byType[type].sheet, reference.sheet), "") << type;
        EXPECT_EQ(Differences(byType[type].graph, reference.graph), "") << type;
    }
    EXPECT_EQ(Characters(byType["linux"].sheet), Characters(reference.sheet));
    EXPECT_EQ(Characters(byType["linux"].graph), Characters(reference.graph));
}

INSTANTIATE_TEST_SUITE_P(Rows, TmuxScreens, ::testing::Values(25, 24));

}  // namespace
