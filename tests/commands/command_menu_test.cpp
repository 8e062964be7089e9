// The command menu through its keys: dispatch, the save question, clearing, formatting a range,
// column widths, going to a cell and switching automatic recalculation.
#include "commands/command_menu.h"

#include <cerrno>
#include <filesystem>

#include "app/main_loop.h"
#include "command_test_support.h"
#include "commands/sheet_file.h"
#include "console/cp865.h"
#include "screen/change_display.h"
#include "screen/sheet_view.h"
#include "support/real80_literal.h"

namespace commands {

using console::operator""_cp;

namespace memory_console = console::memory_console;

namespace format = core::format;
using core::CellAt;
using core::RecordText;
using core::RecordValue;
using core::sheet;

namespace {

using command_test::CommandTest;
using command_test::PutFormula;
using command_test::PutNumber;
using command_test::PutText;

// One whole screen row as RowText returns it. The comparison is for equality, so the string needs
// the full 80 characters.
const std::string kBlankLine(80, ' ');

// These tests give keys in two ways. QueueText puts keys in the input beforehand, and the program
// reads them without a wait being recorded. When the input is empty, the program waits: the screen
// goes into waits and the next string of replies is typed, which may hold several keys. The size
// of waits therefore counts the stops, not the questions asked.
class CommandMenu : public CommandTest {};

TEST_F(CommandMenu, EscShowsNothingChangedAndClearsThePromptLine) {
    PutText(1, 1, "abc");
    replies = {"\x1b"};
    // The result tells the caller whether to quit: it is true after Quit and false when the menu
    // is left with Esc or a save has failed.
    const bool quit = RunCommandMenu();
    ASSERT_EQ(waits.size(), 1u);
    const std::string_view menu =
        "Ark, Format, Slet, Hop, Kolonne, Række, Edit, Diverse, Beregn, Tegn, Quit"_cp;
    // The recorded prompt line has blanks after its text, so only its beginning is compared.
    EXPECT_EQ(waits[0].Prompt().substr(0, menu.size()), menu);
    EXPECT_EQ(memory_console::RowText(24), kBlankLine);
    EXPECT_EQ(RecordText(CellAt(1, 1)), "abc");
    EXPECT_FALSE(sheet.modified);
    EXPECT_FALSE(quit);
}

// Giving one reply per stop makes the menus and questions visible one after another. Keys queued
// together would run past the questions between them without a record.
TEST_F(CommandMenu, EveryPathShowsItsMenusAndQuestionsInOrder) {
    const std::string mainMenu(
        "Ark, Format, Slet, Hop, Kolonne, Række, Edit, Diverse, Beregn, Tegn, Quit"_cp);
    const std::string sheetMenu = "Hent, Gem, Udskriv, Slet";
    const std::string columnMenu("Indsæt, Slet, Bredde, Kopier"_cp);
    struct Case {
        std::vector<std::string> keys;     // one reply per wait
        std::vector<std::string> prompts;  // the whole prompt line at each wait, blanks cut
    } cases[] = {
        {{"a", "\x1b"}, {mainMenu, sheetMenu}},
        {{"a", "g", "\x1b"}, {mainMenu, sheetMenu, "Angiv filnavn til regnearket:"}},
        {{"k", "\x1b"}, {mainMenu, columnMenu}},
        {{"k", "b", "\x1b"}, {mainMenu, columnMenu, "Angiv ny kolonnebredde:"}},
        {{"r", "\x1b"}, {mainMenu, std::string("Indsæt, Slet, Kopier"_cp)}},
        {{"h", "\x1b"}, {mainMenu, "Angiv celle, der skal flyttes til:"}},
        {{"f", "A1\r", "B2\r", "j", "n", "n", "3\r"},
         {mainMenu, std::string("Angiv første celle der skal formateres:"_cp),
          std::string("Angiv sidste celle der skal formateres:"_cp),
          std::string("Ønskes cellerne højrestillet?"_cp),
          std::string("Ønskes tal i EXP-notation?"_cp),
          std::string("Ønskes komma for hver 1000"_cp), "Hvor mange decimaler?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompts.back());
        // The record of waits grows across calls within a test, so it is emptied before each path
        // is counted.
        waits.clear();
        replies.assign(c.keys.begin(), c.keys.end());
        RunCommandMenu();
        ASSERT_EQ(waits.size(), c.prompts.size());
        for (std::size_t i = 0; i < waits.size(); ++i) {
            std::string shown = waits[i].Prompt();
            // On a line of blanks only, find_last_not_of gives npos, and adding 1 wraps to 0, so
            // the whole string is erased instead of the call failing.
            shown.erase(shown.find_last_not_of(' ') + 1);
            EXPECT_EQ(shown, c.prompts[i]);
        }
    }
    // Only the last path runs to its end. Yes to right alignment gives 0x40, no to exponents and
    // to the thousands comma leaves 0x10 and 0x20 clear, and 3 decimals go in the low digit: 0x43.
    EXPECT_EQ(sheet.formats[1][1], 0x43);
    EXPECT_EQ(sheet.formats[2][2], 0x43);
}

TEST_F(CommandMenu, QuitOffersToSaveOnlyAModifiedSheetAndQuitsWhatever) {
    struct Case {
        bool modified;
        std::string answer;  // to "Gem regnearket?", then to the name prompt
        bool asked;
        bool saved;
    } cases[] = {
        {false, "", false, false},    {true, "n", true, false},     {true, "\x1b", true, false},
        {true, "jark\r", true, true}, {true, "j\x1b", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // A file saved by an earlier case would make the exists check below pass or fail wrongly.
        std::filesystem::remove("ark.QRB");
        waits.clear();
        sheet.modified = c.modified;
        // The q is queued rather than given as a reply, so the first stop, if there is one, is
        // already the save question. An unmodified sheet gets no reply because no stop is
        // expected.
        memory_console::QueueText("q");
        if (c.asked) replies = {c.answer};
        EXPECT_TRUE(RunCommandMenu());
        EXPECT_EQ(PromptLineShowed("Gem regnearket?"), c.asked);
        EXPECT_EQ(std::filesystem::exists("ark.QRB"), c.saved);
    }
}

// Takes the place of the system's write: -1 with errno set is how a failed write is reported. The
// file can still be opened, so this reaches a later failure than the missing directory does.
long FailingWrite(int, const void*, std::size_t) {
    errno = EIO;
    return -1;
}

// A failed save has to stop the action that asked for it, or the only copy of the sheet would be
// lost. Both a file that can't be opened and a write that fails are tried.
TEST_F(CommandMenu, AFailedSaveKeepsTheSheetInsteadOfQuittingClearingOrLoading) {
    struct Case {
        const char* keys;
        const char* name;  // typed after yes to "Gem regnearket?"
        bool writeFails;
        std::string message;
    } cases[] = {
        {"q", "nosuchdir/ark\r", false, std::string("Kan ikke åbne filen."_cp)},
        {"as", "nosuchdir/ark\r", false, std::string("Kan ikke åbne filen."_cp)},
        {"ah", "nosuchdir/ark\r", false, std::string("Kan ikke åbne filen."_cp)},
        {"q", "ark\r", true, std::string("Kan ikke skrive filen - intet er ændret."_cp)},
    };
    PutText(1, 1, "keep");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " " + c.name);
        waits.clear();
        // Without this the save question would not come and the replies below would answer
        // something else.
        sheet.modified = true;
        sheet_file::SetWriteFunction(c.writeFails ? FailingWrite : nullptr);
        memory_console::QueueText(c.keys);
        replies = {"j", c.name, " "};  // the space acknowledges the message
        const bool quit = RunCommandMenu();
        // Put back before the checks, since a failing ASSERT leaves the test at once and the
        // failing write would stay installed for later tests.
        sheet_file::SetWriteFunction(nullptr);
        EXPECT_TRUE(InputLineShowed(c.message));
        EXPECT_FALSE(quit);
        ASSERT_NE(CellAt(1, 1), nullptr);
        EXPECT_EQ(RecordText(CellAt(1, 1)), "keep");
        EXPECT_TRUE(sheet.modified);
        // This matters for the load case: the prompt for the file to load must not be reached
        // after the failed save.
        EXPECT_FALSE(PromptLineShowed("? giver en filoversigt."));
        // A failed write must not leave a partly written file under the new name either.
        EXPECT_FALSE(std::filesystem::exists("ark.QRB"));
    }
}

TEST_F(CommandMenu, ClearingTheSheetAsksFirstAndResetsEverySetting) {
    PutText(3, 4, "gone");
    // Cells in the last row and the last column, and one in neither.
    for (auto [column, row] : {std::pair{50, 100}, {1, 100}, {26, 100}, {50, 1}, {50, 50}})
        PutNumber(column, row, 1.0_r80);
    // The four-letter text takes 7 bytes and the five numbers 12 each: 655360 - 7 - 60 = 655293
    // bytes free.
    ASSERT_EQ(core::CellStoreFreeBytes(), 655360u - 7 - 5 * 12);
    // The settings from here on are moved off their defaults, so that the checks after the
    // clearing can tell a reset from a value that was never changed.
    sheet.formats[2][2] = 0x17;
    sheet.columnWidths[5] = 30;
    sheet.formulaView = true;
    ToggleAutoRecalc();
    ASSERT_FALSE(sheet.autoRecalc);
    // RowText counts from 0, so position 72 is screen column 73, where the top line shows Auto.
    ASSERT_EQ(memory_console::RowText(1).substr(72, 4), "    ");
    sheet.modified = true;

    memory_console::QueueText("as");
    replies = {"n"};
    RunCommandMenu();

    EXPECT_TRUE(PromptLineShowed("Gem regnearket?"));
    for (int c = 1; c <= core::kColumns; ++c) {
        EXPECT_EQ(sheet.columnWidths[c], 10);
        for (int r = 1; r <= core::kRows; ++r) {
            EXPECT_EQ(CellAt(c, r), nullptr);
            EXPECT_EQ(sheet.formats[c][r], format::kDefault);
        }
    }
    EXPECT_EQ(sheet.lastColumn, 1);
    EXPECT_EQ(sheet.lastRow, 1);
    EXPECT_TRUE(sheet.autoRecalc);
    EXPECT_FALSE(sheet.formulaView);
    EXPECT_FALSE(sheet.modified);
    EXPECT_EQ(memory_console::RowText(1).substr(72, 4), "Auto");
    // Every record given back: the whole store is free again, and the top line says so.
    EXPECT_EQ(core::CellStoreFreeBytes(), 655360u);
    EXPECT_EQ(memory_console::RowText(1).substr(17, 6), "655360");

    // An unmodified sheet is cleared without the question; so is the load prompt reached.
    waits.clear();
    // No reply is set up: this relies on the clearing above having left the sheet unmodified.
    memory_console::QueueText("as");
    RunCommandMenu();
    memory_console::QueueText("ah\x1b");
    RunCommandMenu();
    EXPECT_FALSE(PromptLineShowed("Gem regnearket?"));
}

TEST_F(CommandMenu, LoadingAModifiedSheetAsksFirst) {
    sheet.modified = true;
    memory_console::QueueText("ah");
    // Answering n goes on to the load prompt without saving, and Esc leaves that prompt, which
    // makes two stops.
    replies = {"n", "\x1b"};
    RunCommandMenu();
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_NE(waits[0].Prompt().find("Gem regnearket?"), std::string::npos);
    EXPECT_NE(waits[1].Prompt().find("? giver en filoversigt."), std::string::npos);
}

TEST_F(CommandMenu, FormatRangeSetsTheRectangleBetweenAnyTwoCornersAndKeepsSpill) {
    // With columns of 10, A holds 10 of the 25 characters, B the next 10 and C the last 5.
    PutText(1, 3, std::string(25, 'T'));  // spills into B3 and C3
    ASSERT_TRUE(sheet.formats[2][3] & format::kSpilled);
    // The corners come as lower right and then upper left, so they have to be put in order to give
    // A2 to C5.
    memory_console::QueueText("fC5\rA2\rjnj3\r");
    RunCommandMenu();
    for (int c = 1; c <= 5; ++c) {
        for (int r = 1; r <= 6; ++r) {
            SCOPED_TRACE(core::ColumnName(c) + std::to_string(r));
            bool inside = c <= 3 && r >= 2 && r <= 5;
            bool spilled = r == 3 && (c == 2 || c == 3);
            // Right alignment 0x40, thousands comma 0x20 and 3 decimals make 0x63. The spill mark
            // 0x80 belongs to the text in A3, not to the chosen format, so B3 and C3 keep it and
            // become 0xE3. Cells outside stay at the default 0x42.
            EXPECT_EQ(sheet.formats[c][r], inside ? (spilled ? 0xE3 : 0x63) : 0x42);
        }
    }
    EXPECT_TRUE(sheet.modified);
    EXPECT_FALSE(PromptLineShowed("Hvor mange decimaler?"));
}

TEST_F(CommandMenu, FormatRangeWithExponentsTakesTwoDecimalsWithoutAsking) {
    memory_console::QueueText("B2\rB2\rnjn");
    FormatRange();
    // Exponents give 0x10 and the fixed two decimals the 2; the answer no to right alignment
    // clears the default's 0x40. No keys left over and no stop together show that the decimals
    // question was skipped.
    EXPECT_EQ(sheet.formats[2][2], 0x12);
    EXPECT_EQ(memory_console::PendingKeys(), 0u);
    EXPECT_TRUE(waits.empty());
}

TEST_F(CommandMenu, EscAtAnyStepOfFormatRangeChangesNothing) {
    // Each string gets one question further before Esc, from the first corner to the number of
    // decimals. The formats may be written only after the last answer, or a cancelled command
    // would leave some cells changed.
    for (const char* keys : {"\x1b", "A1\r\x1b", "A1\rB2\r\x1b", "A1\rB2\rj\x1b", "A1\rB2\rjn\x1b",
                             "A1\rB2\rjnn\x1b"}) {
        SCOPED_TRACE(keys);
        memory_console::QueueText(keys);
        FormatRange();
        EXPECT_EQ(memory_console::PendingKeys(), 0u);
        EXPECT_EQ(sheet.formats[1][1], format::kDefault);
        EXPECT_EQ(sheet.formats[2][2], format::kDefault);
        EXPECT_FALSE(sheet.modified);
    }
}

TEST_F(CommandMenu, ColumnWidthTakesThreeToSeventySevenAndRespillsTexts) {
    PutText(1, 1, std::string(25, 'T'));
    memory_console::QueueText("kb2\r");
    // The space takes away the error message. The refused number is still in the entry, so one
    // backspace removes the 2 and two remove the 78. The values 2 and 78 lie just outside the
    // limits, and 3 is the lowest width accepted.
    replies = {" \b78\r", " \b\b3\r"};
    RunCommandMenu();
    EXPECT_EQ(waits.size(), 2u);
    EXPECT_TRUE(InputLineShowed("Angiv et tal mellem 3 og 77."));
    EXPECT_EQ(sheet.columnWidths[1], 3);
    EXPECT_TRUE(sheet.modified);
    // 22 characters left over after A: B and C take 20, D the rest.
    for (int c : {2, 3, 4}) EXPECT_TRUE(sheet.formats[c][1] & format::kSpilled) << c;
    EXPECT_FALSE(sheet.formats[5][1] & format::kSpilled);

    // At 25 the column holds the text exactly, so the spill marks to its right must go.
    memory_console::QueueText("25\r");
    SetColumnWidth(1);
    EXPECT_EQ(sheet.columnWidths[1], 25);
    for (int c : {2, 3, 4}) EXPECT_FALSE(sheet.formats[c][1] & format::kSpilled) << c;

    // A wide column at the cursor stays in view.
    screen::view.cursorColumn = 7;
    // The row numbers take 3 screen columns, and 3 + 77 = 80 fills the line. G can only be shown
    // whole if the window begins with it and shows nothing else.
    memory_console::QueueText("77\r");
    SetColumnWidth(7);
    screen::DrawChanges();
    EXPECT_EQ(sheet.columnWidths[7], 77);
    EXPECT_EQ(screen::view.firstColumn, 7);
    EXPECT_EQ(screen::view.lastVisibleColumn, 7);
}

TEST_F(CommandMenu, GotoMovesCursorAndWindowOrLeavesThemOnEsc) {
    // AX is column 26 + 24 = 50, so this is the sheet's last cell.
    memory_console::QueueText("hAX100\r");
    RunCommandMenu();
    EXPECT_EQ(screen::view.cursorColumn, 50);
    EXPECT_EQ(screen::view.cursorRow, 100);
    // The window can't go past the sheet's edge: 20 rows ending at 100 start at 81, and seven
    // columns of 10 ending at 50 start at 44.
    EXPECT_EQ(screen::view.firstRow, 81);
    EXPECT_EQ(screen::view.lastVisibleRow, 100);
    EXPECT_EQ(screen::view.firstColumn, 44);
    EXPECT_EQ(screen::view.lastVisibleColumn, 50);

    // Esc drops an address already typed but not yet entered.
    memory_console::QueueText("hB7\x1b");
    RunCommandMenu();
    EXPECT_EQ(screen::view.cursorColumn, 50);
    EXPECT_EQ(screen::view.cursorRow, 100);

    // Away from the edge the chosen cell becomes the window's top left corner. Small letters are
    // accepted in the address.
    memory_console::QueueText("hb7\r");
    RunCommandMenu();
    EXPECT_EQ(screen::view.cursorColumn, 2);
    EXPECT_EQ(screen::view.cursorRow, 7);
    EXPECT_EQ(screen::view.firstColumn, 2);
    EXPECT_EQ(screen::view.firstRow, 7);
}

TEST_F(CommandMenu, BeregnRecalculatesWhenSwitchingOnOnly) {
    PutNumber(1, 1, 2.0_r80);
    // The stored value 0 differs from the formula's 2*3, so it shows whether a recalculation has
    // taken place.
    PutFormula(2, 1, "A1*3", 0.0_r80);
    memory_console::QueueText("b");
    RunCommandMenu();
    EXPECT_FALSE(sheet.autoRecalc);
    EXPECT_EQ(memory_console::RowText(1).substr(72, 4), "    ");
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 0.0_r80);

    memory_console::QueueText("b");
    RunCommandMenu();
    EXPECT_TRUE(sheet.autoRecalc);
    EXPECT_EQ(memory_console::RowText(1).substr(72, 4), "Auto");
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 6.0_r80);
}

TEST_F(CommandMenu, SletDeletesTheCursorCellAndRecalculates) {
    PutNumber(1, 1, 5.0_r80);
    PutFormula(2, 1, "A1+1", 6.0_r80);
    // In the main menu s deletes the cell at once, without a question; only after a does it mean
    // clearing the sheet.
    memory_console::QueueText("s");
    RunCommandMenu();
    EXPECT_EQ(CellAt(1, 1), nullptr);
    // The deleted A1 counts as 0 in the formula, so B1 goes from 6 to 0 + 1 = 1.
    EXPECT_EQ(RecordValue(CellAt(2, 1)), 1.0_r80);
    EXPECT_TRUE(sheet.modified);
}

TEST_F(CommandMenu, EditOpensTheEditorOnTheCursorCell) {
    PutText(1, 1, "abc");
    // The editor starts with the cell's text and the cursor behind it, so the X is added at the
    // end instead of replacing abc.
    memory_console::QueueText("eX\r");
    RunCommandMenu();
    EXPECT_EQ(RecordText(CellAt(1, 1)), "abcX");
}

}  // namespace

}  // namespace commands
