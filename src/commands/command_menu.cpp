// The F1 command menu, its submenus and the simple commands behind them.
#include "commands/command_menu.h"

#include <utility>

#include "commands/insert_delete.h"
#include "commands/printing.h"
#include "commands/settings_menu.h"
#include "commands/sheet_file.h"
#include "console/console.h"
#include "console/cp865.h"
#include "core/grid_display.h"
#include "core/main_loop.h"
#include "core/screen_helpers.h"
#include "core/sheet.h"
#include "formula/copy_formula.h"
#include "formula/recalc.h"
#include "graphs/graph_menu.h"
#include "input/cell_entry.h"
#include "input/key_reader.h"

namespace {

bool AskYes(std::string_view question, bool& yes) {
    char answer = 'N';
    if (!AskYesNo(answer, question)) return false;
    yes = answer == 'Y';
    return true;
}

bool IsOnScreen(int column, int row) {
    return column >= sheet.firstColumn && column <= sheet.lastVisibleColumn &&
           row >= sheet.firstRow && row <= sheet.lastVisibleRow;
}

}  // namespace

void RunCommandMenu() {
    int choice = ChooseMenuLetter(
        "Ark, Format, Slet, Hop, Kolonne, Række, Edit, Diverse, Beregn, Tegn, Quit"_cp,
        "AFSHKREDBTQ");
    switch (choice) {
        case 1:
            RunSheetMenu();
            break;
        case 2:
            FormatRange();
            break;
        case 3:
            DeleteCurrentCell();
            break;
        case 4:
            GotoCell();
            break;
        case 5:
            RunColumnMenu();
            break;
        case 6:
            RunRowMenu();
            break;
        case 7:
            EditCurrentCell(sheet.currentCell);
            break;
        case 8:
            RunSettingsMenu();
            break;
        case 9:
            ToggleAutoRecalc();
            break;
        case 10:
            RunGraph();
            ResetScreen();
            break;
        case 11:
            // Declining the save still quits; a save that failed keeps the sheet open.
            if (AskSaveChanges()) quitRequested = true;
            break;
        default:
            break;
    }
    console::PlaceCursor(1, PromptLineRow());
    console::ClearToLineEnd();
}

void RunSheetMenu() {
    switch (ChooseMenuLetter("Hent, Gem, Udskriv, Slet", "HGUS")) {
        case 1:
            if (AskSaveChanges()) LoadSheet("");
            break;
        case 2:
            SaveSheet();
            break;
        case 3:
            PrintSheet();
            break;
        case 4:
            if (AskSaveChanges()) ClearSheet();
            break;
        default:
            break;
    }
}

void RunColumnMenu() {
    switch (ChooseMenuLetter("Indsæt, Slet, Bredde, Kopier"_cp, "ISBK")) {
        case 1:
            InsertColumn(sheet.cursorColumn);
            break;
        case 2:
            DeleteColumn(sheet.cursorColumn);
            break;
        case 3:
            SetColumnWidth(sheet.cursorColumn);
            break;
        case 4:
            CopyFormulaDown(sheet.cursorColumn, sheet.cursorRow);
            break;
        default:
            break;
    }
}

void RunRowMenu() {
    switch (ChooseMenuLetter("Indsæt, Slet, Kopier"_cp, "ISK")) {
        case 1:
            InsertRow(sheet.cursorRow);
            break;
        case 2:
            DeleteRow(sheet.cursorRow);
            break;
        case 3:
            CopyFormulaRight(sheet.cursorColumn, sheet.cursorRow);
            break;
        default:
            break;
    }
}

bool AskSaveChanges() {
    if (!sheet.modified) return true;
    bool yes = false;
    if (AskYes("Gem regnearket?", yes) && yes) return SaveSheet() != SaveOutcome::Failed;
    return true;
}

