#pragma once
// Screen helpers: colour translation, cursor shapes, block moves and the three bottom lines
// (cell status, prompt and input line), including the standard error message.

#include <cstdint>
#include <string>
#include <string_view>

namespace screen {

struct ScreenHelpers {
    bool colorDisplay = true;
    std::uint8_t colorTable[256]{};
    std::uint16_t hiddenCursor = 0x2000;
    std::uint16_t normalCursor = 0x0607;
    std::uint16_t insertCursor = 0x0507;
    std::uint16_t startupCursor = 0x0607;
    int savedTextMode = 3;
    // A note beside the cell status (ShowStatusNote): on the line, and kept by the next
    // ShowCellStatus.
    bool statusNoteShown = false;
    bool statusNoteKept = false;
};

extern ScreenHelpers screenHelpers;

enum ScrollDirection { ScrollLeft = 0, ScrollRight = 1, ScrollUp = 2, ScrollDown = 3 };

// Restores the output window to the whole sheet screen.
void FullWindow();
void DetectVideo();
void BuildColorTable(bool monochrome);
bool HasEgaAdapter();
void SetColor(std::uint8_t color);
// Writes the program's own text (its control characters act).
void WriteAt(std::string_view text, int x, int y);
// Writes a text from a file or from typing: every byte shows as its glyph.
void WriteGlyphsAt(std::string_view text, int x, int y);
void ScrollRegion(int direction, int amount, int x1, int y1, int x2, int y2, std::uint8_t color);
void MoveScreenBlock(int sx1, int sy1, int sx2, int sy2, int dx, int dy);
void SetCursorShape(std::uint16_t shape);
std::uint16_t ExchangeCursorShape(std::uint16_t shape);
void ShowEditCursor(bool insert);
void ShowCellStatus();
// A note on the cell status line right of the cell's status (code page 865, at most 56
// characters), for the user to read until the next key: the main loop's next ShowCellStatus
// keeps it, the one after clears it.
void ShowStatusNote(std::string_view text);
void ShowPrompt(std::string_view text);
void ClearInputLine();

// Screen rows of the three bottom lines.
int StatusLineRow();
int PromptLineRow();
int InputLineRow();

}  // namespace screen
