// The program's keyboard, signals and terminal size through the pseudo-terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <string>
#include <vector>

#include "e2e/terminal_harness.h"

namespace {

// Starts the program and checks that it waits for keys.
void StartWaiting(e2e::Terminal& term) {
    ASSERT_TRUE(term.Start());
    ASSERT_FALSE(term.Status().ended) << "the program ended at once:\n" << term.ScreenDump();
}

void ExpectCleanEnd(e2e::Terminal& term) {
    const e2e::ExitStatus status = term.WaitForExit();
    ASSERT_TRUE(status.ended) << "the program did not end";
    EXPECT_TRUE(status.exited) << "killed by signal " << status.signal;
    EXPECT_EQ(status.code, 0);
    std::string why;
    EXPECT_TRUE(term.Restored(&why)) << why;
}

TEST(Interaction, CtrlKeysAndUnknownKeysChangeNothing) {
    e2e::Terminal term;
    StartWaiting(term);
    const std::string before = term.ScreenDump();
    // Shift-Tab among them: as a PC key code it is Å. (Ctrl-Z undoes: below.)
    for (const char* key : {"Ctrl-C", "Ctrl-S", "Ctrl-Q", "Tab", "Enter", "Backspace",
                            "F3", "F12", "Shift-F5", "Ctrl-F2", "Alt-F10", "Shift-Tab", "Ctrl-PgUp",
                            "Ctrl-Up", "Alt-Down", "Ins", "Esc"})
        term.Press(key);
    // Alt-W and Alt-E (æ and Æ as PC key codes) as xterm's modifyOtherKeys and kitty send them.
    term.SendBytes("\x1b[27;3;119~\x1b[27;4;69~\x1b[119;3u");
    term.SendBytes("\x1b[99~\x1b[?1;2c\xe2\x82\xac");
    ASSERT_TRUE(term.Settle());
    EXPECT_FALSE(term.Status().ended);
    EXPECT_EQ(term.ScreenDump(), before);
}

// Ctrl-Z undoes the entry (the terminal does not suspend the program for it) and puts the
// cursor back on the cell, Ctrl-Y does it again; each names the step on the status line.
TEST(Interaction, CtrlZUndoesAndCtrlYRedoesOnTheSheet) {
    e2e::Terminal term;
    StartWaiting(term);
    term.Type("12\r");
    ASSERT_TRUE(term.Settle());
    const std::string entered = term.RowText(3);
    const struct {
        const char* key;
        const char* note;
        bool cellFilled;
        int cursorRow;  // on screen
    } steps[] = {{"Ctrl-Z", "Fortrudt: indtast A1.", false, 3},
                 {"Ctrl-Z", "Intet at fortryde.", false, 3},
                 {"Ctrl-Y", "Gentaget: indtast A1.", true, 4},
                 {"Ctrl-Y", "Intet at gentage.", true, 4}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        term.Press(step.key);
        ASSERT_TRUE(term.Settle());
        EXPECT_FALSE(term.Status().ended);
        EXPECT_NE(term.RowText(23).find(step.note), std::string::npos) << term.RowText(23);
        EXPECT_EQ(term.RowText(3).find("12.00") != std::string::npos, step.cellFilled);
        EXPECT_EQ(term.RowText(23).rfind(step.cursorRow == 3 ? "A1 " : "A2 ", 0), 0u);
    }
    EXPECT_EQ(term.RowText(3), entered);
}

TEST(Interaction, GarbageInputNeitherCrashesNorHangs) {
    e2e::Terminal term;
    StartWaiting(term);
    std::mt19937 random(2026);
    const std::string broken[] = {
        "\x1b[",  "\x1b[1;",      "\x1b[999999999999;5~", "\x1bO", "\x1b[[",
        "\xc3",   "\xed\xa0\x80", "\xf8\x88\x80\x80\x80", "\xff",  "\x1b\x1b\x1b",
        "\x1b[?", "\x00"};
    for (int round = 0; round < 40 && !term.Status().ended; ++round) {
        std::string bytes;
        for (int i = 0; i < 24; ++i) {
            if (random() % 4 == 0)
                bytes += broken[random() % std::size(broken)];
            else
                bytes += static_cast<char>(random());
        }
        term.SendBytes(bytes);
        ASSERT_TRUE(term.Settle()) << "no answer after round " << round;
    }
    const e2e::ExitStatus status = term.Status();
    ASSERT_FALSE(status.ended && !status.exited) << "killed by signal " << status.signal;
    if (status.ended) {
        EXPECT_EQ(status.code, 0);
        return;
    }
    // Back to the sheet from wherever the garbage led, and out.
    term.Press("Esc", 5);
    term.Press("F1");
    term.Press("q");
    term.Press("n");
    ExpectCleanEnd(term);
}

TEST(Interaction, SignalsFromOutsideRestoreTheTerminal) {
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
        e2e::Terminal term;
        StartWaiting(term);
        term.SendSignal(signalNumber);
        const e2e::ExitStatus status = term.WaitForExit();
        ASSERT_TRUE(status.ended) << strsignal(signalNumber);
        // Ended by the signal itself (under a sanitizer a crash signal ends with its report).
        EXPECT_TRUE(status.signal == signalNumber || (status.exited && status.code != 0))
            << strsignal(signalNumber);
        std::string why;
        EXPECT_TRUE(term.Restored(&why)) << strsignal(signalNumber) << ": " << why;
    }
}

