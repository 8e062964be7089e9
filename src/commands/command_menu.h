#pragma once

// The F1 command menu and its submenus.

namespace commands {

// True when the user chose Quit (and the sheet is saved or the save declined).
bool RunCommandMenu();
void RunSheetMenu();
void RunColumnMenu();
void RunRowMenu();
// False when the user asked for the save and it failed: the caller then keeps the sheet.
bool AskSaveChanges();
void ClearSheet();
void DeleteCurrentCell();
void GotoCell();
void FormatRange();
void SetColumnWidth(int column);
void ToggleAutoRecalc();

}  // namespace commands
