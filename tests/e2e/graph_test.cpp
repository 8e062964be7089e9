// The graph program through the pseudo-terminal: F1 T opens the graph screen, the dialogs are
// filled by keys, Tegn draws, Dump reaches a stand-in spooler, and Quit gives back the sheet
// screen; and the program's start without its font file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/terminal_harness.h"

namespace fs = std::filesystem;

namespace {

void Send(e2e::Terminal& term, const std::string& keys) {
    term.Type(keys);
    ASSERT_TRUE(term.Settle());
}

// The screen but the colours of the input line's blanks, which a recalculation leaves blinking
// and a fresh screen does not: they look the same.
std::string ScreenWithoutInputLineColours(const e2e::Terminal& term, int rows) {
    std::string dump = term.ScreenDump();
    dump.erase(dump.rfind('\n', dump.size() - 2) + 1);
    EXPECT_EQ(term.RowText(rows), std::string(80, ' '));
    return dump;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A spooler first on the search path that keeps what it reads beside itself.
void PutRecordingSpooler(e2e::Terminal& term) {
    const fs::path bin = fs::path(term.WorkDirectory()) / "bin";
    fs::create_directory(bin);
    {
        std::ofstream file(bin / "lp", std::ios::binary);
        file << "#!/bin/sh\nexec cat > \"$0.stdin\"\n";
    }
    ::chmod((bin / "lp").c_str(), 0755);
    const char* path = std::getenv("PATH");
    term.environment.emplace_back("PATH", bin.string() + ":" + (path != nullptr ? path : ""));
}

// On terminals of 25 and of 24 lines.
class GraphScreen : public ::testing::TestWithParam<int> {};

TEST_P(GraphScreen, IsDrivenByKeysAndQuitGivesBackTheSheetScreen) {
    const int rows = GetParam();
    e2e::Terminal term(rows, 80);
    PutRecordingSpooler(term);
    ASSERT_TRUE(term.Start());
    // x in A2..A4, y in B2..B4.
    term.Press("Down");
    Send(term, "1\r2\r3\r");
    term.Press("Right");
    term.Press("Up", 3);
    Send(term, "2\r4\r6\r");
    term.Press("Home");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(14, 4, 10), "      2.00");
    const std::string sheetScreen = ScreenWithoutInputLineColours(term, rows);

    term.Press("F1");
    Send(term, "t");
    // The graph screen in braille: the menu bar's frame is a row of lit dots.
    EXPECT_EQ(term.CharAt(1, 1), U'\u28FF');
    // The series: A2 to A4 against B2, column-wise; each typed character overwrites one.
    Send(term, "v");
    Send(term, "\rA4\r\r\r\r");
    // The coordinate system from 0 to 5 and 0 to 10, with the regression line.
    Send(term, "ak");
    term.Press("Ctrl-Y");
    Send(term, "0\r");
    term.Press("Ctrl-Y");
    Send(term, "5\r\r");
    term.Press("Ctrl-Y");
    Send(term, "0\r\r\r\r \r\r");
    // A fresh chart in these settings, drawn.
    Send(term, "s");
    Send(term, "t");
    // Mp-140 landscape: 43 lines of 745 bytes after "ESC S 0745", the framing around them.
    Send(term, "d1");
    const std::string stream = ReadFile(fs::path(term.WorkDirectory()) / "bin" / "lp.stdin");
    EXPECT_EQ(stream.size(), 10u + 43u * (6 + 25 + 720 + 2) + 5);
    EXPECT_EQ(stream.substr(0, 16),
              "\x1bT16\x1b>\x1b"
              "E\r\n\x1bS0745");
    // The fourth band holds the chart window's top row, just below the menu bar's 24 rows.
    EXPECT_NE(stream.substr(10 + 3 * 753 + 31, 720).find_first_not_of(std::string("\0", 1)),
              std::string::npos);
    EXPECT_EQ(stream.substr(stream.size() - 5),
              "\x1b"
              "c1\r\n");

    Send(term, "q");
    EXPECT_EQ(ScreenWithoutInputLineColours(term, rows), sheetScreen);
    term.Press("Right");
    Send(term, "9\r");
    EXPECT_EQ(term.Text(14, 3, 10), "      9.00");

    term.Press("F1");
    Send(term, "q");
    Send(term, "n");
    const e2e::ExitStatus status = term.WaitForExit();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(term.Restored());
}

INSTANTIATE_TEST_SUITE_P(Heights, GraphScreen, ::testing::Values(25, 24));

TEST(Graph, WithoutTheFontFileTheProgramEndsWithTheKitsTwoLines) {
    const fs::path installed = fs::path(TAVLEKALK_INSTALLED_FONT);
    if (fs::exists(installed)) GTEST_SKIP() << "an installed font file at " << installed;
    e2e::Terminal term;
    const fs::path program = fs::path(term.WorkDirectory()) / "tavlekalk";
    fs::copy_file(TAVLEKALK_BINARY, program);
    term.program = program;
    ASSERT_TRUE(term.Start());
    const e2e::ExitStatus status = term.WaitForExit();
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(term.RowText(1).substr(0, 34), "Fejl ved anvendelsen af TGK-graf :");
    EXPECT_EQ(term.RowText(2).substr(0, 53),
              "TGK-graf: Systemfonten findes ikke i aktive bibliotek");
    // Standard error, on the same terminal, names where the font was looked for.
    const std::string lines =
        "Fejl ved anvendelsen af TGK-graf :\r\n"
        "TGK-graf: Systemfonten findes ikke i aktive bibliotek\r\n"
        "tavlekalk: fontfilen findes hverken som " +
        (fs::path(term.WorkDirectory()) / "8X8FONT.SET").string() + " eller som " +
        TAVLEKALK_INSTALLED_FONT + "\r\n";
    const std::string& output = term.Output();
    ASSERT_GE(output.size(), lines.size());
    EXPECT_EQ(output.substr(output.size() - lines.size()), lines);
    EXPECT_TRUE(term.Restored());
}

}  // namespace
