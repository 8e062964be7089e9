// The terminal's answers taken out of its input: recorded answers of real terminal kinds,
// answers split anywhere, keys around them, and garbage.
#include "console/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>

namespace console {

namespace {

using terminal_graphics::AnswerFilter;
using terminal_graphics::ProbeAnswers;

// Feeds the bytes in pieces of the given size; the key bytes that came through.
std::string Feed(AnswerFilter& filter, std::string_view bytes, std::size_t piece) {
    std::string keys;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        terminal_graphics::FilterAnswers(filter, bytes.substr(at, piece), keys);
    return keys;
}

struct Recorded {
    const char* name;
    std::string_view bytes;
    int deviceAttributes, terminalClass;
    bool sixel, kitty;
    int cellWidth, cellHeight, areaWidth, areaHeight;
};

TEST(TerminalProbe, RecordedAnswers) {
    const Recorded cases[] = {
        // xterm -ti vt340: no kitty answer, both pixel reports, attribute 4.
        {"xterm vt340", "\033[6;13;6t\033[4;325;480t\033[?63;1;2;4;6;9;15;16;22;28c", 1, 63, true,
         false, 6, 13, 480, 325},
        // kitty, both rounds: the graphics answer first, device attributes without 4.
        {"kitty", "\033[?62;c\033_Gi=31;OK\033\\\033[6;20;10t\033[4;500;800t\033[?62;c", 2, 62,
         false, true, 10, 20, 800, 500},
        // A terminal that only knows device attributes (libvterm, tmux without sixel).
        {"attributes only", "\033[?1;2c", 1, 1, false, false, 0, 0, 0, 0},
        {"no answer", "", 0, 0, false, false, 0, 0, 0, 0},
        // Garbled: a refused kitty query, a non-numeric report, an attribute list with junk,
        // sizes of zero.
        {"garbled", "\033_Gi=31;ENOTSUPPORTED:no\033\\\033[6;;10t\033[4;0;0t\033[?;;c", 1, 0,
         false, false, 0, 0, 0, 0},
        {"another image's answer", "\033_Gi=7;OK\033\\\033[?62;4c", 1, 62, true, false, 0, 0, 0, 0},
        {"absurd cell size", "\033[6;99999;99999t\033[?62c", 1, 62, false, false, 0, 0, 0, 0},
        // Only the first answer tells what the terminal is.
        {"a second answer", "\033[?1;2c\033[?65;4c", 2, 1, false, false, 0, 0, 0, 0},
    };
    for (const Recorded& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            AnswerFilter filter;
            const std::string keys = Feed(filter, c.bytes, piece);
            EXPECT_EQ(keys, "") << c.name << " in pieces of " << piece;
            const ProbeAnswers& a = filter.answers;
            EXPECT_EQ(a.deviceAttributes, c.deviceAttributes) << c.name;
            EXPECT_EQ(a.terminalClass, c.terminalClass) << c.name;
            EXPECT_EQ(a.sixel, c.sixel) << c.name;
            EXPECT_EQ(a.kitty, c.kitty) << c.name;
            EXPECT_EQ(a.cellWidth, c.cellWidth) << c.name;
            EXPECT_EQ(a.cellHeight, c.cellHeight) << c.name;
            EXPECT_EQ(a.areaWidth, c.areaWidth) << c.name;
            EXPECT_EQ(a.areaHeight, c.areaHeight) << c.name;
            EXPECT_TRUE(filter.pending.empty()) << c.name;
        }
    }
}

TEST(TerminalProbe, KeysAroundTheAnswersGoOnInOrder) {
    // Typed ahead: a letter, Up, F5 and a Danish letter, mixed with the answers.
    const std::string bytes = "a\033[6;13;6t\033[Ab\033_Gi=31;OK\033\\\033[15~\xc3\xa6\033[?62;4c!";
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{100}}) {
        AnswerFilter filter;
        EXPECT_EQ(Feed(filter, bytes, piece), "a\033[Ab\033[15~\xc3\xa6!") << piece;
        EXPECT_TRUE(filter.answers.kitty);
        EXPECT_TRUE(filter.answers.sixel);
        EXPECT_EQ(filter.answers.cellWidth, 6);
    }
}

TEST(TerminalProbe, HeldBytesWaitForMoreThenGoOnAsKeys) {
    AnswerFilter filter;
    std::string keys;
    EXPECT_TRUE(terminal_graphics::FilterAnswers(filter, "x\033", keys));  // a lone Esc?
    EXPECT_EQ(keys, "x");
    terminal_graphics::FlushAnswers(filter, keys);
    EXPECT_EQ(keys, "x\033");
    keys.clear();
    EXPECT_TRUE(terminal_graphics::FilterAnswers(filter, "\033[1;5", keys));  // Ctrl-Up cut off
    terminal_graphics::FlushAnswers(filter, keys);
    EXPECT_EQ(keys, "\033[1;5");
    // A kitty answer cut off is dropped, never typed.
    keys.clear();
    EXPECT_TRUE(terminal_graphics::FilterAnswers(filter, "\033_Gi=31;O", keys));
    terminal_graphics::FlushAnswers(filter, keys);
    EXPECT_EQ(keys, "");
    EXPECT_FALSE(terminal_graphics::FilterAnswers(filter, "q", keys));
    EXPECT_EQ(keys, "q");
}

