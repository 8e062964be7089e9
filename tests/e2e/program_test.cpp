// The program in a pseudo-terminal: start, end, and the terminal given back.
#include <gtest/gtest.h>

#include "e2e/terminal_harness.h"

namespace {

TEST(Program, EndsAndGivesTheTerminalBack) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    ASSERT_TRUE(term.Settle());
    EXPECT_TRUE(term.AlternateScreen());
    EXPECT_FALSE(term.CursorVisible());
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
    for (const char* option : {"--help", "--version"}) {
        e2e::Terminal term;
        ASSERT_TRUE(term.Start({option}));
        const e2e::ExitStatus status = term.WaitForExit();
        EXPECT_TRUE(status.exited && status.code == 0) << option;
        EXPECT_NE(term.RowText(1).find("tavlekalk"), std::string::npos) << term.RowText(1);
        EXPECT_FALSE(term.AlternateScreen());
    }
}

TEST(Program, AnUnknownTerminalTypeIsReportedAndTheProgramEnds) {
    e2e::Terminal term;
    term.environment = {{"TERM", "no-such-terminal"}};
    ASSERT_TRUE(term.Start());
    const e2e::ExitStatus status = term.WaitForExit();
    EXPECT_TRUE(status.exited && status.code == 1);
    EXPECT_NE(term.RowText(1).find("no-such-terminal"), std::string::npos) << term.RowText(1);
    EXPECT_FALSE(term.AlternateScreen());
}

TEST(Program, ATerminalThatCannotPlaceTheCursorIsRefusedBeforeAnythingIsShown) {
    e2e::Terminal term;
    term.environment = {{"TERM", "dumb"}};
    ASSERT_TRUE(term.Start());
    const e2e::ExitStatus status = term.WaitForExit();
    EXPECT_TRUE(status.exited && status.code == 1);
    EXPECT_EQ(
        term.RowText(1).find("tavlekalk: terminaltypen \"dumb\" kan ikke flytte mark\u00f8ren"), 0u)
        << term.RowText(1);
    EXPECT_EQ(term.RowText(2), std::string(80, ' '));
    EXPECT_EQ(term.Output().find('\x1b'), std::string::npos) << "the screen was touched";
}

TEST(Program, TheCursorStyleGoesBackToTheTerminalsDefault) {
    e2e::Terminal term;
    ASSERT_TRUE(term.Start());
    term.Type("1");  // the editor shows the cursor in a shape of its own
    ASSERT_TRUE(term.Settle());
    ASSERT_TRUE(term.CursorVisible());
    term.Press("Esc");
    term.Press("F1");
    term.Type("q");
    ASSERT_TRUE(term.WaitForExit().ended);
    std::string style = "none";
    for (const e2e::ControlSequence& c : term.ControlSequences())
        if (c.final == 'q' && c.intermediates == " ") style = c.params;
    EXPECT_EQ(style, "0");
}

}  // namespace
