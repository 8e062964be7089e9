// The settings menu: its line by the display, recalculation now, the formula view, and the
// printer model with its sequences, reset by clearing and by loading.
#include "commands/settings_menu.h"

#include <fstream>

#include "command_test_support.h"
#include "commands/sheet_file.h"
#include "console/cp865.h"
#include "screen/change_display.h"
#include "screen/screen_helpers.h"
#include "screen/screen_start.h"

namespace commands {

using console::operator""_cp;

namespace memory_console = console::memory_console;

using core::sheet;

namespace {

using command_test::CommandTest;
using command_test::PutFormula;
using command_test::PutNumber;

class SettingsMenu : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        StartDisplay(false);
    }
    // The printer settings are global, so a test that ends on MP180 would otherwise hand that
    // model to the next one.
    void TearDown() override {
        ResetPrinterSettings();
        CommandTest::TearDown();
    }
    // The console and screen helpers started again on a display with or without EGA.
    void StartDisplay(bool ega) {
        // The order matters: the old console is closed before another is installed, and the screen
        // helpers start only once the new one is in place. The hook captures this fixture, so it
        // is tied to the running test.
        console::CloseConsole();
        memory_console::Options options;
        options.ega = ega;
        console::InitConsole(memory_console::Install(options));
        memory_console::state.onEmptyQueue = [this] { OnEmptyQueue(); };
        screen::InitScreenHelpers();
        screen::ResetScreen();
    }
    static std::string Trimmed(std::string row) {
        // For a row of blanks only, the search gives npos; adding 1 wraps to 0 and the whole row
        // is erased.
        row.erase(row.find_last_not_of(' ') + 1);
        return row;
    }
    static void ExpectModel(PrinterModel model, std::string_view wide, std::string_view end) {
        EXPECT_EQ(printerSettings.printerModel, model);
        EXPECT_EQ(printerSettings.widePrintSequence, wide);
        EXPECT_EQ(printerSettings.printEndSequence, end);
    }
};

TEST_F(SettingsMenu, TheLineHasTheFourthItemOnlyWithEga) {
    struct Case {
        bool ega;
        std::string line;
    } cases[] = {{false, "Beregn, Formel, Skift printer"},
                 {true, "Beregn, Formel, Skift printer , Toggle 43-line mode"}};
    for (const Case& c : cases) {
        StartDisplay(c.ega);
        waits.clear();
        replies = {"t", "x", "\x1b"};  // T is ignored where it is not offered, as is any other key
        RunSettingsMenu();
        ASSERT_FALSE(waits.empty());
        EXPECT_EQ(Trimmed(waits[0].Prompt()), c.line);
        // With EGA the T is taken and ends the menu after one wait. Without it T and x are passed
        // over and Esc ends the menu, which makes three.
        EXPECT_EQ(waits.size(), c.ega ? 1u : 3u);
    }
}

TEST_F(SettingsMenu, BeregnRecalculatesEvenWithAutomaticRecalculationOff) {
    PutNumber(1, 1, 5);
    // B1 starts with the value 0, so the 10 found later can only come from the recalculation.
    PutFormula(2, 1, "A1*2", 0);
    sheet.autoRecalc = false;
    replies = {"b"};
    RunSettingsMenu();
    // The menu's effect is looked for on the screen too, so the changes must be drawn before the
    // row is read.
    screen::DrawChanges();
    EXPECT_EQ(core::RecordValue(core::CellAt(2, 1)), 10);
    EXPECT_FALSE(sheet.autoRecalc);
    EXPECT_NE(memory_console::RowText(3).find("10.00"), std::string::npos);
}

TEST_F(SettingsMenu, FormelSwitchesTheFormulaViewAndBack) {
    // The value 5 is stored with the formula, so the normal view can show 5.00 without a
    // recalculation.
    PutFormula(1, 1, "2+3", 5);
    const std::string kIndicator = "Formel";
    replies = {"f"};
    RunSettingsMenu();
    screen::DrawChanges();
    EXPECT_TRUE(sheet.formulaView);
    EXPECT_EQ(memory_console::RowText(1).substr(64, 6), kIndicator);
    // Three characters of row number come first, then column A in width 10: 7 blanks and the 3
    // characters of the formula.
    EXPECT_EQ(memory_console::RowText(3).substr(3, 10), "       2+3");
    replies = {"f"};
    RunSettingsMenu();
    screen::DrawChanges();
    EXPECT_FALSE(sheet.formulaView);
    EXPECT_EQ(memory_console::RowText(1).substr(64, 6), "      ");
    EXPECT_EQ(memory_console::RowText(3).substr(3, 10), "      5.00");
    EXPECT_FALSE(sheet.modified);
}

TEST_F(SettingsMenu, SkiftPrinterAsksAndSwitchesBothSequences) {
    ExpectModel(PrinterModel::MP140, "\x1bQ", "\x1bN");
    struct Case {
        std::string answer;
        std::string_view question;
        PrinterModel model;
        std::string wide, end;
    } cases[] = {
        {"n", "Ønsker du at ændre til  MP180 ?"_cp, PrinterModel::MP140, "\x1bQ", "\x1bN"},
        {"\x1b", "Ønsker du at ændre til  MP180 ?"_cp, PrinterModel::MP140, "\x1bQ", "\x1bN"},
        {"y", "Ønsker du at ændre til  MP180 ?"_cp, PrinterModel::MP180, "\x1d", "\x1e"},
        {"n", "Ønsker du at ændre til  MP140 ?"_cp, PrinterModel::MP180, "\x1d", "\x1e"},
        {"J", "Ønsker du at ændre til  MP140 ?"_cp, PrinterModel::MP140, "\x1bQ", "\x1bN"},
    };
    // The cases build on each other and must keep their order: each starts with the model the one
    // before left. The refusals keep MP140, y goes to MP180, n stays there and J goes back, while
    // the question names the model not in use.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        waits.clear();
        replies = {"s", c.answer};
        RunSettingsMenu();
        // The first wait is the menu's own, the second the question's.
        ASSERT_EQ(waits.size(), 2u);
        // One character more than the question is compared, so that the blank after it is checked
        // as well.
        EXPECT_EQ(waits[1].Prompt().substr(0, c.question.size() + 1),
                  std::string(c.question) + " ");
        ExpectModel(c.model, c.wide, c.end);
    }
    EXPECT_FALSE(sheet.modified);
}

TEST_F(SettingsMenu, ClearingAndLoadingGoBackToMp140) {
    replies = {"j"};
    SwitchPrinterModel();
    ClearSheet();
    ExpectModel(PrinterModel::MP140, "\x1bQ", "\x1bN");

    // Encoded after the clearing, the file holds an empty sheet. The inner block closes the
    // stream, so the bytes are on disk before the sheet is loaded.
    const std::string file = sheet_file::EncodeSheet();
    {
        std::ofstream out("a.QRB", std::ios::binary);
        out << file;
    }
    // MP180 is chosen again so that the return to MP140 must come from the loading and not from
    // the earlier clearing.
    replies = {"j"};
    SwitchPrinterModel();
    LoadSheet("a");
    ExpectModel(PrinterModel::MP140, "\x1bQ", "\x1bN");
}

}  // namespace

}  // namespace commands
