#pragma once

// The program's spine: start-up, the main key loop, and the end.

namespace app {

extern bool quitRequested;

// Start-up steps up to the main loop; the optional sheet name is loaded (may be empty). False
// when the system refused memory before the sheet screen was up: the program cannot run. Memory
// refused while the sheet is loaded is shown as in the main loop, and the program starts on the
// empty sheet.
bool StartProgram(const char* sheetName);
void RunMainLoop();
// The end sequence: colour, text mode and cursor shape back as found at start.
void EndProgram();

}  // namespace app
