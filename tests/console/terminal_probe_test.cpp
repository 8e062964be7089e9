// The terminal's answers taken out of its input: recorded answers of real terminal kinds,
// answers split anywhere, keys around them, and garbage.
#include "console/terminal_probe.h"

#include <gtest/gtest.h>

#include <string>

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
    bool deviceAttributes, sixel, kitty;
    int cellWidth, cellHeight, areaWidth, areaHeight;
};

TEST(TerminalProbe, RecordedAnswers) {
    const Recorded cases[] = {
        // xterm -ti vt340: no kitty answer, both pixel reports, attribute 4.
        {"xterm vt340", "\033[6;13;6t\033[4;325;480t\033[?63;1;2;4;6;9;15;16;22;28c", true, true,
         false, 6, 13, 480, 325},
        // kitty: the graphics answer first, device attributes without 4.
        {"kitty", "\033_Gi=31;OK\033\\\033[6;20;10t\033[4;500;800t\033[?62;c", true, false, true,
         10, 20, 800, 500},
        // A terminal that only knows device attributes (libvterm, tmux without sixel).
        {"attributes only", "\033[?1;2c", true, false, false, 0, 0, 0, 0},
        {"no answer", "", false, false, false, 0, 0, 0, 0},
        // Garbled: a refused kitty query, a non-numeric report, an attribute list with junk,
        // sizes of zero.
        {"garbled", "\033_Gi=31;ENOTSUPPORTED:no\033\\\033[6;;10t\033[4;0;0t\033[?;;c", true, false,
         false, 0, 0, 0, 0},
        {"another image's answer", "\033_Gi=7;OK\033\\\033[?62;4c", true, true, false, 0, 0, 0, 0},
        {"absurd cell size", "\033[6;99999;99999t\033[?62c", true, false, false, 0, 0, 0, 0},
    };
    for (const Recorded& c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1000}}) {
            AnswerFilter filter;
            const std::string keys = Feed(filter, c.bytes, piece);
            EXPECT_EQ(keys, "") << c.name << " in pieces of " << piece;
            const ProbeAnswers& a = filter.answers;
            EXPECT_EQ(a.deviceAttributes, c.deviceAttributes) << c.name;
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
    EXPECT_FALSE(filter.answers.deviceAttributes);
    // A sequence broken off by another ESC: the second one is read afresh.
    AnswerFilter other;
    keys.clear();
    terminal_graphics::FilterAnswers(other, "\033_Gi=31\033[?1;2c", keys);
    EXPECT_EQ(keys, "");
    EXPECT_TRUE(other.answers.deviceAttributes);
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

}  // namespace
