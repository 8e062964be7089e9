// The field editor: typing, insert and overwrite, the editing keys at both ends of the text and
// with horizontal scrolling, the keys that end editing, the cursor in both display states, and
// the key help on F1.
#include "kit/field_editor.h"

#include <gtest/gtest.h>

#include "console/cp865.h"
#include "kit/kit_keys.h"
#include "kit/windows.h"
#include "kit_fixture.h"
#include "kit_input.h"

namespace kit {

using console::operator""_cp;

namespace memory_console = console::memory_console;

namespace {

// A framed box whose inside is 6 cells wide, its first cell at screen column col1 + 1, row
// row1 + 1 (0-based), drawn as the menu kit draws its boxes.
KitWindow* OpenFieldBox(int col1 = 10, int row1 = 5) {
    KitWindow* box = nullptr;
    DefineTextWindow(box, col1, col1 + 7, row1, row1 + 2);
    SetWindowModes(box, 0, 255);
    OpenWindow(box);
    DrawTextFrame();
    return box;
}

struct Edited {
    std::string text;
    int cursor = 0;
    bool changed = false, insert = false;
    int bells = 0;
    std::string shown;  // the box's six cells
};

const KeyCodeSet kTerminators = MakeKeyCodeSet({9, 13, 27});

Edited Edit(std::string text, const KeyScript& keys, int cursor = 0, int maxIndex = 5,
            bool insert = false) {
    StartKit();
    OpenFieldBox();
    Queue(keys);
    Edited e;
    e.insert = insert;
    e.cursor = cursor;
    EditField(text, kTerminators, e.cursor, 0, 0, maxIndex, e.changed, e.insert);
    e.text = text;
    e.bells = memory_console::state.bells;
    e.shown = ScreenText(11, 6, 6);
    return e;
}

const TypedKey kEsc = Ch(kEscKey);

std::string Digits(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}

struct Case {
    const char* name;
    std::string text;
    KeyScript keys;
    int cursor, maxIndex;
    std::string text2, shown;
    int cursor2;
    bool changed;
    int bells;
};

void Check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Edited e = Edit(c.text, c.keys, c.cursor, c.maxIndex);
        EXPECT_EQ(e.text, c.text2) << c.name;
        EXPECT_EQ(e.shown, c.shown) << c.name;
        EXPECT_EQ(e.cursor, c.cursor2) << c.name;
        EXPECT_EQ(e.changed, c.changed) << c.name;
        EXPECT_EQ(e.bells, c.bells) << c.name;
        EXPECT_EQ(kitKey, kEscKey) << c.name;
    }
}

}  // namespace

TEST(FieldEditor, TypingAndDeleting) {
    const TypedKey bs = Ch(kBackspaceKey), del = Ext(kDelScan);
    Check({
        {"overwrite", "abc", {"xy", kEsc}, 0, 5, "xyc", "xyc   ", 2, true, 0},
        {"append", "ab", {Ext(kEndScan), "cd", kEsc}, 0, 5, "abcd", "abcd  ", 4, true, 0},
        // A field of width 5 takes a sixth character at index 5; the seventh rings the bell.
        {"sixth and seventh", "", {"abcdefg", kEsc}, 0, 5, "abcdef", "bcdef ", 5, true, 1},
        {"backspace", "abcdef", {bs, kEsc}, 3, 5, "abdef", "abdef ", 2, true, 0},
        {"backspace at the start", "abc", {bs, kEsc}, 0, 5, "abc", "abc   ", 0, false, 1},
        {"del", "abcdef", {del, kEsc}, 3, 5, "abcef", "abcef ", 3, true, 0},
        {"del after the end", "abc", {del, kEsc}, 3, 5, "abc", "abc   ", 3, true, 0},
        {"ctrl-y", "abcdef", {Ch(25), kEsc}, 2, 5, "ab", "ab    ", 2, true, 0},
        {"ctrl-d ctrl-s",
         "abc",
         {Ch(4), Ch(4), Ch(19), "x", kEsc},
         0,
         5,
         "axc",
         "axc   ",
         2,
         true,
         0},
        {"end", "abc", {Ext(kEndScan), kEsc}, 0, 5, "abc", "abc   ", 3, false, 0},
        {"home", "abc", {Ext(kEndScan), Ext(kHomeScan), kEsc}, 0, 5, "abc", "abc   ", 0, false, 0},
        {"right stops after the end",
         "ab",
         {Ext(kRightScan), Ext(kRightScan), Ext(kRightScan), kEsc},
         0,
         5,
         "ab",
         "ab    ",
         2,
         false,
         0},
        {"left stops at the start",
         "ab",
         {Ext(kLeftScan), kEsc},
         0,
         5,
         "ab",
         "ab    ",
         0,
         false,
         0},
        {"a cursor beyond the text", "ab", {"x", kEsc}, 9, 5, "abx", "abx   ", 3, true, 0},
    });
}

