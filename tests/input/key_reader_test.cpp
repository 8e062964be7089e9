// Key reader, line editor, yes/no question and menu-letter choice on the in-memory console.
#include "input/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp865.h"
#include "scripted_keys.h"

namespace input {

using console::operator""_cp;

namespace memory_console = console::memory_console;

using screen::InputLineRow;
using screen::PromptLineRow;
using screen::screenHelpers;

// Ext() is only the tests' own notation: QueueKeys turns 1000 and above into an extended scan
// code. So the kUp queued here is 1072, while the value expected back is the reader's own code,
// core::keys::kUp. The plain 'x' between the skipped codes and F1 shows that skipping a key loses
// nothing after it.
TEST(ReadKeyCode, FoldsExtendedKeysAndSkipsScanCodesOf128AndMore) {
    StartInputTest();
    memory_console::QueueText("a");
    QueueKeys({kUp, Ext(132), Ext(255), 'x', Ext(59)});
    EXPECT_EQ(ReadKeyCode(), 'a');
    EXPECT_EQ(ReadKeyCode(), core::keys::kUp);
    EXPECT_EQ(ReadKeyCode(), 'x');  // Ctrl-PgUp (132) and 255 are skipped
    EXPECT_EQ(ReadKeyCode(), core::keys::kF1);
}

// One run of the editor: the text it starts with, the keys typed, and the text and result it must
// leave.
struct EditCase {
    const char* name;
    std::string initial;
    // Empty means no list to check against, so letters pass; a filled list refuses any character
    // not in it.
    std::string allowed;
    // Holds for overwriting too: at full length the editor refuses 'X' over 'a' in "abcd",
    // although the text would not grow.
    int maxLength;
    std::vector<int> keys;
    std::string expected;
    bool ended;  // true: Enter/Up/Down; false: Esc
};

TEST(EditLine, KeysOfTheEditor) {
    // Two cases traced. Digits only: 'a' and 'B' are not in the list, and '5' comes when "1234"
    // already fills the four places. Room after a removal: the first Del stands at the end and
    // does nothing, Home and Del leave "bcd", and 'X' then fits in front.
    const EditCase cases[] = {
        {"home then del on one char", "x", "", 79, {kHome, kDel, '\r'}, "", true},
        {"typing appends at the end", "ab", "", 79, {'c', 'd', '\r'}, "abcd", true},
        {"digits only, at most four",
         "",
         "1234567890",
         4,
         {'1', 'a', '2', '3', 'B', '4', '5', '\r'},
         "1234",
         true},
        {"esc empties and cancels", "abc", "", 79, {'d', 27}, "", false},
        {"up ends with the text unchanged", "abc", "", 79, {kUp}, "abc", true},
        {"down ends like enter", "abc", "", 79, {kDown}, "abc", true},
        {"insert in the middle", "ac", "", 79, {kLeft, 'b', '\r'}, "abc", true},
        {"overwrite in the middle", "abc", "", 79, {kHome, kIns, 'X', '\r'}, "Xbc", true},
        {"overwrite at the end appends", "ab", "", 79, {kIns, 'c', '\r'}, "abc", true},
        {"overwrite refused at max length", "abcd", "", 4, {kHome, kIns, 'X', '\r'}, "abcd", true},
        {"insert refused at max length", "abcd", "", 4, {kHome, 'X', '\r'}, "abcd", true},
        {"room after a removal", "abcd", "", 4, {kDel, kHome, kDel, 'X', '\r'}, "Xbcd", true},
        {"backspace removes before the cursor", "abc", "", 79, {kLeft, 8, '\r'}, "ac", true},
        {"backspace at the start does nothing",
         "abc",
         "",
         79,
         {kHome, 8, kLeft, 'X', '\r'},
         "Xabc",
         true},
        {"right stops past the end",
         "ab",
         "",
         79,
         {kHome, kRight, kRight, kRight, 'X', '\r'},
         "abX",
         true},
        {"end after home", "ab", "", 79, {kHome, kEnd, 'X', '\r'}, "abX", true},
        {"del at the end does nothing", "ab", "", 79, {kDel, '\r'}, "ab", true},
        {"danish letter typed, other high codes and F1 ignored",
         "",
         "",
         79,
         {0x91, 0x80, kF1, 0x7F, 1, '\r'},
         "\x91\x7F",
         true},
        {"longer text is cut to the line",
         std::string(90, 'q'),
         "",
         79,
         {'r', '\r'},
         std::string(79, 'q'),
         true},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartInputTest();
        // QueueKeys takes an initializer list, so a vector has to be handed over key by key.
        for (const int k : c.keys) QueueKeys({k});
        std::string text = c.initial;
        EXPECT_EQ(EditLine(text, c.allowed, c.maxLength), c.ended);
        EXPECT_EQ(text, c.expected);
        // A key left over would mean that the editor ended before its closing key.
        EXPECT_EQ(memory_console::PendingKeys(), 0u);
    }
}

TEST(EditLine, ShowsTheTextOnTheInputLineWithTheCursorShapeOfTheMode) {
    StartInputTest();
    // Something left over on the input line is wiped by the blanks after the text.
    screen::WriteAt(std::string(79, '#'), 1, InputLineRow());
    std::string seen;
    int cursorX = 0;
    std::uint16_t insertShape = 0, overwriteShape = 0;
    std::uint8_t colour = 0;
    // Runs inside EditLine, once the queue is empty and the editor wants a key. The results go
    // into locals captured by reference, and the keys queued at the end let the editor go on to
    // the next step.
    WhenIdle([&] {
        seen = memory_console::RowText(InputLineRow());
        cursorX = console::WhereX();
        insertShape = console::CursorShape();
        colour = memory_console::ColorAt(1, InputLineRow());
        QueueKeys({kLeft, kIns});
    });
    WhenIdle([&] {
        // The cursor stood at 4, just after "abc"; Left takes it to 3 and Ins leaves it there.
        EXPECT_EQ(console::WhereX(), 3);
        overwriteShape = console::CursorShape();
        QueueKeys({'\r'});
    });
    std::string text = "abc";
    EXPECT_TRUE(EditLine(text, "", 79));
    EXPECT_EQ(seen.substr(0, 79), "abc" + std::string(76, ' '));
    EXPECT_EQ(cursorX, 4);
    EXPECT_EQ(colour, 15);
    // The first step ran before Ins was pressed, so this also fixes insert mode as the one the
    // editor starts in.
    EXPECT_EQ(insertShape, screenHelpers.insertCursor);
    EXPECT_EQ(overwriteShape, screenHelpers.normalCursor);
    // Afterwards the line is blank and the cursor hidden.
    EXPECT_EQ(InputLine(), "");
    EXPECT_EQ(console::CursorShape(), screenHelpers.hiddenCursor);
}

TEST(AskYesNo, JAndYMeanYesNMeansNoOtherKeysAreIgnored) {
    const struct {
        const char* keys;
        bool answered;
        char answer;
    } cases[] = {
        {"j", true, 'Y'}, {"J", true, 'Y'}, {"y", true, 'Y'},      {"Y", true, 'Y'},
        {"n", true, 'N'}, {"N", true, 'N'}, {"x1 \rq", false, 27},  // ignored, then Esc
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        StartInputTest();
        memory_console::QueueText(c.keys);
        // Without an answer among the keys the question would still be waiting, so Esc has to end
        // it.
        if (!c.answered) QueueKeys({27});
        // Starts at 0 so that the 27 expected after Esc must have been stored by AskYesNo.
        char answer = 0;
        EXPECT_EQ(AskYesNo(answer, "Gem arket?"), c.answered);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(memory_console::PendingKeys(), 0u);
    }
}

TEST(AskYesNo, AsksOnThePromptLineWithAVisibleCursor) {
    StartInputTest();
    std::uint16_t shape = 0;
    WhenIdle([&] {
        EXPECT_EQ(memory_console::RowText(PromptLineRow()).substr(0, 12), "Slet arket? ");
        // "Slet arket?" takes columns 1 to 11 and a blank follows, which puts the cursor at 13.
        EXPECT_EQ(console::WhereX(), 13);
        shape = console::CursorShape();
        QueueKeys({'n'});
    });
    char answer = 0;
    EXPECT_TRUE(AskYesNo(answer, "Slet arket?"));
    EXPECT_EQ(shape, screenHelpers.normalCursor);
    EXPECT_EQ(console::CursorShape(), screenHelpers.hiddenCursor);
}

// The position counts from 1 in the letter string, not in the menu text: 'k' is the fifth letter
// of "AFSHKREDBTQ" and gives 5. Small letters match the capitals, and keys outside the string are
// passed over.
TEST(ChooseMenuLetter, ReturnsThePositionOfTheLetterOrZeroOnEsc) {
    const struct {
        std::vector<int> keys;
        int choice;
    } cases[] = {
        {{'q'}, 11}, {{'Q'}, 11}, {{'a'}, 1}, {{'x', '1', kF1, 'k'}, 5}, {{'z', 27}, 0},
    };
    for (const auto& c : cases) {
        StartInputTest();
        for (const int k : c.keys) QueueKeys({k});
        EXPECT_EQ(ChooseMenuLetter("Ark, Format, Slet, Hop, Kolonne, Række, Edit, Diverse, "
                                   "Beregn, Tegn, Quit"_cp,
                                   "AFSHKREDBTQ"),
                  c.choice);
        EXPECT_EQ(memory_console::PendingKeys(), 0u);
    }
}

TEST(ChooseMenuLetter, ShowsTheCapitalsInTheirOwnColour) {
    StartInputTest();
    screen::WriteAt(std::string(79, '#'), 1, PromptLineRow());
    // Esc is queued beforehand only to end the call; its result is not needed here.
    QueueKeys({27});
    ChooseMenuLetter("Ark, Format, Quit", "AFQ");
    // The menu stays on the prompt line, with nothing left of what was there before.
    EXPECT_EQ(PromptLine(), "Ark, Format, Quit");
    const std::string row = memory_console::RowText(PromptLineRow());
    // The menu text is 17 characters long. Columns count from 1 but the row string from 0, hence x
    // - 1.
    for (int x = 1; x <= 17; ++x) {
        const char ch = row[static_cast<std::size_t>(x - 1)];
        SCOPED_TRACE(std::string(1, ch));
        EXPECT_EQ(memory_console::ColorAt(x, PromptLineRow()), ch >= 'A' && ch <= 'Z' ? 31 : 15);
    }
}

// The text holds carriage return, line feed, bell and backspace. Written as control codes they
// would move the cursor, scroll the bottom row up to 24 or ring the bell; each check below rules
// out one of these.
TEST(EditLine, ShowsControlBytesOfTheTextAsGlyphs) {
    StartInputTest();
    std::string text = "a\rb\n\a\b";
    WhenIdle([] {
        EXPECT_EQ(memory_console::RowText(25).substr(0, 7), std::string("a\rb\n\a\b "));
        EXPECT_EQ(ScreenRow(24), "");
        EXPECT_EQ(console::WhereX(), 7);  // after the six characters
        EXPECT_EQ(console::WhereY(), 25);
        // As a key, 13 ends the editing, while the same byte within the text is just a character
        // and stays in it.
        QueueKeys({'\r'});
    });
    EXPECT_TRUE(EditLine(text, "", 79));
    EXPECT_EQ(text, "a\rb\n\a\b");
    EXPECT_EQ(memory_console::state.bells, 0);
}

}  // namespace input
