// Stand-in until the command menu lands: F1 followed by Q quits.
#include "commands/command_menu.h"

#include "core/main_loop.h"
#include "input/key_reader.h"

void RunCommandMenu() {
    KeyCode key = ReadKeyCode();
    if (key == 'Q' || key == 'q') quitRequested = true;
}
void RunSheetMenu() {}
void RunColumnMenu() {}
void RunRowMenu() {}
void AskSaveChanges() {}
void ClearSheet() {}
void DeleteCurrentCell() {}
void GotoCell() {}
void FormatRange() {}
void SetColumnWidth(int) {}
void ToggleAutoRecalc() {}
