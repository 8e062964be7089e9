// The settings menu and printing through the pseudo-terminal: the menu line by the terminal's
// height, the tall layout and back, the printer model's question, the formula view, and a
// printout to a file with the screen left as it was.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/terminal_harness.h"

namespace {

constexpr int kPromptRow = 24;
constexpr int kInputRow = 25;

void Send(e2e::Terminal& term, const std::string& keys) {
    term.Type(keys);
    ASSERT_TRUE(term.Settle());
}

std::string Trimmed(std::string row) {
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(SettingsAndPrinting, DiverseThenUdskrivToAFile) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    Send(term, "Hej\r12.5\ra2*2\r");
    EXPECT_EQ(term.Text(4, 5, 10), "     25.00");

    // Diverse: the three items of a display without the tall mode, capitals highlighted.
    term.Press("F1");
    Send(term, "d");
    const std::string menu = "Beregn, Formel, Skift printer";
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), menu);
    EXPECT_EQ(term.Attribute(1, kPromptRow), 31);
    EXPECT_EQ(term.Attribute(2, kPromptRow), 15);
    Send(term, "t");  // not offered: ignored
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), menu);
    EXPECT_EQ(term.Text(1, 22, 3), "20 ");
    Send(term, "s");
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), "\u00d8nsker du at \u00e6ndre til  MP180 ?");
    Send(term, "j");
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), "");

    term.Press("F1");
    Send(term, "df");
    EXPECT_EQ(term.Text(65, 1, 6), "Formel");
    EXPECT_EQ(term.Text(4, 5, 10), "      A2*2");
    const std::string sheetBefore = term.ScreenDump();

    term.Press("F1");
    Send(term, "au");
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)),
              "Angiv et filnavn eller tryk <retur> for udskrift p\u00e5 printer.");
    Send(term, "ud.prn\r");
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), "\u00d8nskes udskrift med 132 tegn pr. linie?");
    Send(term, "j");
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), "Udskriv rammen?");
    Send(term, "n");
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), "");
    EXPECT_EQ(Trimmed(term.RowText(kInputRow)), "");
    EXPECT_EQ(term.ScreenDump(), sheetBefore);

    // MP180's wide and end sequences around 5 empty lines, the three rows and a form feed.
    EXPECT_EQ(ReadFile(term.WorkDirectory() + "/ud.prn"),
              "\x1d\r\n\r\n\r\n\r\n\r\n       Hej\r\n     12.50\r\n      A2*2\r\n\f\x1e\r\n");

    term.Press("F1");
    Send(term, "q");
    Send(term, "n");
    EXPECT_TRUE(term.WaitForExit().ended);
}

// Whether the process (not the test's child) has ended or ends within the harness's limit.
bool EndsSoon(pid_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    pollfd end{fd, POLLIN, 0};
    const int limitMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(e2e::kWaitLimit).count());
    const bool ended = ::poll(&end, 1, limitMs) == 1;
    ::close(fd);
    return ended;
}

// A spooler that never ends keeps the printout waiting with the keyboard watched: keys are
// dropped, Esc cancels the job (the spooler is ended) and the message tells so.
TEST(SettingsAndPrinting, EscCancelsAPrintoutThatDoesNotEnd) {
    e2e::Terminal term;
    const std::filesystem::path bin = std::filesystem::path(term.WorkDirectory()) / "bin";
    std::filesystem::create_directory(bin);
    {
        std::ofstream file(bin / "lp", std::ios::binary);
        file << "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 100000\n";
    }
    ::chmod((bin / "lp").c_str(), 0755);
    const char* path = std::getenv("PATH");
    term.environment.emplace_back("PATH", bin.string() + ":" + (path != nullptr ? path : ""));
    ASSERT_TRUE(term.Start());
    Send(term, "7\r");
    term.Press("F1");
    Send(term, "au");
    Send(term, "\r");
    Send(term, "n");
    term.Type("nxy");  // the last answer, then keys typed while the job waits
    term.Press("Esc");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(Trimmed(term.RowText(kInputRow)),
              "Udskriften blev ikke fuldf\u00f8rt.  Tryk p\u00e5 en tast for at forts\u00e6tte.");
    pid_t spooler = 0;
    std::ifstream(bin / "lp.pid") >> spooler;
    if (spooler > 0) {
        EXPECT_TRUE(EndsSoon(spooler));
    }
    Send(term, " ");
    EXPECT_EQ(term.Text(4, 3, 10), "      7.00");
    EXPECT_EQ(term.Text(4, 4, 10), "          ");  // x and y did not reach the sheet
    term.Press("F1");
    Send(term, "q");
    Send(term, "n");
    EXPECT_TRUE(term.WaitForExit().ended);
}

// A terminal of 43 lines or more offers the tall layout: 38 grid rows with the status, prompt
// and input lines at rows 41 to 43; T again, or a terminal made too small, gives the normal one.
TEST(SettingsAndPrinting, TheTallLayoutOnATerminalOf50Lines) {
    e2e::Terminal term(50, 80);
    ASSERT_TRUE(term.Start());
    const std::string menu = "Beregn, Formel, Skift printer , Toggle 43-line mode";
    auto expectNormal = [&] {
        EXPECT_EQ(term.Text(1, 22, 3), "20 ") << term.ScreenDump();
        EXPECT_EQ(term.Text(1, 23, 6), "A1 Tom");
        EXPECT_EQ(Trimmed(term.RowText(26)), "");
        EXPECT_EQ(Trimmed(term.RowText(41)), "");
    };
    term.Press("F1");
    Send(term, "d");
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), menu);
    Send(term, "t");
    EXPECT_EQ(term.Text(1, 40, 3), "38 ") << term.ScreenDump();
    EXPECT_EQ(term.Text(1, 41, 6), "A1 Tom");
    EXPECT_EQ(Trimmed(term.RowText(42)), "");
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), "22");  // a grid row now

    term.Press("F1");
    Send(term, "d");
    EXPECT_EQ(Trimmed(term.RowText(42)), menu);
    Send(term, "t");
    expectNormal();

    term.Press("F1");
    Send(term, "dt");
    EXPECT_EQ(term.Text(1, 41, 6), "A1 Tom");
    term.Resize(30, 80);
    ASSERT_TRUE(term.Settle());
    expectNormal();

    term.Press("F1");
    Send(term, "q");
    EXPECT_TRUE(term.WaitForExit().ended);
}

// A menu waiting in the tall layout when the terminal becomes too small for it stays on the
// prompt line of the normal layout, and takes its letter there.
TEST(SettingsAndPrinting, AMenuWaitingWhenTheTallLayoutEndsIsShownAgain) {
    e2e::Terminal term(50, 80);
    ASSERT_TRUE(term.Start());
    term.Type("7\r");
    term.Press("F1");
    Send(term, "dt");
    term.Press("Down", 2);
    term.Press("F1");
    Send(term, "k");
    const std::string menu = "Inds\u00e6t, Slet, Bredde, Kopier";
    ASSERT_EQ(Trimmed(term.RowText(42)), menu);
    term.Resize(30, 80);
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), menu) << term.ScreenDump();
    EXPECT_EQ(term.Text(1, 23, 6), "A3 Tom");  // the cell the column menu works on
    EXPECT_EQ(term.CursorY(), 25);
    Send(term, "b");  // Bredde: its question comes on the same lines
    EXPECT_EQ(Trimmed(term.RowText(kPromptRow)), "Angiv ny kolonnebredde:");
    term.Press("Esc");
    term.Press("F1");
    Send(term, "q");
    Send(term, "n");
    EXPECT_TRUE(term.WaitForExit().ended);
}

}  // namespace