TEST(Interaction, AHangupGivesTheTerminalBackAndEndsTheProgram) {
    {
        // The hangup signal while the window is still there: the terminal as it was found,
        // and the program ended by the signal as a hangup ends it.
        e2e::Terminal term;
        StartWaiting(term);
        term.SignalHangup();
        const e2e::ExitStatus status = term.WaitForExit();
        ASSERT_TRUE(status.ended);
        EXPECT_FALSE(status.exited);
        EXPECT_EQ(status.signal, SIGHUP);
        std::string why;
        EXPECT_TRUE(term.Restored(&why)) << why;
    }
    for (bool ignoreHangup : {false, true}) {
        // The terminal itself goes away: ended by the hangup, or (under nohup) by the end of
        // its input.
        SCOPED_TRACE(ignoreHangup ? "SIGHUP ignored" : "SIGHUP");
        e2e::Terminal term;
        term.ignoreHangupSignal = ignoreHangup;
        StartWaiting(term);
        term.Hangup();
        const e2e::ExitStatus status = term.WaitForExit();
        ASSERT_TRUE(status.ended);
        if (ignoreHangup) {
            EXPECT_TRUE(status.exited && status.code == 0);
        } else {
            EXPECT_FALSE(status.exited);
            EXPECT_EQ(status.signal, SIGHUP);
        }
    }
}

// kill -TSTP gives the terminal back as at the end and stops the program; continued after the
// shell has set its own line modes, it takes the terminal again and draws its screen anew.
TEST(Interaction, ASuspendGivesTheTerminalBackAndAContinueTakesItAgain) {
    for (bool graph : {false, true}) {
        SCOPED_TRACE(graph ? "graph screen" : "sheet");
        e2e::Terminal term;
        term.jobControl = true;
        StartWaiting(term);
        term.Type("12\r");
        if (graph) {
            term.Press("F1");
            term.Type("t");
        }
        ASSERT_TRUE(term.Settle());
        const std::string before = term.ScreenDump();

        term.SendSignal(SIGTSTP);
        ASSERT_TRUE(term.WaitForStop());
        std::string why;
        EXPECT_TRUE(term.Restored(&why)) << why;
        term.ShellTakesTerminal();
        term.SendSignal(SIGCONT);
        ASSERT_TRUE(term.Settle());
        EXPECT_TRUE(term.AlternateScreen());
        EXPECT_EQ(term.ScreenDump(), before);

        // Raw input again: Ctrl-C is a key, and an arrow moves the cursor, unechoed.
        if (graph) {
            term.Type("q");
            ASSERT_TRUE(term.Settle());
        }
        term.Press("Ctrl-C");
        term.Press("Down");
        ASSERT_TRUE(term.Settle());
        EXPECT_FALSE(term.Status().ended);
        EXPECT_EQ(term.Text(1, 23, 3), graph ? "A2 " : "A3 ");  // the graph screen left at A1
        term.Press("F1");
        term.Type("q");
        term.Type("n");
        ExpectCleanEnd(term);
    }
}

