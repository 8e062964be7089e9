// Cell entry, editing the current cell, and the number and address prompts.
#include "input/cell_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp865.h"
#include "input/key_reader.h"
#include "screen/change_display.h"
#include "screen/grid_display.h"
#include "screen/sheet_view.h"
#include "scripted_keys.h"

namespace input {

using console::operator""_cp;

namespace memory_console = console::memory_console;

using core::CellAt;
using core::NumberCell;
using core::RecordKind;
using core::RecordText;
using core::RecordValue;
using core::sheet;
using core::TextCell;

namespace {

// EnterCell takes only the text, so the target position has to be handed over through the view's
// cursor.
void EnterAt(int column, int row, std::string_view text) {
    screen::view.cursorColumn = static_cast<std::uint16_t>(column);
    screen::view.cursorRow = static_cast<std::uint16_t>(row);
    EnterCell(text);
    screen::DrawChanges();  // as the main loop does after the key
}

// The mark sits in the format entry of the covered position, not in the text's record, so it can
// be asked of positions that hold no cell.
bool Spilled(int column, int row) {
    return (sheet.formats[column][row] & core::format::kSpilled) != 0;
}

// Records the input line when the key queue runs dry (ShowError waiting for its key), then
// gives that key.
void CaptureErrorLine(std::string& line) {
    // Must be set up before the call that shows the message, because that call does not return
    // until a key comes. The string is captured by reference and has to outlive the wait.
    WhenIdle([&line] {
        line = InputLine();
        QueueKeys({' '});
    });
}

}  // namespace

TEST(EnterCell, ClassifiesTheTextAsNumberFormulaOrText) {
    // A constant expression is worked out at once and stored as a number, so 2*3 becomes 6, and
    // 1/0 is still a number cell but with status 1 and value 0. A formula is stored in capitals;
    // the line with æ is no formula, so it keeps its small letters.
    const struct {
        std::string_view text;
        core::CellKind kind;
        int status;
        core::Real80 value;
        std::string_view storedText;
    } cases[] = {
        {"5", NumberCell, 0, 5, ""},
        {"2*3", NumberCell, 0, 6, ""},
        {"1/0", NumberCell, 1, 0, ""},
        {"a1+b1", core::FormulaCell, 0, 0, "A1+B1"},
        {"sqrt(c2) + æ"_cp, TextCell, 0, 0, "sqrt(c2) + æ"_cp},
        {"Total", TextCell, 0, 0, "Total"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        StartInputTest();
        EnterAt(3, 7, c.text);
        const core::CellRecord* cell = CellAt(3, 7);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(RecordKind(cell), c.kind);
        // EXPECT_EQ has reported the wrong kind but does not stop the test. The checks below
        // choose their accessors by the expected kind, so going on would read a record of another
        // kind.
        if (RecordKind(cell) != c.kind) continue;
        EXPECT_EQ(core::RecordStatus(cell), c.status);
        if (c.kind != TextCell) {
            EXPECT_EQ(RecordValue(cell), c.value);
        }
        if (c.kind != NumberCell) {
            EXPECT_EQ(RecordText(cell), c.storedText);
        }
        EXPECT_EQ(sheet.lastColumn, 3);
        EXPECT_EQ(sheet.lastRow, 7);
    }
}

// The extent comes from the cell at column 9, row 40; the later entries at column 2, row 2 must
// not pull it back. The second of them also turns a text cell into a number cell.
TEST(EnterCell, ReplacesTheOldContentsAndKeepsTheExtentAtItsMaximum) {
    StartInputTest();
    EnterAt(9, 40, "1");
    EnterAt(2, 2, "old text");
    EnterAt(2, 2, "7");
    EXPECT_EQ(RecordKind(CellAt(2, 2)), NumberCell);
    EXPECT_EQ(sheet.lastColumn, 9);
    EXPECT_EQ(sheet.lastRow, 40);
}

TEST(EnterCell, RecalculatesDependentFormulasOnlyInAutomaticMode) {
    StartInputTest();
    // The formula is entered while A1 is still empty, so the 10 below can only come from a
    // recalculation set off by entering 5 in A1.
    EnterAt(2, 1, "a1*2");
    ASSERT_EQ(RecordKind(CellAt(2, 1)), core::FormulaCell);
    EnterAt(1, 1, "5");
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 10);
    sheet.autoRecalc = false;
    EnterAt(1, 1, "7");
    // A recalculation would have given 7*2 = 14; the old 10 shows that none took place.
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 10);
}

