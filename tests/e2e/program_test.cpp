// The program in a pseudo-terminal: start, end, and the terminal given back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/terminal_harness.h"

namespace {

// The alternate screen and the hidden cursor are checked while the program runs, so that the
// opposite values after the exit show a real give-back and not a terminal that was never taken.
TEST(Program, EndsAndGivesTheTerminalBack) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    ASSERT_TRUE(term.Settle());
    EXPECT_TRUE(term.AlternateScreen());
    EXPECT_FALSE(term.CursorVisible());
    // Nothing was entered in the sheet, so q alone ends the program; tests that fill cells send an
    // n after it.
    term.Press("F1");  // the command menu's Quit
    term.Type("q");
    const e2e::ExitStatus status = term.WaitForExit();
    ASSERT_TRUE(status.ended);
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
    std::string why;
    EXPECT_TRUE(term.Restored(&why)) << why;
    EXPECT_FALSE(term.AlternateScreen());
    EXPECT_TRUE(term.CursorVisible());
}

TEST(Program, HelpAndVersionPrintAndEnd) {
    const struct {
        const char* option;
        const char* firstLine;
    } cases[] = {{"--help", "Brug: tavlekalk [tilvalg] [--] [regneark]"},
                 {"-h", "Brug: tavlekalk [tilvalg] [--] [regneark]"},
                 {"--version", "tavlekalk 0.1.0"},
                 {"-V", "tavlekalk 0.1.0"}};
    // Each option gets a terminal of its own, since the row checks need the output to start at row
    // 1.
    for (const auto& c : cases) {
        e2e::Terminal term;
        ASSERT_TRUE(term.Start({c.option}));
        const e2e::ExitStatus status = term.WaitForExit();
        EXPECT_TRUE(status.exited && status.code == 0) << c.option;
        // Position 0 means that the row begins with the text; the row comes padded with blanks to
        // its full width, so comparing for equality would fail.
        EXPECT_EQ(term.RowText(1).find(c.firstLine), 0u) << term.RowText(1);
        EXPECT_FALSE(term.AlternateScreen());
    }
    // The help names every option and how a name beginning with '-' is given.
    e2e::Terminal term;
    ASSERT_TRUE(term.Start({"--help"}));
    ASSERT_TRUE(term.WaitForExit().exited);
    std::string shown;
    // The line break between rows keeps a text from being found across the end of one row and the
    // start of the next. The help has to fit on the 25 rows, or its first lines scroll out of
    // reach.
    for (int row = 1; row <= 25; ++row) shown += term.RowText(row) + "\n";
    for (const char* text : {"-h, --help", "-V, --version", "--kit-demo", "--kit-menu-demo",
                             "tavlekalk -- -budget", "Ctrl-Z", "Ctrl-Y"})
        EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
}

// An unknown option or a second name: one line and the usage on standard error, exit status 2,
// and the terminal as it was: nothing sent to it but those lines.
TEST(Program, ACommandLineNotUnderstoodIsToldWithTheUsage) {
    const struct {
        std::vector<std::string> words;
        const char* message;
    } cases[] = {{{"--hjaelp"}, "tavlekalk: ukendt tilvalg: --hjaelp"},
                 {{"-x", "ark"}, "tavlekalk: ukendt tilvalg: -x"},
                 {{"ark", "andet"}, "tavlekalk: for mange navne: andet"}};
    for (const auto& c : cases) {
        e2e::Terminal term;
        ASSERT_TRUE(term.Start(c.words));
        const e2e::ExitStatus status = term.WaitForExit();
        // Status 2 is for the command line; a terminal type that cannot be used ends with 1.
        EXPECT_TRUE(status.exited && status.code == 2) << c.message;
        EXPECT_EQ(term.RowText(1).find(c.message), 0u) << term.RowText(1);
        EXPECT_EQ(term.RowText(2).find("Brug: tavlekalk [tilvalg] [--] [regneark]"), 0u);
        // The raw output is searched because modes taken and given back again would leave the same
        // screen.
        EXPECT_EQ(term.Output().find('\x1b'), std::string::npos) << "the terminal was touched";
        std::string why;
        EXPECT_TRUE(term.Restored(&why)) << why;
    }
}

TEST(Program, AnUnknownTerminalTypeIsReportedAndTheProgramEnds) {
    e2e::Terminal term;
    // Set before the start, as the program gets its environment then.
    term.environment = {{"TERM", "no-such-terminal"}};
    ASSERT_TRUE(term.Start());
    const e2e::ExitStatus status = term.WaitForExit();
    EXPECT_TRUE(status.exited && status.code == 1);
    EXPECT_NE(term.RowText(1).find("no-such-terminal"), std::string::npos) << term.RowText(1);
    EXPECT_FALSE(term.AlternateScreen());
}

// Unlike the name in the test before, "dumb" is a type terminfo knows, but one without cursor
// addressing, so the refusal has its own message.
TEST(Program, ATerminalThatCannotPlaceTheCursorIsRefusedBeforeAnythingIsShown) {
    e2e::Terminal term;
    term.environment = {{"TERM", "dumb"}};
    ASSERT_TRUE(term.Start());
    const e2e::ExitStatus status = term.WaitForExit();
    EXPECT_TRUE(status.exited && status.code == 1);
    EXPECT_EQ(
        term.RowText(1).find("tavlekalk: terminaltypen \"dumb\" kan ikke flytte mark\u00f8ren"), 0u)
        << term.RowText(1);
    // The message is a single line: the row below it is still blank over all 80 columns.
    EXPECT_EQ(term.RowText(2), std::string(80, ' '));
    EXPECT_EQ(term.Output().find('\x1b'), std::string::npos) << "the screen was touched";
}

TEST(Program, TheCursorStyleGoesBackToTheTerminalsDefault) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    term.Type("1");  // the editor shows the cursor in a shape of its own
    ASSERT_TRUE(term.Settle());
    ASSERT_TRUE(term.CursorVisible());
    // Esc drops the entry, so the sheet is unchanged and q needs no n after it.
    term.Press("Esc");
    term.Press("F1");
    term.Type("q");
    ASSERT_TRUE(term.WaitForExit().ended);
    // Stays "none", and fails the test, if no cursor style was ever sent.
    std::string style = "none";
    // A cursor style is CSI, a number, a blank and q. The last one sent wins, and 0 is the
    // terminal's default: styles 5 and then 0 would leave "0".
    for (const e2e::ControlSequence& c : term.ControlSequences())
        if (c.final == 'q' && c.intermediates == " ") style = c.params;
    EXPECT_EQ(style, "0");
}

}  // namespace
