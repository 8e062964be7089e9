// The program's spine: start-up, the main key loop with cursor navigation, and the end.
#include "app/main_loop.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "app/kit_failure.h"
#include "commands/command_menu.h"
#include "commands/sheet_file.h"
#include "console/console.h"
#include "core/cell_store.h"
#include "core/key_codes.h"
#include "core/memory_reserve.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "graphs/graph_menu.h"
#include "input/cell_entry.h"
#include "input/error_message.h"
#include "input/key_reader.h"
#include "kit/graphics_screen.h"
#include "screen/grid_display.h"
#include "screen/screen_helpers.h"

bool quitRequested = false;

namespace {

constexpr int kGridLeft = 4;
constexpr int kGridTop = 3;
constexpr int kScreenRight = 80;

int VisibleRows() {
    return sheet.visibleRows;
}
int GridBottom() {
    return VisibleRows() + 2;
}

std::uint16_t U16(int value) {
    return static_cast<std::uint16_t>(value);
}

bool StartsTypedEntry(KeyCode key) {
    return (key >= 32 && key <= 126) || keys::IsDanishLetter(key);
}

using KeyAction = void (*)();

void EditCell() {
    EditCurrentCell(sheet.currentCell);
}

// The keys of the main loop besides F1 and typing.
struct KeyBinding {
    KeyCode key;
    KeyAction action;
};
constexpr KeyBinding kKeyBindings[] = {
    {keys::kF2, EditCell},
    {keys::kDel, DeleteCurrentCell},  // the same as the menu's "Slet"
    {keys::kUp, MoveCursorUp},
    {keys::kDown, MoveCursorDown},
    {keys::kLeft, MoveCursorLeft},
    {keys::kRight, MoveCursorRight},
    {keys::kPgUp, PageUp},
    {keys::kPgDn, PageDown},
    {keys::kHome, GoHome},
    {keys::kEnd, GoEnd},
    {keys::kCtrlLeft, PageLeft},
    {keys::kCtrlRight, PageRight},
};

KeyAction ActionOf(KeyCode key) {
    for (const KeyBinding& binding : kKeyBindings)
        if (binding.key == key) return binding.action;
    return nullptr;
}

void UnhighlightCursor() {
    DisplayCell(sheet.cursorColumn, sheet.cursorRow, false);
}

// One key of the main loop, read and acted on.
void HandleKey() {
    DisplayCell(sheet.cursorColumn, sheet.cursorRow, true);
    sheet.currentCell = CellAt(sheet.cursorColumn, sheet.cursorRow);
    ShowCellStatus();
    console::PlaceCursor(1, InputLineRow());
    const KeyCode key = ReadKeyCode();
    if (key == keys::kF1) {
        if (RunCommandMenu()) quitRequested = true;
    } else if (const KeyAction action = ActionOf(key)) {
        action();
    } else if (StartsTypedEntry(key)) {
        StartTypedEntry(key);
        MoveCursorDown();  // also after a cancelled entry
    }
}

// The system refused memory to the action (outside the cell store, whose constructors report
// it themselves). The action stops where it was: the sheet's own changes are made so that they
// are whole whenever memory can run out, and what the screen showed is drawn anew where it was.
void RefuseForLackOfMemory() {
    memory_reserve::GiveBack();
    try {
        console::SetWindow(1, 1, console::kScreenWidth, console::ScreenHeight());
        SetCursorShape(screenHelpers.hiddenCursor);
        SetColor(15);
        console::ClearConsoleWindow();
        DrawSheetScreen();
        ShowError("Ikke nok hukommelse !");
    } catch (const std::bad_alloc&) {
        // Not even that: the next key tries again.
    }
}

}  // namespace

void StartProgram(const char* sheetName) {
    InitCellStore();
    InitScreenHelpers();
    InitFormulaEngine();
    InitGraphModule();
    kit::SetKitErrorHandler(OfferSaveAtKitError);
    console::state.breakCheck = false;  // Ctrl-Break now only yields key code 3
    SetColor(15);
    console::ClearConsoleWindow();
    ResetSheet();
    sheet.modified = false;
    ResetScreen();
    RemoveLeftoverTemporaryFiles(sheetName != nullptr ? sheetName : "");
    if (sheetName != nullptr && sheetName[0] != '\0') LoadSheetNamedOnCommandLine(sheetName);
    ClearInputLine();
}

void RunMainLoop() {
    quitRequested = false;
    ClearInputLine();
    do {
        memory_reserve::Take();
        try {
            HandleKey();
        } catch (const std::bad_alloc&) {
            RefuseForLackOfMemory();
        }
    } while (!quitRequested);
}

void EndProgram() {
    SetColor(7);
    console::SetTextMode(screenHelpers.savedTextMode);
    SetCursorShape(screenHelpers.startupCursor);
}

void MoveCursorUp() {
    UnhighlightCursor();
    if (sheet.cursorRow > sheet.firstRow) {
        --sheet.cursorRow;
    } else if (sheet.firstRow > 1) {
        ScrollRegion(ScrollDown, 1, kGridLeft, kGridTop, kScreenRight, GridBottom(), 15);
        --sheet.firstRow;
        DrawRow(sheet.firstRow, false);
        --sheet.cursorRow;
        AnchorRowsAtTop();
    }
}

