#pragma once
// The console layer: the only route from the text-mode program to screen and keyboard.
// An 80 x 25 screen of character cells with an output window, a cursor and a current colour;
// a key reader with two-step extended keys; Ctrl-Break; tone and delay.
// Positions passed to the operations are 1-based; positions held inside are 0-based.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console_backend.h"

namespace console {

struct ConsoleState {
    const ConsoleBackend* backend = nullptr;
    ScreenCells screen{};  // the screen memory: what the user sees
    int windowLeft = 0, windowTop = 0, windowRight = kScreenWidth - 1,
        windowBottom = kScreenHeight - 1;  // 0-based inclusive
    int cursorColumn = 0, cursorRow = 0;   // 0-based absolute
    std::uint8_t textAttribute = 7;        // PC layout: fg bits 0-3, bg bits 4-6, blink bit 7
    std::uint8_t physicalAttribute = 7;
    int lastConverted = -1;  // textAttribute that physicalAttribute came from; -1 none yet
    std::uint8_t defaultAttribute = 7;
    std::uint8_t defaultSlot = 0;  // native screen: the palette slot of the default colours
    bool breakCheck = true;
    bool breakPressed = false;
    std::uint8_t pendingScanCode = 0;
    int lastMode = 3;
    bool pcScreen = true;
    bool monochrome = false;
    bool fourGreys = false;
    std::uint8_t palette[16]{};
    int paletteCount = 0;
    std::uint8_t savedPalette[16]{};
    int videoPage = 0;
    double millisecondsPerTick = 20.0;
    bool open = false;
    // The picture shown instead of the cells while graphics showing is on: packed rows, most
    // significant bit first, (pictureWidth + 7) / 8 bytes a row, 1 a lit pixel.
    std::vector<std::uint8_t> picture;
    int pictureWidth = 0, pictureHeight = 0;
    bool pictureShown = false;
    std::uint64_t pictureGeneration = 0;  // grows with every new picture
    void (*presentHook)() = nullptr;
};

extern ConsoleState state;

// Starts the layer on the given back-end; run once before anything is written.
void InitConsole(const ConsoleBackend* backend);
// The exit step: restores what the layer changed and detaches from the back-end. It also runs
// at process end; a second call does nothing. Afterwards output is discarded and every key
// read gives Esc (27).
void CloseConsole();

void SetWindow(int x1, int y1, int x2, int y2);
void PlaceCursor(int x, int y);
void WriteText(std::string_view characters);
void ClearConsoleWindow();
void ClearToLineEnd();
std::uint8_t ReadRawKey();
void WaitMilliseconds(int ms);
void StartTone(int hz);
void StopTone();
void SetTextMode(int mode);

// The console cursor as seen by callers: 1-based, window-relative.
int WhereX();
int WhereY();

// The Ctrl-Break handler's entry: sets break pressed while breakCheck is on. ReadRawKey calls it
// too when it reads the Ctrl-Break key. When break pressed is found after a key read or a write,
// the layer empties the keyboard, writes "^C", closes the console and ends the process with
// exit code 0.
void SignalBreak();

// Direct access to screen memory for block moves; positions 0-based.
ScreenCell& CellAt(int column, int row);
// The PC-layout colour that a screen cell shows (undoing the native palette mapping).
std::uint8_t ShownColor(const ScreenCell& cell);

// Video BIOS services the screen helpers use.
int VideoMode();
bool HasEga();
void SetCursorShape(std::uint16_t shape);
std::uint16_t CursorShape();

// Graphics showing. ShowPicture copies a one-bit picture (packed rows as in ConsoleState) and
// shows it instead of the text cells from the next present on; HidePicture gives the text cells
// back and leaves no picture behind.
void ShowPicture(const std::uint8_t* rows, int width, int height);
void HidePicture();
bool PictureShown();
// A function run at the start of every present (before each wait for a key or for time), so
// that a layer above can bring its picture up to date only when the user is about to see it.
void SetPresentHook(void (*hook)());

}  // namespace console