TEST(TerminalProbe, GarbageNeverGrowsTheHeldBytes) {
    AnswerFilter filter;
    std::string keys;
    // An endless application string is dropped up to its end; what follows is read again.
    terminal_graphics::FilterAnswers(filter, "\033_G", keys);
    for (int i = 0; i < 1000; ++i) terminal_graphics::FilterAnswers(filter, "zzzzzzzzzz", keys);
    EXPECT_LT(filter.pending.size(), 1100u);
    terminal_graphics::FilterAnswers(filter, "\033\\k", keys);
    EXPECT_EQ(keys, "k");
    // An endless control sequence goes on to the key decoder, which drops it.
    keys.clear();
    terminal_graphics::FilterAnswers(filter, "\033[", keys);
    for (int i = 0; i < 100; ++i) terminal_graphics::FilterAnswers(filter, "1;1;1;1;1;", keys);
    EXPECT_LT(filter.pending.size(), 100u);
    EXPECT_EQ(filter.answers.deviceAttributes, 0);
    // A sequence broken off by another ESC: the second one is read afresh.
    AnswerFilter other;
    keys.clear();
    terminal_graphics::FilterAnswers(other, "\033_Gi=31\033[?1;2c", keys);
    EXPECT_EQ(keys, "");
    EXPECT_EQ(other.answers.deviceAttributes, 1);
    EXPECT_FALSE(other.answers.kitty);
}

}  // namespace

namespace {

TEST(TerminalProbe, TheLargestSixelImage) {
    AnswerFilter filter;
    EXPECT_EQ(Feed(filter, "\033[?2;0;2560;1600S\033[?1;0;256S\033[?62;4c", 2), "");
    EXPECT_EQ(filter.answers.sixelMaxWidth, 2560);
    EXPECT_EQ(filter.answers.sixelMaxHeight, 1600);
    AnswerFilter refused;  // an error status gives no size
    EXPECT_EQ(Feed(refused, "\033[?2;3;0S\033[?62;4c", 100), "");
    EXPECT_EQ(refused.answers.sixelMaxWidth, 0);
}

// Whether mouse reports can come in pixels: the mode report of mode 1016, set or reset; not
// known (0) or permanently reset (4) is no; another mode's report tells nothing.
TEST(TerminalProbe, MouseReportsInPixels) {
    const struct {
        std::string_view answer;
        bool mousePixels;
    } cases[] = {
        {"\033[?1016;2$y", true},  {"\033[?1016;1$y", true},  {"\033[?1016;0$y", false},
        {"\033[?1016;4$y", false}, {"\033[?2004;2$y", false}, {"\033[?1016;2y", false},
        {"\033[?1016$y", false},
    };
    for (const auto& c : cases) {
        AnswerFilter filter;
        EXPECT_EQ(Feed(filter, std::string(c.answer) + "\033[?62;c", 2), "") << c.answer;
        EXPECT_EQ(filter.answers.mousePixels, c.mousePixels) << c.answer;
        EXPECT_EQ(filter.answers.terminalClass, 62) << c.answer;
    }
}

}  // namespace

namespace {

// The second round goes only where the first answer shows a terminal that passes over what it
// does not know (class 62 and up) or one with sixel, never inside tmux or screen; the largest
// sixel image only where it has sixel. The first answers are those of the real terminals.
TEST(TerminalProbe, TheSecondRoundOnlyWhereTheTerminalTakesIt) {
    constexpr std::string_view kKitty = "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\";
    constexpr std::string_view kPixels = "\033[16t\033[14t";
    constexpr std::string_view kSixelSize = "\033[?2;1S";
    constexpr std::string_view kMousePixels = "\033[?1016$p";
    const std::string full = std::string(kMousePixels) + std::string(kKitty) + std::string(kPixels);
    struct Case {
        const char* name;
        std::string_view firstAnswer;
        bool inMultiplexer;
        std::string questions;
    } cases[] = {
        {"xterm vt340", "\033[?63;1;2;4;6;9;15;16;22;28c", false,
         full + std::string(kSixelSize) + "\033[c"},
        {"mlterm", "\033[?63;1;2;3;4;6;7;15;18;22;29c", false,
         full + std::string(kSixelSize) + "\033[c"},
        {"kitty", "\033[?62;c", false, full + "\033[c"},
        {"vte", "\033[?65;1;9c", false, full + "\033[c"},
        {"urxvt", "\033[?1;2c", false, ""},   // shows the kitty query as text
        {"st", "\033[?6c", false, ""},        // logs the pixel questions
        {"linux console", "\033[?6c", false, ""},
        {"tmux", "\033[?1;2c", true, ""},
        {"class 65 inside screen", "\033[?65;4c", true, ""},
        {"sixel below class 62", "\033[?61;4;6c", false, full + std::string(kSixelSize) + "\033[c"},
        {"garbled", "\033[?;;c", false, ""},
    };
    for (const Case& c : cases) {
        AnswerFilter filter;
        EXPECT_EQ(Feed(filter, c.firstAnswer, 100), "") << c.name;
        EXPECT_EQ(terminal_graphics::SecondQuestions(filter.answers, c.inMultiplexer), c.questions)
            << c.name;
    }
}

TEST(TerminalProbe, OnlyTheStartOfAnAnswerMayWaitLonger) {
    const struct {
        std::string_view held;
        bool answerStart;
    } cases[] = {
        {"\033[?6", true}, {"\033_Gi=3", true}, {"\033[", false},     {"\033", false},
        {"\033[1;5", false}, {"\033[6;2", false},
    };
    for (const auto& c : cases) {
        AnswerFilter filter;
        std::string keys;
        EXPECT_TRUE(terminal_graphics::FilterAnswers(filter, c.held, keys)) << c.held;
        EXPECT_EQ(terminal_graphics::HoldsAnswerStart(filter), c.answerStart) << c.held;
    }
}

}  // namespace

}  // namespace console