void MoveCursorDown() {
    UnhighlightCursor();
    if (sheet.cursorRow < sheet.lastVisibleRow) {
        ++sheet.cursorRow;
    } else if (sheet.lastVisibleRow < kRows) {
        ScrollRegion(ScrollUp, 1, kGridLeft, kGridTop, kScreenRight, GridBottom(), 15);
        ++sheet.firstRow;
        ++sheet.cursorRow;
        AnchorRowsAtTop();
        DrawRow(sheet.lastVisibleRow, false);
    }
}

void MoveCursorLeft() {
    UnhighlightCursor();
    if (sheet.cursorColumn > sheet.firstColumn) {
        --sheet.cursorColumn;
        return;
    }
    if (sheet.firstColumn <= 1) return;
    const int oldFirst = sheet.firstColumn;
    --sheet.cursorColumn;
    --sheet.firstColumn;
    LayoutColumnsFromFirst();
    LayoutColumnsFromLast();
    // The columns from the old first one on move right to their new places.
    if (oldFirst <= sheet.lastVisibleColumn && oldFirst >= sheet.firstColumn) {
        const int shift = sheet.columnX[oldFirst - sheet.firstColumn] - kGridLeft;
        ScrollRegion(ScrollRight, shift, kGridLeft, kGridTop, kScreenRight, GridBottom(), 15);
    }
    ClearRightOfGrid();
    for (int column = sheet.firstColumn; column < oldFirst && column <= sheet.lastVisibleColumn;
         ++column)
        DrawColumn(column, false);
}

void MoveCursorRight() {
    UnhighlightCursor();
    if (sheet.cursorColumn < sheet.lastVisibleColumn) {
        ++sheet.cursorColumn;
        return;
    }
    if (sheet.lastVisibleColumn >= kColumns) return;
    const int oldFirst = sheet.firstColumn;
    const int oldLast = sheet.lastVisibleColumn;
    std::uint8_t oldX[sizeof sheet.columnX];
    std::memcpy(oldX, sheet.columnX, sizeof oldX);
    ++sheet.cursorColumn;
    ++sheet.lastVisibleColumn;
    LayoutColumnsFromLast();
    LayoutColumnsFromFirst();
    const int newFirst = sheet.firstColumn;
    if (newFirst < oldFirst) {
        // The window cannot grow to the left by stepping right; should it, nothing on screen
        // can be reused.
        DrawGrid(false);
        return;
    }
    // The columns that stay visible move left to their new places.
    if (oldLast >= newFirst) {
        const int shift = oldX[newFirst - oldFirst] - kGridLeft;
        ScrollRegion(ScrollLeft, shift, kGridLeft, kGridTop, kScreenRight, GridBottom(), 15);
    }
    ClearRightOfGrid();
    for (int column = oldLast + 1; column <= sheet.lastVisibleColumn; ++column)
        DrawColumn(column, false);
}

void PageUp() {
    const int rows = VisibleRows();
    if (sheet.cursorRow <= rows) {
        sheet.cursorRow = 1;
        sheet.firstRow = 1;
    } else if (sheet.firstRow <= rows) {
        sheet.cursorRow = U16(sheet.cursorRow - sheet.firstRow + 1);  // keeps its place on screen
        sheet.firstRow = 1;
    } else {
        sheet.cursorRow = U16(sheet.cursorRow - rows);
        sheet.firstRow = U16(sheet.firstRow - rows);
    }
    AnchorRowsAtTop();
    DrawGrid(false);
}

void PageDown() {
    const int rows = VisibleRows();
    const int lastFirst = kRows + 1 - rows;
    int first = sheet.firstRow + rows;
    int cursor = sheet.cursorRow + rows;
    if (first > kRows && cursor > kRows) {
        cursor = kRows;
        first = lastFirst;
    } else if (first > lastFirst) {
        cursor -= first - lastFirst;  // keeps its place on screen
        first = lastFirst;
    }
    sheet.firstRow = U16(first);
    sheet.cursorRow = U16(cursor);
    AnchorRowsAtTop();
    DrawGrid(false);
}

void GoHome() {
    HomeWindow();
    DrawGrid(false);
}

void GoEnd() {
    sheet.cursorColumn = sheet.lastColumn;
    sheet.cursorRow = sheet.lastRow;
    sheet.lastVisibleColumn = sheet.lastColumn;
    sheet.lastVisibleRow = sheet.lastRow;
    AnchorRowsAtBottom();
    LayoutColumnsFromLast();
    LayoutColumnsFromFirst();
    DrawGrid(false);
}

void PageLeft() {
    UnhighlightCursor();
    if (sheet.firstColumn == 1) {
        sheet.cursorColumn = 1;
        return;
    }
    sheet.cursorColumn = U16(sheet.firstColumn - 1);
    sheet.lastVisibleColumn = sheet.cursorColumn;
    LayoutColumnsFromLast();
    LayoutColumnsFromFirst();
    DrawGrid(false);
}

void PageRight() {
    UnhighlightCursor();
    if (sheet.lastVisibleColumn == kColumns) {
        sheet.cursorColumn = kColumns;
        return;
    }
    sheet.cursorColumn = U16(sheet.lastVisibleColumn + 1);
    sheet.firstColumn = sheet.cursorColumn;
    LayoutColumnsFromFirst();
    LayoutColumnsFromLast();
    DrawGrid(false);
}