TEST(Interaction, AResizeRedrawsTheSheetTopLeftOrShowsANoticeWhenTooSmall) {
    e2e::Terminal term;
    StartWaiting(term);
    const std::string before = term.ScreenDump();
    term.Resize(20, 60);
    ASSERT_TRUE(term.Settle());
    EXPECT_NE(term.RowText(1).find("for lille"), std::string::npos) << term.RowText(1);
    EXPECT_FALSE(term.CursorVisible());
    term.Resize(25, 80);
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.ScreenDump(), before);
    // A larger terminal shows the sheet at its top left and nothing beside it.
    std::vector<std::string> rows;
    for (int y = 1; y <= 25; ++y) rows.push_back(term.RowText(y));
    term.Resize(30, 100);
    ASSERT_TRUE(term.Settle());
    for (int y = 1; y <= 30; ++y) {
        EXPECT_EQ(term.Text(1, y, 80), y <= 25 ? rows[y - 1] : std::string(80, ' ')) << y;
        EXPECT_EQ(term.Text(81, y, 20), std::string(20, ' ')) << y;
    }
    term.Press("F1");
    term.Press("q");
    ExpectCleanEnd(term);
}

}  // namespace

namespace {

// The cell editor's line, the status line's start and the contents of A1 after the keys.
struct EditorView {
    std::string input, status, a1;
};
EditorView View(const e2e::Terminal& term) {
    return {term.Text(1, 25, 6), term.Text(1, 23, 7), term.Text(4, 3, 10)};
}

TEST(Interaction, EscFollowedAtOnceByAKeyIsEscAndThenThatKey) {
    e2e::Terminal term;
    StartWaiting(term);
    term.Type("12");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(View(term).input, "12    ");
    term.SendBytes(
        "\x1b"
        "5");  // in one write, as a fast typist's Esc and 5 arrive
    ASSERT_TRUE(term.Settle());
    // The entry in A1 is cancelled, the cursor went down, and 5 starts the next entry.
    EXPECT_EQ(View(term).input, "5     ");
    EXPECT_EQ(View(term).status, "A2 Tom ");
    EXPECT_EQ(View(term).a1, std::string(10, ' '));
    term.Type("\r");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(4, 4, 10), "      5.00");
    // An Alt-key sent as Esc and the key is the two keys: never a Danish letter.
    term.Type("ab");
    term.Press("Alt-w");
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 25, 4), "w   ");
    EXPECT_EQ(term.Text(1, 23, 7), "A4 Tom ");
}

TEST(Interaction, KeysBehindTheTooSmallNoticeAreDropped) {
    e2e::Terminal term;
    StartWaiting(term);
    const std::string before = term.ScreenDump();
    term.Resize(23, 80);
    ASSERT_TRUE(term.Settle());
    ASSERT_NE(term.RowText(1).find("for lille"), std::string::npos) << term.RowText(1);
    term.Press("F1");
    term.Type("q");
    ASSERT_TRUE(term.Settle());
    term.Type("7");
    term.Press("Del");
    ASSERT_TRUE(term.Settle());
    EXPECT_FALSE(term.Status().ended);
    EXPECT_NE(term.RowText(1).find("for lille"), std::string::npos) << term.RowText(1);
    term.Resize(25, 80);
    ASSERT_TRUE(term.Settle());
    EXPECT_FALSE(term.Status().ended);
    EXPECT_EQ(term.ScreenDump(), before);  // no menu, no editor
    term.Press("F1");
    term.Press("q");
    ExpectCleanEnd(term);
}

}  // namespace

namespace {

TEST(Interaction, ATerminalMadeALineShorterOrLongerMovesTheBottomLinesWithIt) {
    e2e::Terminal term;
    StartWaiting(term);
    term.Press("PgDn");
    term.Press("Down", 19);  // the cell cursor on the last row shown: A40
    term.Press("F1");        // the command menu waits on the prompt line
    ASSERT_TRUE(term.Settle());
    const std::string menu = term.RowText(24);
    ASSERT_NE(menu.find("Ark"), std::string::npos) << menu;
    term.Resize(24, 80);
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.RowText(23), menu);
    EXPECT_EQ(term.Text(1, 22, 8), "A40 Tom ");
    EXPECT_EQ(term.Text(1, 3, 3), "22 ");  // one row less, the cell cursor still in view
    EXPECT_EQ(term.Text(1, 21, 3), "40 ");
    EXPECT_EQ(term.Attribute(4, 21), 31);
    term.Press("Esc");  // the menu goes on where it moved to
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.RowText(23).find("Ark"), std::string::npos);
    term.Resize(25, 80);
    ASSERT_TRUE(term.Settle());
    EXPECT_EQ(term.Text(1, 23, 8), "A40 Tom ");
    EXPECT_EQ(term.Text(1, 22, 3), "41 ");
    term.Press("F1");
    term.Press("q");
    ExpectCleanEnd(term);
}

}  // namespace
