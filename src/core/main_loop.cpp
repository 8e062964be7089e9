// Stand-in until the main loop lands.
#include "core/main_loop.h"

// The quit flag starts false and nothing here sets it; RunMainLoop returns immediately, and the
// other functions do nothing.
bool quitRequested = false;

void StartProgram(const char*) {}
void RunMainLoop() {}
void EndProgram() {}
void MoveCursorUp() {}
void MoveCursorDown() {}
void MoveCursorLeft() {}
void MoveCursorRight() {}
void PageUp() {}
void PageDown() {}
void GoHome() {}
void GoEnd() {}
void PageLeft() {}
void PageRight() {}