TEST(EnterCell, RemarksTheSpillOfLongTextsInTheRow) {
    StartInputTest();
    const std::string longText(25, 'L');  // width 10: spills over B and C
    EnterAt(1, 1, longText);
    EXPECT_TRUE(Spilled(2, 1));
    EXPECT_TRUE(Spilled(3, 1));
    // The 25 characters fill 10 places in A, 10 in B and 5 in C, so D is not reached.
    EXPECT_FALSE(Spilled(4, 1));

    // A 15-character text in B stops the spill from A and spills over C only.
    EnterAt(2, 1, std::string(15, 'M'));
    EXPECT_FALSE(Spilled(2, 1));
    // C is still marked, but now on behalf of B: 10 of its 15 characters fit in B and 5 run into
    // C.
    EXPECT_TRUE(Spilled(3, 1));
    EXPECT_FALSE(Spilled(4, 1));

    // A number in B: nothing spills past it.
    EnterAt(2, 1, "5");
    EXPECT_FALSE(Spilled(2, 1));
    EXPECT_FALSE(Spilled(3, 1));

    // A short text replacing the long one in A ends its spill.
    core::DeleteCell(2, 1, false);
    // Removing B lets the long text in A flow out again. Without this check the two below could
    // pass merely because there was no mark to clear.
    ASSERT_TRUE(Spilled(3, 1));
    EnterAt(1, 1, "short");
    EXPECT_FALSE(Spilled(2, 1));
    EXPECT_FALSE(Spilled(3, 1));

    // A cell entered into a spilled position is not marked and ends the spill there.
    EnterAt(1, 2, longText);
    EnterAt(3, 2, "1");
    EXPECT_TRUE(Spilled(2, 2));
    EXPECT_FALSE(Spilled(3, 2));
    EXPECT_FALSE(Spilled(4, 2));
}

TEST(EnterCell, ExhaustedStoreShowsTheMessageAndLeavesThePositionEmpty) {
    // The argument is the size of the cell store in bytes. A text takes its length plus 3, as the
    // 24 bytes for 21 characters in the next test show, so "Total" needs 8 and 4 are too few.
    StartInputTest(4);
    std::string line;
    CaptureErrorLine(line);
    EnterAt(1, 1, "Total");
    EXPECT_EQ(CellAt(1, 1), nullptr);
    EXPECT_EQ(line, "Ikke nok hukommelse !  Tryk på en tast for at fortsætte."_cp);
    // The queue is empty again, so the message took the space itself and left nothing for the next
    // prompt.
    EXPECT_EQ(memory_console::PendingKeys(), 0u);
}

