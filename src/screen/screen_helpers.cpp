// Screen helpers: video detection and the colour table, cursor shapes, block moves on the
// console's screen cells, and the three bottom lines of the sheet screen.
#include "screen/screen_helpers.h"

#include <string>

#include "console/console.h"
#include "console/cp865.h"
#include "core/sheet.h"
#include "formula/cell_format.h"
#include "screen/sheet_view.h"

namespace screen {

using core::sheet;

// The colour table starts as the identity, so colours are right even before the start-up.
ScreenHelpers screenHelpers = [] {
    ScreenHelpers helpers;
    for (int c = 0; c < 256; ++c) helpers.colorTable[c] = static_cast<std::uint8_t>(c);
    return helpers;
}();

namespace {

// A status note starts right of the longest cell status, "AX100 Formel" and its 10 blanks.
constexpr int kStatusNoteColumn = 24;

int VisibleRows() {
    return view.visibleRows;
}

bool InsideScreen(int x, int y) {
    return x >= 1 && x <= console::kScreenWidth && y >= 1 && y <= console::ScreenHeight();
}

}  // namespace

void FullWindow() {
    console::SetWindow(1, 1, console::kScreenWidth, VisibleRows() + 5);
}

void DetectVideo() {
    const int mode = console::VideoMode();
    // Mode 7 is the monochrome adapter (its screen memory starts at B0000h, all others at
    // B8000h); block moves here work on the console's cells, so only the flag is kept.
    screenHelpers.colorDisplay = mode != 7;
    BuildColorTable(mode == 7 || mode == 0 || mode == 2);
}

void BuildColorTable(bool monochrome) {
    std::uint8_t* table = screenHelpers.colorTable;
    if (!monochrome) {
        for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(c);
        return;
    }
    for (int background = 0; background < 8; ++background) {
        for (int foreground = 0; foreground < 16; ++foreground) {
            std::uint8_t entry;
            const bool dim = foreground >= 1 && foreground <= 7;
            if (background == 0)
                entry = foreground == 0 ? 0x00 : dim ? 0x07 : 0x0F;
            else
                entry = dim ? 0x77 : 0x70;
            table[background * 16 + foreground] = entry;
        }
    }
    for (int c = 0; c < 128; ++c) table[128 + c] = static_cast<std::uint8_t>(table[c] | 0x80);
}

bool HasEgaAdapter() {
    return console::HasEga();
}

void SetColor(std::uint8_t color) {
    console::SetTextAttribute(screenHelpers.colorTable[color]);
}

void WriteAt(std::string_view text, int x, int y) {
    console::PlaceCursor(x, y);
    console::WriteText(text);
}

void WriteGlyphsAt(std::string_view text, int x, int y) {
    console::PlaceCursor(x, y);
    console::WriteGlyphs(text);
}

void ScrollRegion(int direction, int amount, int x1, int y1, int x2, int y2, std::uint8_t color) {
    if (!InsideScreen(x1, y1) || !InsideScreen(x2, y2) || x1 > x2 || y1 > y2) return;
    const bool vertical = direction == ScrollUp || direction == ScrollDown;
    const int extent = vertical ? y2 - y1 + 1 : x2 - x1 + 1;
    // Scrolling by the whole rectangle or more leaves nothing to move: all of it is cleared.
    if (amount < 0 || amount >= extent) amount = 0;
    int sx1 = x1, sy1 = y1, sx2 = x2, sy2 = y2;  // the vacated strip
    if (amount > 0) {
        switch (direction) {
            case ScrollUp:
                MoveScreenBlock(x1, y1 + amount, x2, y2, x1, y1);
                sy1 = y2 - amount + 1;
                break;
            case ScrollDown:
                MoveScreenBlock(x1, y1, x2, y2 - amount, x1, y1 + amount);
                sy2 = y1 + amount - 1;
                break;
            case ScrollLeft:
                MoveScreenBlock(x1 + amount, y1, x2, y2, x1, y1);
                sx1 = x2 - amount + 1;
                break;
            case ScrollRight:
                MoveScreenBlock(x1, y1, x2 - amount, y2, x1 + amount, y1);
                sx2 = x1 + amount - 1;
                break;
            default:
                return;
        }
    }
    console::SetWindow(sx1, sy1, sx2, sy2);
    SetColor(color);
    console::ClearConsoleWindow();
    FullWindow();
}

void MoveScreenBlock(int sx1, int sy1, int sx2, int sy2, int dx, int dy) {
    const int width = sx2 - sx1 + 1;
    const int height = sy2 - sy1 + 1;
    // Rectangles reaching outside the screen are not moved at all.
    if (width <= 0 || height <= 0 || !InsideScreen(sx1, sy1) || !InsideScreen(sx2, sy2) ||
        !InsideScreen(dx, dy) || !InsideScreen(dx + width - 1, dy + height - 1))
        return;
    // Rows top-down when moving up, else bottom-up; within a row forwards when the source lies
    // after the destination in screen memory, else backwards: overlapping blocks stay intact.
    const bool topDown = dy < sy1;
    for (int i = 0; i < height; ++i) {
        const int k = topDown ? i : height - 1 - i;
        const int sourceRow = sy1 - 1 + k;
        const int targetRow = dy - 1 + k;
        const bool forwards =
            sourceRow * console::kScreenWidth + sx1 > targetRow * console::kScreenWidth + dx;
        for (int j = 0; j < width; ++j) {
            const int m = forwards ? j : width - 1 - j;
            console::CellAt(dx - 1 + m, targetRow) = console::CellAt(sx1 - 1 + m, sourceRow);
        }
    }
}

void SetCursorShape(std::uint16_t shape) {
    console::SetCursorShape(shape);
}

std::uint16_t ExchangeCursorShape(std::uint16_t shape) {
    const std::uint16_t old = console::CursorShape();
    console::SetCursorShape(shape);
    return old;
}

void ShowEditCursor(bool insert) {
    SetCursorShape(insert ? screenHelpers.insertCursor : screenHelpers.normalCursor);
}

void ShowCellStatus() {
    const int column = view.cursorColumn;
    const int row = view.cursorRow;
    // The contents line shows the other face of a formula: its text while the grid shows
    // values, its value while the grid shows formula texts.
    const formula::DisplayText contents =
        formula::CellDisplayText(column, row, formula::DisplayMode::Status, !sheet.formulaView);

    const core::CellRecord* record = core::CellAt(column, row);
    std::string_view kind = "Tom";
    if (record != nullptr) {
        switch (core::RecordKind(record)) {
            case core::TextCell:
                kind = "Tekst";
                break;
            case core::NumberCell:
                kind = "Data";
                break;
            default:
                kind = "Formel";
                break;
        }
    }
    std::string status = core::ColumnName(column) + std::to_string(row) + " ";
    status += kind;
    status += core::Spaces(10);
    SetColor(10);
    WriteAt(status, 1, StatusLineRow());
    if (screenHelpers.statusNoteKept) {
        screenHelpers.statusNoteKept = false;
    } else if (screenHelpers.statusNoteShown) {
        console::PlaceCursor(kStatusNoteColumn, StatusLineRow());
        console::ClearToLineEnd();
        screenHelpers.statusNoteShown = false;
    }

    SetColor(14);
    WriteGlyphsAt(core::PadRight(contents.text, console::kScreenWidth), 1, PromptLineRow());
}

void ShowStatusNote(std::string_view text) {
    SetColor(12);
    console::PlaceCursor(kStatusNoteColumn, StatusLineRow());
    console::ClearToLineEnd();
    console::WriteText(text.substr(0, console::kScreenWidth - kStatusNoteColumn));
    screenHelpers.statusNoteShown = true;
    screenHelpers.statusNoteKept = true;
}

void ShowPrompt(std::string_view text) {
    SetColor(14);
    console::PlaceCursor(1, PromptLineRow());
    console::ClearToLineEnd();
    console::WriteText(text);
}

void ClearInputLine() {
    SetColor(15);
    console::PlaceCursor(1, InputLineRow());
    console::ClearToLineEnd();
}

int StatusLineRow() {
    return view.visibleRows + 3;
}
int PromptLineRow() {
    return view.visibleRows + 4;
}
int InputLineRow() {
    return view.visibleRows + 5;
}

}  // namespace screen
