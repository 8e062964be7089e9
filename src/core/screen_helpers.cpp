// Stand-in until the screen helpers land.
#include "core/screen_helpers.h"

#include "console/console.h"

ScreenHelpers screenHelpers;

// The functions with empty bodies accept their arguments and change nothing on the screen.
void InitScreenHelpers() {}
void DetectVideo() {}
void BuildColorTable(bool) {}
bool HasEgaAdapter() { return false; }
// Only the stored attribute changes here; nothing is drawn.
void SetColor(std::uint8_t color) { console::state.textAttribute = color; }
void WriteAt(std::string_view text, int x, int y) {
    console::PlaceCursor(x, y);
    console::WriteText(text);
}
void ScrollRegion(int, int, int, int, int, int, std::uint8_t) {}
void MoveScreenBlock(int, int, int, int, int, int) {}
void SetCursorShape(std::uint16_t shape) { console::SetCursorShape(shape); }
// The old shape has to be read before the new one is set; a caller can hand the returned value
// back to restore it.
std::uint16_t ExchangeCursorShape(std::uint16_t shape) {
    std::uint16_t old = console::CursorShape();
    console::SetCursorShape(shape);
    return old;
}
void ShowEditCursor(bool) {}
void ShowCellStatus() {}
void ShowPrompt(std::string_view) {}
void ShowError(std::string_view) {}
void ClearInputLine() {}
int StatusLineRow() { return 23; }
int PromptLineRow() { return 24; }
int InputLineRow() { return 25; }