TEST(FieldEditor, InsertModeAndTheHundredCharacterLimit) {
    Edited e = Edit("abc", {Ext(kInsScan), "xy", kEsc});
    EXPECT_EQ(e.text, "xyabc");
    EXPECT_EQ(e.shown, "xyabc ");
    EXPECT_TRUE(e.insert);
    e = Edit("abc", {Ext(kInsScan), Ext(kInsScan), "x", kEsc});
    EXPECT_EQ(e.text, "xbc");
    EXPECT_FALSE(e.insert);
    // Inserting into a full text drops its last character.
    const std::string full(100, 'x');
    e = Edit(full, {Ext(kInsScan), "y", kEsc}, 0, 100);
    EXPECT_EQ(e.text, "y" + std::string(99, 'x'));
}

// A text of 100 characters in a box six cells wide.
TEST(FieldEditor, ScrollingThroughALongText) {
    const std::string text = Digits(100);
    const TypedKey end = Ext(kEndScan), home = Ext(kHomeScan), right = Ext(kRightScan),
                   left = Ext(kLeftScan), bs = Ch(kBackspaceKey);
    Check({
        // End goes to the right edge, then to the text's end; Home to the left edge, then to
        // the start.
        {"end", text, {end, kEsc}, 0, 100, text, "012345", 5, false, 0},
        {"end end", text, {end, end, kEsc}, 0, 100, text, "56789 ", 5, false, 0},
        {"end end home", text, {end, end, home, kEsc}, 0, 100, text, "56789 ", 0, false, 0},
        {"end end home home",
         text,
         {end, end, home, home, kEsc},
         0,
         100,
         text,
         "012345",
         0,
         false,
         0},
        {"right past the edge",
         text,
         {right, right, right, right, right, right, right, kEsc},
         0,
         100,
         text,
         "234567",
         5,
         false,
         0},
        {"left past the edge",
         text,
         {right, right, right, right, right, right, right, home, left, kEsc},
         0,
         100,
         text,
         "123456",
         0,
         false,
         0},
        // Backspace at the left edge rings the bell though text is hidden to the left.
        {"backspace at the edge",
         text,
         {right, right, right, right, right, right, home, bs, kEsc},
         0,
         100,
         text,
         "123456",
         0,
         false,
         1},
        {"backspace while scrolled",
         text,
         {right, right, right, right, right, right, right, bs, kEsc},
         0,
         100,
         text.substr(0, 6) + text.substr(7),
         "234578",
         4,
         true,
         0},
        // The text never grows beyond 100 characters.
        {"typing after the hundredth",
         text,
         {end, end, "x", kEsc},
         0,
         100,
         text,
         "56789 ",
         5,
         true,
         0},
        // Typing past the right edge scrolls by one character per key.
        {"typing past the edge", "", {"abcdefgh", kEsc}, 0, 100, "abcdefgh", "defgh ", 5, true, 0},
    });
}

TEST(FieldEditor, KeysThatEndEditing) {
    const struct {
        TypedKey key;
        std::uint8_t code;
    } cases[] = {
        {Ext(kUpScan), 72}, {Ext(kDownScan), 80}, {Ext(73), 73},     {Ext(81), 81},
        {Ext(60), 60},      {Ext(68), 68},        {Ch(5), 72},       {Ch(24), 80},
        {Ch(kTabKey), 9},   {Ch(kEnterKey), 13},  {Ch(kEscKey), 27},
    };
    for (const auto& c : cases) {
        const Edited e = Edit("abc", {c.key, "z"});
        EXPECT_EQ(kitKey, c.code);
        EXPECT_EQ(kitKeyExtended, kExtendedKey);
        EXPECT_EQ(e.text, "abc");
        EXPECT_EQ(memory_console::PendingKeys(), 1u);  // the key after it is left unread
    }
}