void ClearSheet() {
    // The bounds are read afresh: deleting shrinks the extent as it goes.
    for (int r = 1; r <= sheet.lastRow; ++r)
        for (int c = 1; c <= sheet.lastColumn; ++c) DeleteCell(c, r, false);
    ResetSheet();
    ResetPrinterSettings();
    LayoutColumnsFromFirst();
    AnchorRowsAtTop();
    DrawGrid(false);
    ShowAutoIndicator(sheet.autoRecalc);
    ShowFormulaIndicator(sheet.formulaView);
    ShowFreeMemory();
    sheet.modified = false;
}

void DeleteCurrentCell() {
    DeleteCell(sheet.cursorColumn, sheet.cursorRow, true);
    ShowFreeMemory();
    if (sheet.autoRecalc) RecalculateSheet();
}

void GotoCell() {
    ShowPrompt("Angiv celle, der skal flyttes til:");
    int column = sheet.cursorColumn, row = sheet.cursorRow;
    if (!AskCellAddress(column, row)) return;
    sheet.cursorColumn = static_cast<std::uint16_t>(column);
    sheet.cursorRow = static_cast<std::uint16_t>(row);
    sheet.firstColumn = sheet.cursorColumn;
    sheet.firstRow = sheet.cursorRow;
    AnchorRowsAtTop();
    LayoutColumnsFromFirst();
    LayoutColumnsFromLast();
    DrawGrid(false);
}

void FormatRange() {
    int firstColumn = sheet.cursorColumn, firstRow = sheet.cursorRow;
    int lastColumn = firstColumn, lastRow = firstRow;
    ShowPrompt("Angiv første celle der skal formateres:"_cp);
    if (!AskCellAddress(firstColumn, firstRow)) return;
    ShowPrompt("Angiv sidste celle der skal formateres:"_cp);
    if (!AskCellAddress(lastColumn, lastRow)) return;
    if (firstColumn > lastColumn) std::swap(firstColumn, lastColumn);
    if (firstRow > lastRow) std::swap(firstRow, lastRow);

    bool right = false, exponent = false, thousands = false;
    if (!AskYes("Ønskes cellerne højrestillet?"_cp, right)) return;
    if (!AskYes("Ønskes tal i EXP-notation?"_cp, exponent)) return;
    if (!AskYes("Ønskes komma for hver 1000"_cp, thousands)) return;
    int decimals = 2;
    if (!exponent) {
        ShowPrompt("Hvor mange decimaler?");
        if (!AskNumber(decimals, 0, 8)) return;
    }
    auto newFormat = static_cast<std::uint8_t>((right ? format::kRightJustify : 0) |
                                               (exponent ? format::kExponent : 0) |
                                               (thousands ? format::kThousands : 0) | decimals);

    for (int c = firstColumn; c <= lastColumn; ++c) {
        for (int r = firstRow; r <= lastRow; ++r) {
            sheet.formats[c][r] =
                static_cast<std::uint8_t>((sheet.formats[c][r] & format::kSpilled) | newFormat);
            if (IsOnScreen(c, r)) DisplayCell(c, r, false);
        }
    }
    sheet.modified = true;
}

void SetColumnWidth(int column) {
    ShowPrompt("Angiv ny kolonnebredde:");
    int width = 0;
    if (!AskNumber(width, 3, 77)) return;
    sheet.columnWidths[column] = static_cast<std::uint8_t>(width);
    LayoutColumnsFromFirst();
    if (column > sheet.lastVisibleColumn) {
        sheet.lastVisibleColumn = static_cast<std::uint16_t>(column);
        LayoutColumnsFromLast();
        LayoutColumnsFromFirst();
    }
    // Texts spill by the widths they cross, so every row's spill is worked out anew.
    for (int r = 1; r <= sheet.lastRow; ++r) {
        const CellRecord* record = sheet.cells[column][r];
        bool text = record != nullptr && RecordKind(record) == TextCell;
        ClearSpill(text ? column + 1 : column, r, false);
        RespillFromLeft(column, r, false);
    }
    DrawGrid(false);
    sheet.modified = true;
}

void ToggleAutoRecalc() {
    ShowAutoIndicator(!sheet.autoRecalc);
}
