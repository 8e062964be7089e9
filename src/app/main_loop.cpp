// The program's spine: start-up, the main key loop, and the end.
#include "app/main_loop.h"

#include <new>

#include "app/kit_failure.h"
#include "commands/command_menu.h"
#include "commands/history_commands.h"
#include "commands/paste_command.h"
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
#include "operations/history.h"
#include "screen/change_display.h"
#include "screen/grid_display.h"
#include "screen/navigation.h"
#include "screen/screen_helpers.h"
#include "screen/screen_start.h"
#include "screen/sheet_view.h"

namespace app {

using screen::screenHelpers;
using screen::SetColor;

namespace keys = core::keys;
using core::KeyCode;

bool quitRequested = false;

namespace {

bool StartsTypedEntry(KeyCode key) {
    return (key >= 32 && key <= 126) || keys::IsDanishLetter(key);
}

using KeyAction = void (*)();

void EditCell() {
    input::EditCurrentCell(core::CellAt(screen::view.cursorColumn, screen::view.cursorRow));
}

// The keys of the main loop besides F1 and typing.
struct KeyBinding {
    KeyCode key;
    KeyAction action;
};
constexpr KeyBinding kKeyBindings[] = {
    {keys::kF2, EditCell},
    {keys::kDel, commands::DeleteCurrentCell},  // the same as the menu's "Slet"
    {keys::kUp, screen::MoveCursorUp},
    {keys::kDown, screen::MoveCursorDown},
    {keys::kLeft, screen::MoveCursorLeft},
    {keys::kRight, screen::MoveCursorRight},
    {keys::kPgUp, screen::PageUp},
    {keys::kPgDn, screen::PageDown},
    {keys::kHome, screen::GoHome},
    {keys::kEnd, screen::GoEnd},
    {keys::kCtrlLeft, screen::PageLeft},
    {keys::kCtrlRight, screen::PageRight},
    {keys::kCtrlZ, commands::UndoLastStep},
    {keys::kCtrlY, commands::RedoUndoneStep},
};

KeyAction ActionOf(KeyCode key) {
    for (const KeyBinding& binding : kKeyBindings)
        if (binding.key == key) return binding.action;
    return nullptr;
}

constexpr int kWheelRows = 3;

// A mouse report or a paste on the sheet. Shift-clicks are the terminal's selection.
void HandleEvent(const console::InputEvent& event) {
    using console::MouseAction;
    if (event.kind == console::InputEvent::Kind::kPaste) {
        commands::PasteAtCursor(event.paste);
        return;
    }
    if (event.kind != console::InputEvent::Kind::kMouse || event.mouse.shift) return;
    if (event.mouse.action == MouseAction::kWheelUp) {
        screen::ScrollWindow(-kWheelRows);
    } else if (event.mouse.action == MouseAction::kWheelDown) {
        screen::ScrollWindow(kWheelRows);
    } else if (input::IsClick(event)) {
        screen::ClickAt(event.mouse.column, event.mouse.row);
    }
}

// One key of the main loop, read and acted on.
void HandleKey() {
    screen::DrawChanges();
    operations::NotePlace(screen::CurrentPlace());
    screen::DisplayCell(screen::view.cursorColumn, screen::view.cursorRow, true);
    screen::ShowCellStatus();
    console::PlaceCursor(1, screen::InputLineRow());
    const KeyCode key = input::ReadKeyOrEvent();
    if (key == keys::kEvent) {
        const console::InputEvent event = console::LastEvent();  // questions read on
        HandleEvent(event);
    } else if (key == keys::kF1) {
        if (commands::RunCommandMenu()) quitRequested = true;
    } else if (const KeyAction action = ActionOf(key)) {
        action();
    } else if (StartsTypedEntry(key)) {
        input::StartTypedEntry(key);
        screen::DrawChanges();
        screen::MoveCursorDown();  // also after a cancelled entry
    }
    screen::DrawChanges();
}

// The system refused memory to the action (outside the cell store, whose constructors report
// it themselves). The action stops where it was: the sheet's own changes are made so that they
// are whole whenever memory can run out, and what the screen showed is drawn anew where it was.
void RefuseForLackOfMemory() {
    core::memory_reserve::GiveBack();
    try {
        console::SetWindow(1, 1, console::kScreenWidth, console::ScreenHeight());
        screen::SetCursorShape(screenHelpers.hiddenCursor);
        SetColor(15);
        console::ClearConsoleWindow();
        screen::DrawSheetScreen();
        input::ShowError("Ikke nok hukommelse !");
    } catch (const std::bad_alloc&) {
        // Not even that: the next key tries again.
    }
}

}  // namespace

bool StartProgram(const char* sheetName) {
    try {
        core::InitCellStore();
        screen::InitScreenHelpers();
        formula::InitFormulaEngine();
        graphs::InitGraphModule();
        kit::SetKitErrorHandler(OfferSaveAtKitError);
        console::SetBreakCheck(false);  // Ctrl-Break now only yields key code 3
        SetColor(15);
        console::ClearConsoleWindow();
        operations::StartAfresh();
        screen::ResetScreen();
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A sheet that cannot be loaded for lack of memory is refused as in the main loop: the
    // file stays as it is, and the program goes on with the empty sheet.
    core::memory_reserve::Take();
    try {
        commands::RemoveLeftoverTemporaryFiles(sheetName != nullptr ? sheetName : "");
        if (sheetName != nullptr && sheetName[0] != '\0')
            commands::LoadSheetNamedOnCommandLine(sheetName);
        screen::ClearInputLine();
    } catch (const std::bad_alloc&) {
        RefuseForLackOfMemory();
    }
    return true;
}

void RunMainLoop() {
    quitRequested = false;
    core::memory_reserve::Take();
    try {
        screen::ClearInputLine();
    } catch (const std::bad_alloc&) {
        RefuseForLackOfMemory();
    }
    do {
        core::memory_reserve::Take();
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
    screen::SetCursorShape(screenHelpers.startupCursor);
}

}  // namespace app