TEST(EnterCell, AFragmentedStoreTakesWhatTheFreeFigureSaysFitsAndAFailureKeepsTheOldCell) {
    // 136 bytes: numbers in A1..A5 (12 bytes each), a 21-character text in A6 (24) spilling
    // over B6 until the number there (12) stops it; 40 bytes free at the end.
    StartInputTest(136);
    // These entries use 5*12 + 24 + 12 = 96 of the 136 bytes, which leaves the 40 free at the end.
    for (int r = 1; r <= 5; ++r) EnterAt(1, r, std::to_string(r));
    EnterAt(1, 6, "Lang tekst der flyder");
    EnterAt(2, 6, "7");
    // Replacing A1 and A3 by 14-byte texts leaves 12-byte holes where the numbers were.
    EnterAt(1, 1, "Tekst tekst");
    EnterAt(1, 3, "Tekst tekst");
    // Each replacement gives back 12 bytes and takes 14, so the free figure on the top screen row
    // falls from 40 to 36: two holes of 12 and 12 at the end.
    EXPECT_EQ(memory_console::RowText(1).substr(17, 6), "    36");
    // A5 frees a third hole; every free run is now 12 bytes long, 48 bytes in all.
    EnterAt(1, 5, "Tekst tekst");
    // The new text needs 14 bytes and no single run has more than 12, so it can be stored only if
    // free space from several places is brought together.
    ASSERT_NE(CellAt(1, 5), nullptr);
    EXPECT_EQ(RecordText(CellAt(1, 5)), "Tekst tekst");
    // 48 free bytes less the 14 just taken.
    EXPECT_EQ(memory_console::RowText(1).substr(17, 6), "    34");
    // Making room must not damage the other cells: each must still be found at its position with
    // its old contents.
    for (int r : {1, 3}) EXPECT_EQ(RecordText(CellAt(1, r)), "Tekst tekst");
    for (int r : {2, 4}) EXPECT_EQ(RecordValue(CellAt(1, r)), r);
    EXPECT_EQ(RecordText(CellAt(1, 6)), "Lang tekst der flyder");

    // 82 bytes do not fit in 34 + the 12 of the number they would replace: the number stays,
    // and the text on its left does not flow over it.
    sheet.modified = false;
    std::string line;
    CaptureErrorLine(line);
    EnterAt(2, 6, std::string(79, 'x'));
    EXPECT_EQ(line, "Ikke nok hukommelse !  Tryk på en tast for at fortsætte."_cp);
    ASSERT_NE(CellAt(2, 6), nullptr);
    EXPECT_EQ(RecordKind(CellAt(2, 6)), NumberCell);
    EXPECT_EQ(RecordValue(CellAt(2, 6)), 7);
    EXPECT_FALSE(Spilled(2, 6));
    // The 79 characters would have run far to the right, so a mark here would mean that the spill
    // was worked out for a text that was never stored.
    EXPECT_FALSE(Spilled(3, 6));
    EXPECT_EQ(sheet.lastColumn, 2);
    EXPECT_FALSE(sheet.modified);
    EXPECT_EQ(memory_console::RowText(1).substr(17, 6), "    34");

    // Typing it through the editor does not count as a change either.
    CaptureErrorLine(line);
    // The first y is passed to StartTypedEntry and the other 78 come from the queue, which makes
    // 79 characters again. They need 82 bytes, against 34 free plus the 12 of the number in A4.
    memory_console::QueueText(std::string(78, 'y') + "\r");
    screen::view.cursorColumn = 1;
    screen::view.cursorRow = 4;
    StartTypedEntry('y');
    EXPECT_EQ(RecordValue(CellAt(1, 4)), 4);
    EXPECT_FALSE(sheet.modified);
}

TEST(StartTypedEntry, EntersTheTypedTextOrNothingOnEsc) {
    StartInputTest();
    // The key that opens the editor is passed as the argument, so the queue holds only what
    // follows it.
    memory_console::QueueText("otal\r");
    StartTypedEntry('T');
    ASSERT_NE(CellAt(1, 1), nullptr);
    EXPECT_EQ(RecordText(CellAt(1, 1)), "Total");
    EXPECT_TRUE(sheet.modified);

    // Esc, or an emptied text, keeps what the cell held.
    memory_console::QueueText("bc\x1b");
    StartTypedEntry('a');
    // Backspace (8) removes the "a" that opened the editor, so Return meets an empty text.
    QueueKeys({8, '\r'});
    StartTypedEntry('a');
    EXPECT_EQ(RecordText(CellAt(1, 1)), "Total");
}

