// The F1 command menu, its submenus and the simple commands behind them.
#include "commands/command_menu.h"

#include "commands/copy_formula.h"
#include "commands/insert_delete.h"
#include "commands/printing.h"
#include "commands/settings_menu.h"
#include "commands/sheet_file.h"
#include "console/console.h"
#include "console/cp865.h"
#include "core/sheet.h"
#include "graphs/graph_menu.h"
#include "input/cell_entry.h"
#include "input/error_message.h"
#include "input/key_reader.h"
#include "input/operation_display.h"
#include "input/recalculation.h"
#include "operations/cell_operations.h"
#include "operations/sheet_operations.h"
#include "screen/grid_display.h"
#include "screen/navigation.h"
#include "screen/screen_helpers.h"
#include "screen/screen_layout.h"
#include "screen/sheet_view.h"

namespace commands {

using console::operator""_cp;

using input::AskCellAddress;

using screen::ShowPrompt;

namespace format = core::format;
using core::sheet;

namespace {

// False means the question was left unanswered; 'yes' then keeps the caller's value, so test the
// result before reading it.
bool AskYes(std::string_view question, bool& yes) {
    char answer = 'N';
    if (!input::AskYesNo(answer, question)) return false;
    yes = answer == 'Y';
    return true;
}

}  // namespace

namespace {

// A menu item's action; true when it asks the program to end.
using MenuAction = bool (*)();

// Runs the action of the chosen letter (0 is Esc: nothing).
bool RunMenu(std::string_view text, std::string_view letters, const MenuAction* actions) {
    const int choice = input::ChooseMenuLetter(text, letters);
    // The choice counts from 1, so each table of actions must follow the order of its letters:
    // with "HGUS", G gives 2 and runs actions[1], which is Save.
    return choice > 0 && actions[choice - 1]();
}

// Turns a command without a result into a menu action; the fixed false keeps the program running
// after it.
template <void (*Command)()>
bool Do() {
    Command();
    return false;
}

bool EditCell() {
    input::EditCurrentCell(core::CellAt(screen::view.cursorColumn, screen::view.cursorRow));
    return false;
}
// The graph screen takes the console for a while; the sheet comes back in the layout it had.
bool Graph() {
    const screen::ScreenLayout layout = screen::CurrentLayout();
    graphs::RunGraph();
    screen::ReturnToLayout(layout);
    screen::ResetScreen();
    return false;
}
// Declining the save still quits; a save that failed keeps the sheet open.
bool Quit() {
    // The only action here that can return true, which RunCommandMenu passes to its caller as the
    // wish to end.
    return AskSaveChanges();
}
bool Load() {
    // The empty name makes LoadSheet ask for one, so the save question comes before the file
    // prompt.
    if (AskSaveChanges()) LoadSheet("");
    return false;
}
bool Save() {
    // The outcome is dropped because SaveSheet shows its own messages and nothing here depends on
    // it.
    SaveSheet();
    return false;
}
bool Clear() {
    if (AskSaveChanges()) ClearSheet();
    return false;
}
// Commands on the cursor's column, row or cell.
template <void (*Command)(int)>
bool AtColumn() {
    Command(screen::view.cursorColumn);
    return false;
}
template <void (*Command)(int)>
bool AtRow() {
    Command(screen::view.cursorRow);
    return false;
}
template <void (*Command)(int, int)>
bool AtCell() {
    Command(screen::view.cursorColumn, screen::view.cursorRow);
    return false;
}

// Ark, Format, Slet, Hop, Kolonne, Række, Edit, Diverse, Beregn, Tegn, Quit.
constexpr MenuAction kMainActions[] = {Do<RunSheetMenu>,
                                       Do<FormatRange>,
                                       Do<DeleteCurrentCell>,
                                       Do<GotoCell>,
                                       Do<RunColumnMenu>,
                                       Do<RunRowMenu>,
                                       EditCell,
                                       Do<RunSettingsMenu>,
                                       Do<ToggleAutoRecalc>,
                                       Graph,
                                       Quit};
// Hent, Gem, Udskriv, Slet.
constexpr MenuAction kSheetActions[] = {Load, Save, Do<PrintSheet>, Clear};
// Indsæt, Slet, Bredde, Kopier.
constexpr MenuAction kColumnActions[] = {AtColumn<InsertColumn>, AtColumn<DeleteColumn>,
                                         AtColumn<SetColumnWidth>, AtCell<CopyFormulaDown>};
// Indsæt, Slet, Kopier.
constexpr MenuAction kRowActions[] = {AtRow<InsertRow>, AtRow<DeleteRow>, AtCell<CopyFormulaRight>};

}  // namespace

bool RunCommandMenu() {
    // Words, letters and kMainActions run in parallel: K is the fifth letter and starts the fifth
    // action, RunColumnMenu. A new item has to go into the same place in all three.
    const bool quit =
        RunMenu("Ark, Format, Slet, Hop, Kolonne, Række, Edit, Diverse, Beregn, Tegn, Quit"_cp,
                "AFSHKREDBTQ", kMainActions);
    // Clears what the menu or its command left on the prompt line; the submenus leave that to this
    // step.
    console::PlaceCursor(1, screen::PromptLineRow());
    console::ClearToLineEnd();
    return quit;
}

// The result of RunMenu is dropped, since none of the sheet, column and row actions returns true.
void RunSheetMenu() {
    RunMenu("Hent, Gem, Udskriv, Slet", "HGUS", kSheetActions);
}

void RunColumnMenu() {
    RunMenu("Indsæt, Slet, Bredde, Kopier"_cp, "ISBK", kColumnActions);
}

void RunRowMenu() {
    RunMenu("Indsæt, Slet, Kopier"_cp, "ISK", kRowActions);
}

bool AskSaveChanges() {
    if (!sheet.modified) return true;
    bool yes = false;
    // Only a save that ends in Failed gives false. 'yes' is read only after the question was
    // answered.
    if (AskYes("Gem regnearket?", yes) && yes) return SaveSheet() != SaveOutcome::Failed;
    return true;
}

void ClearSheet() {
    ResetPrinterSettings();
    // The qualified name matters: a bare ClearSheet() would call this function again. The
    // indicators come after it, so that they show the settings the cleared sheet has.
    input::HandOver(operations::ClearSheet());
    screen::ShowAutoIndicator(sheet.autoRecalc);
    screen::ShowFormulaIndicator(sheet.formulaView);
    screen::ShowFreeMemory();
}

void DeleteCurrentCell() {
    // Kept until the free-memory figure is redrawn, so that the figure is up to date before
    // HandOver may show a message.
    const operations::Outcome outcome = operations::DeleteCell(
        screen::view.cursorColumn, screen::view.cursorRow, input::ScreenFeedback());
    screen::ShowFreeMemory();
    input::HandOver(outcome);
}

void GotoCell() {
    ShowPrompt("Angiv celle, der skal flyttes til:");
    int column = screen::view.cursorColumn, row = screen::view.cursorRow;
    if (!AskCellAddress(column, row)) return;
    screen::JumpToCell(column, row);
}

void FormatRange() {
    int firstColumn = screen::view.cursorColumn, firstRow = screen::view.cursorRow;
    int lastColumn = firstColumn, lastRow = firstRow;
    ShowPrompt("Angiv første celle der skal formateres:"_cp);
    if (!AskCellAddress(firstColumn, firstRow)) return;
    ShowPrompt("Angiv sidste celle der skal formateres:"_cp);
    if (!AskCellAddress(lastColumn, lastRow)) return;

    // Leaving any question here returns before the sheet is touched, as only the last call changes
    // it.
    bool right = false, exponent = false, thousands = false;
    if (!AskYes("Ønskes cellerne højrestillet?"_cp, right)) return;
    if (!AskYes("Ønskes tal i EXP-notation?"_cp, exponent)) return;
    if (!AskYes("Ønskes komma for hver 1000"_cp, thousands)) return;
    int decimals = 2;
    // Exponent notation skips this question and keeps 2 decimals.
    if (!exponent) {
        ShowPrompt("Hvor mange decimaler?");
        if (!input::AskNumber(decimals, 0, 8)) return;
    }
    // Flags and decimals share one value, so the flag bits must lie clear of the numbers 0 to 8.
    // Right-justified with thousands and 2 decimals becomes kRightJustify | kThousands | 2.
    const auto newFormat = static_cast<core::CellFormat>(
        (right ? format::kRightJustify : 0) | (exponent ? format::kExponent : 0) |
        (thousands ? format::kThousands : 0) | decimals);
    input::HandOver(operations::FormatRange(firstColumn, firstRow, lastColumn, lastRow, newFormat));
}

void SetColumnWidth(int column) {
    ShowPrompt("Angiv ny kolonnebredde:");
    int width = 0;
    // Returning here leaves the column's width alone; the starting 0 is never passed on.
    if (!input::AskNumber(width, 3, 77)) return;
    input::HandOver(operations::SetColumnWidth(column, width));
}

void ToggleAutoRecalc() {
    input::SetAutoRecalc(!sheet.autoRecalc);
}

}  // namespace commands