// The bell is only a sound: a field on the screen's last row does not scroll the screen.
TEST(FieldEditor, TheBellLeavesTheScreenAlone) {
    StartKit();
    WriteTextAt(0, 0, "top line");
    KitWindow* box = nullptr;
    DefineTextWindow(box, 10, 15, 24, 24);
    OpenWindow(box);
    Queue({"abcdefg", kEsc});
    std::string text;
    int cursor = 0;
    bool changed = false, insert = false;
    EditField(text, kTerminators, cursor, 0, 0, 5, changed, insert);
    EXPECT_EQ(memory_console::state.bells, 1);
    EXPECT_EQ(ScreenText(0, 0, 8), "top line");
    EXPECT_EQ(ScreenText(10, 24, 6), "bcdef ");
}

TEST(FieldEditor, ConsoleCursorInTextMode) {
    StartKit();
    OpenFieldBox();
    Queue({Ext(kRightScan), Ext(kRightScan)});
    WhenKeysRunOut([] {
        EXPECT_EQ(console::state.cursorColumn, 13);
        EXPECT_EQ(console::state.cursorRow, 6);
        EXPECT_EQ(memory_console::state.cursorShape, 0x0607);  // shown
        return KeyScript{kEsc};
    });
    std::string text = "abc";
    int cursor = 0;
    bool changed = false, insert = false;
    EditField(text, kTerminators, cursor, 0, 0, 5, changed, insert);
    EXPECT_EQ(memory_console::state.cursorShape, 0x0F0F);  // hidden
}

TEST(FieldEditor, BlockCursorInGraphicsMode) {
    StartGraphics();
    OpenFieldBox();
    Queue({Ext(kRightScan)});
    // The box's text is drawn in mode 0 (dark on light); the cursor cell in the background
    // mode 255, inverted.
    WhenKeysRunOut([] {
        EXPECT_EQ(CellBytes(11, 6), GlyphBytes('a', true));
        EXPECT_EQ(CellBytes(12, 6), GlyphBytes('b', false));
        EXPECT_EQ(CellBytes(13, 6), GlyphBytes('c', true));
        WhenKeysRunOut([] {
            EXPECT_EQ(CellBytes(13, 6), GlyphBytes('c', true));
            EXPECT_EQ(CellBytes(14, 6), GlyphBytes(' ', false));  // after the end: a blank
            return KeyScript{kEsc};
        });
        return KeyScript{Ext(kEndScan)};
    });
    std::string text = "abc";
    int cursor = 0;
    bool changed = false, insert = false;
    EditField(text, kTerminators, cursor, 0, 0, 5, changed, insert);
    EXPECT_EQ(CellBytes(12, 6), GlyphBytes('b', true));
    EXPECT_EQ(CellBytes(14, 6), GlyphBytes(' ', true));
}

// F1 shows the key help over the field; the next key only closes it, and the screen is as it
// was, byte for byte.
TEST(FieldEditor, HelpWindowComesAndGoes) {
    for (const bool graphics : {false, true}) {
        graphics ? StartGraphics() : StartKit();
        OpenFieldBox(40, 3);  // under the help window
        std::string text = "abc";
        int cursor = 1;
        bool changed = false, insert = false;
        Queue({kEsc});
        EditField(text, kTerminators, cursor, 0, 0, 5, changed, insert);
        const ScreenCopy before = ScreenCopy::Take();
        Queue({Ext(kF1Scan)});
        WhenKeysRunOut([graphics] {
            if (graphics) {
                EXPECT_EQ(CellBytes(38, 1), GlyphBytes('<', true));
                EXPECT_EQ(CellBytes(39, 1), GlyphBytes('H', true));
            } else {
                for (const auto& [row, line] :
                     {std::pair{1, "<HOME>  markør til tekststart"_cp},
                      std::pair{7, "<\x1B>     ryk markør en plads til venstre"_cp},
                      std::pair{8, "<\x1A>     ryk markør en plads til højre"_cp}})
                    EXPECT_EQ(ScreenText(38, row, static_cast<int>(line.size())), line);
            }
            return KeyScript{"x", kEsc};
        });
        EditField(text, kTerminators, cursor, 0, 0, 5, changed, insert);
        EXPECT_EQ(text, "abc");
        EXPECT_FALSE(changed);
        EXPECT_TRUE(ScreenCopy::Take() == before) << (graphics ? "graphics" : "text");
    }
}

}  // namespace kit