TEST(EditCurrentCell, OpensTheEditorOnTheCellsContents) {
    // A number opens with eight decimals and a formula as its stored text, in capitals and with
    // its spaces kept.
    const struct {
        std::string_view entered;
        std::string_view editorShows;
    } cases[] = {
        {"3", "3.00000000"},
        {"-2.5", "-2.50000000"},
        {"Total", "Total"},
        {"a1 + sqrt(b2)", "A1 + SQRT(B2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        StartInputTest();
        EnterAt(1, 1, c.entered);
        // Read before the edit, since entering the text again may replace the record.
        const core::CellKind kind = RecordKind(CellAt(1, 1));
        std::string shown;
        // The queue is empty when the editor opens, so this runs once the contents are on the
        // input line, and its Return then enters them unchanged.
        WhenIdle([&] {
            shown = InputLine();
            QueueKeys({'\r'});
        });
        EditCurrentCell(CellAt(1, 1));
        EXPECT_EQ(shown, c.editorShows);
        // Entered again unchanged: same kind, same contents.
        ASSERT_NE(CellAt(1, 1), nullptr);
        EXPECT_EQ(RecordKind(CellAt(1, 1)), kind);
        EXPECT_EQ(screen::view.cursorColumn, 1);
        EXPECT_EQ(screen::view.cursorRow, 1);
    }
}

TEST(EditCurrentCell, EmptyPositionEscAndEmptiedTextChangeNothing) {
    StartInputTest();
    memory_console::QueueText("x");
    EditCurrentCell(nullptr);
    EXPECT_EQ(memory_console::PendingKeys(), 1u);  // no editor opened

    StartInputTest();
    EnterAt(1, 1, "ab");
    // Clears the flag after the setup, so that the check below speaks of the two edits alone.
    sheet.modified = false;
    QueueKeys({'c', 27});
    EditCurrentCell(CellAt(1, 1));
    // One Backspace for each character of "ab", then Return on the empty text.
    QueueKeys({8, 8, '\r'});
    EditCurrentCell(CellAt(1, 1));
    EXPECT_EQ(RecordText(CellAt(1, 1)), "ab");
    EXPECT_FALSE(sheet.modified);

    QueueKeys({'c', '\r'});
    EditCurrentCell(CellAt(1, 1));
    // The typed "c" lands after "ab", so the editor opens with its cursor at the end of the text.
    EXPECT_EQ(RecordText(CellAt(1, 1)), "abc");
    EXPECT_TRUE(sheet.modified);
}

TEST(EditCurrentCell, AHugeNumberSurvivesEditingUnchanged) {
    StartInputTest();
    // This value has 118 digits before the point, so the eight-decimal form used for small numbers
    // would not fit on one screen line.
    EnterAt(1, 1, "123456789012345678E100");
    const core::Real80 value = RecordValue(CellAt(1, 1));
    std::string shown;
    WhenIdle([&] {
        shown = memory_console::RowText(screen::InputLineRow());
        QueueKeys({'\r'});
    });
    EditCurrentCell(CellAt(1, 1));
    // The index counts from 0, so the text may reach the 79th screen column at most.
    EXPECT_LE(shown.find_last_not_of(' '), 78u);
    ASSERT_EQ(RecordKind(CellAt(1, 1)), NumberCell);
    // The comparison is exact: the text shown in the editor must carry enough digits to read back
    // as the same Real80.
    EXPECT_EQ(RecordValue(CellAt(1, 1)), value);
}

TEST(AskNumber, AcceptsOnlyNumbersInsideTheBounds) {
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {
        {"3", true},   {"77", true}, {"40", true}, {"003", true},   {"2", false},
        {"78", false}, {"0", false}, {"", false},  {"9999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        StartInputTest();
        memory_console::QueueText(c.typed);
        QueueKeys({'\r'});
        if (!c.accepted) QueueKeys({' ', 27});  // dismiss the message, then cancel
        int result = -1;
        EXPECT_EQ(AskNumber(result, 3, 77), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(result, std::stoi(c.typed));
        }
        // Shows that a refused input used up both extra keys, one for the message and one for the
        // reopened prompt, and that an accepted input left nothing behind.
        EXPECT_EQ(memory_console::PendingKeys(), 0u);
    }
}

TEST(AskNumber, ShowsTheRangeAndReEditsThePreviousInput) {
    StartInputTest();
    std::string message, reopened;
    memory_console::QueueText("78\r");
    CaptureErrorLine(message);
    // The two idle actions run in the order they were set up: the first when the message waits for
    // its key, this one when the prompt has reopened with the old input.
    WhenIdle([&] {
        reopened = InputLine();
        QueueKeys({8, '\r'});  // 78 -> 7
    });
    int result = 0;
    EXPECT_TRUE(AskNumber(result, 3, 77));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(message, "Angiv et tal mellem 3 og 77.  Tryk på en tast for at fortsætte."_cp);
    EXPECT_EQ(reopened, "78");
}

TEST(AskCellAddress, AcceptsLettersThenAWholeRowNumber) {
    // Letters count as in AA = 26 + 1 = 27. The rest must be a whole number from 1 to 100 and may
    // have a sign, leading spaces or a $ for hexadecimal, so $1A is 16 + 10 = 26. Anything after
    // the number, even a space, makes the address unlawful.
    const struct {
        std::string_view typed;
        bool accepted;
        int column, row;
    } cases[] = {
        {"b7", true, 2, 7},      {"AX100", true, 50, 100}, {"A 10", true, 1, 10},
        {"z+5", true, 26, 5},    {"c$1A", true, 3, 26},    {"aa1", true, 27, 1},
        {"AY1", false, 0, 0},    {"A0", false, 0, 0},      {"A101", false, 0, 0},
        {"A", false, 0, 0},      {"1A", false, 0, 0},      {" A1", false, 0, 0},
        {"A1 ", false, 0, 0},    {"A-1", false, 0, 0},     {"A1.5", false, 0, 0},
        {"A$", false, 0, 0},     {"", false, 0, 0},        {"æ1"_cp, false, 0, 0},
        {"Aæ1"_cp, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        StartInputTest();
        memory_console::QueueText(c.typed);
        QueueKeys({'\r'});
        if (!c.accepted) QueueKeys({' ', 27});
        // No accepted case yields 9, so finding 9 afterwards proves that a cancelled prompt left
        // both variables alone.
        int column = 9, row = 9;
        EXPECT_EQ(AskCellAddress(column, row), c.accepted);
        EXPECT_EQ(column, c.accepted ? c.column : 9);
        EXPECT_EQ(row, c.accepted ? c.row : 9);
        EXPECT_EQ(memory_console::PendingKeys(), 0u);
    }
}

TEST(AskCellAddress, ShowsTheMessageAndReEditsThePreviousInput) {
    StartInputTest();
    std::string message, reopened;
    memory_console::QueueText("AY1\r");
    CaptureErrorLine(message);
    WhenIdle([&] {
        reopened = InputLine();
        // Home and Right put the cursor on the Y, and Del takes it out.
        QueueKeys({kHome, kRight, kDel, '\r'});  // AY1 -> A1
    });
    int column = 0, row = 0;
    EXPECT_TRUE(AskCellAddress(column, row));
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(message, "Ikke en lovlig celle.  Tryk på en tast for at fortsætte."_cp);
    EXPECT_EQ(reopened, "AY1");
}

TEST(EnterCell, DrawsANewTextAndItsSpillAtOnce) {
    StartInputTest();
    screen::ResetScreen();
    EnterAt(1, 3, "Tavlekalk regner videre");  // 23 characters from screen column 4
    // Sheet row 3 is on screen row 5, and substr(3) skips the three screen columns before column
    // A. With width 10 the text covers A, B and three places of C.
    EXPECT_EQ(ScreenRow(5).substr(3), "Tavlekalk regner videre");
}

}  // namespace input
