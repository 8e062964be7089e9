#pragma once
// The F1 command menu and its submenus.

void RunCommandMenu();
void RunSheetMenu();
void RunColumnMenu();
void RunRowMenu();
void AskSaveChanges();
void ClearSheet();
void DeleteCurrentCell();
void GotoCell();
void FormatRange();
void SetColumnWidth(int column);
void ToggleAutoRecalc();
