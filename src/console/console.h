#pragma once
// The console layer: the only route from the text-mode program to screen and keyboard.
// An 80 x 25 screen of character cells (24 lines on a terminal of 24, 43 in the text mode with
// the 8 x 8 font) with an output window, a cursor and a current colour;
// a key reader with two-step extended keys; Ctrl-Break; tone and delay.
// Positions passed to the operations are 1-based; positions held inside are 0-based.

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console_backend.h"

namespace console {

struct ConsoleState {
    const ConsoleBackend* backend = nullptr;
    ScreenCells screen{};              // the screen memory: what the user sees, rows 0..height - 1
    int height = kNormalScreenHeight;  // the rows of the current text mode
    int windowLeft = 0, windowTop = 0, windowRight = kScreenWidth - 1,
        windowBottom = kNormalScreenHeight - 1;  // 0-based inclusive
    int cursorColumn = 0, cursorRow = 0;         // 0-based absolute
    std::uint8_t textAttribute = 7;              // PC layout: fg bits 0-3, bg bits 4-6, blink bit 7
    std::uint8_t physicalAttribute = 7;
    int lastConverted = -1;  // textAttribute that physicalAttribute came from; -1 none yet
    std::uint8_t defaultAttribute = 7;
    std::uint8_t defaultSlot = 0;  // native screen: the palette slot of the default colours
    bool breakCheck = true;
    bool breakPressed = false;
    std::uint8_t pendingScanCode = 0;
    int lastMode = 3;  // with kFont8x8 added while the 43-line mode is on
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
    std::uint64_t pictureGeneration = 0;    // grows with every new picture
    std::vector<PictureText> pictureTexts;  // the texts drawn on the picture
    InputEvent event;                       // the event of the last event key read
    void (*presentHook)() = nullptr;
    void (*heightHook)() = nullptr;
};

// The flag that SetTextMode adds to a mode for the 8 x 8 font: 43 lines of 80 characters.
inline constexpr int kFont8x8 = 256;

extern ConsoleState state;

// Starts the layer on the given back-end; run once before anything is written.
void InitConsole(const ConsoleBackend* backend);
// The exit step: restores what the layer changed and detaches from the back-end. It also runs
// at process end; a second call does nothing. Afterwards output is discarded and every key
// read gives Esc (27).
void CloseConsole();

void SetWindow(int x1, int y1, int x2, int y2);
void PlaceCursor(int x, int y);
// The colour (PC layout) of what is written and cleared from now on.
void SetTextAttribute(std::uint8_t attribute);
// Writes the program's own texts: CR, LF, backspace and bell act as controls.
void WriteText(std::string_view characters);
// Writes texts that come from outside (files, typing): every byte shows as its glyph, a 0 as a
// blank.
void WriteGlyphs(std::string_view characters);
// The ellipsis cell as a text for WriteText.
inline constexpr std::string_view kEllipsis{"\0", 1};
void ClearConsoleWindow();
void ClearToLineEnd();
// Shows the screen before it waits for a key; a key already waiting is taken without it.
std::uint8_t ReadRawKey();
void WaitMilliseconds(int ms);
// Shows the screen and sends it to the device at once, before something that may block or
// take long (a save's durability calls, the printer spooler, a recalculation), so that the
// message about it is seen meanwhile.
void ShowNow();
// Watching the keyboard while something else runs (a print job): the screen is shown, then
// the wait lasts until a key is waiting, one of the descriptors is ready (its revents set) or
// timeoutMs pass (-1: no limit). True when a key is waiting. Without a console only the
// descriptors are waited for.
bool WaitForKeyOr(pollfd* fds, int count, int timeoutMs);
// What the last event key (0 and kEventScanCode) that ReadRawKey gave stands for: a mouse
// report or a paste. Kind kNone before the first one.
const InputEvent& LastEvent();
// Whether ReadRawKey would return at once.
bool KeyWaiting();
// The clock of WaitForKeyOr's time limits, in milliseconds.
std::int64_t Milliseconds();
void StartTone(int hz);
void StopTone();
// Mode 3 is 80 x 25 (80 x 24 on a terminal of 24 lines); 3 + kFont8x8 is 80 x 43 where the
// device can show it (HasEga and 43 rows), else the mode stays as it was. A change of the
// height clears the screen and makes the window the whole screen.
void SetTextMode(int mode);
// The rows of the current text mode.
int ScreenHeight();
// The back-end's word that the device changed size. The height follows in the normal mode
// (24 or 25 lines); the 43-line mode falls back to the normal one when the device became
// too small for it. When the height changed, the height hook runs (it redraws the screen)
// with the cells, window and cursor as they were (kept inside the new height afterwards); the
// cells below the new height stay in the screen memory for the hook to move up.
void DeviceResized();
void SetHeightHook(void (*hook)());

// The end of the program where a layer cannot go on (Ctrl-Break while it is checked, a
// terminal that is gone, a fault of the graphics kit). The layers never end the process
// themselves: they call EndProcess, which runs the handler the program's entry point installed
// and which does not return (the program's ends the process with the status). Without a
// handler, or should it return, nothing can end in order and the process is aborted.
using EndHandler = void (*)(int status);
void SetEndHandler(EndHandler handler);
[[noreturn]] void EndProcess(int status);

// The console cursor as seen by callers: 1-based, window-relative.
int WhereX();
int WhereY();

// The Ctrl-Break handler's entry: sets break pressed while breakCheck is on. ReadRawKey calls it
// too when it reads the Ctrl-Break key. When break pressed is found after a key read or a write,
// the layer empties the keyboard, writes "^C", closes the console and ends the program with
// status 0 (EndProcess).
void SignalBreak();
// Ctrl-Break checking on (as at start) or off: off, Ctrl-Break only yields key code 3.
void SetBreakCheck(bool on);

// Direct access to screen memory for block moves; positions 0-based.
ScreenCell& CellAt(int column, int row);
// The PC-layout colour that a screen cell shows (undoing the native palette mapping).
std::uint8_t ShownColor(const ScreenCell& cell);
// The Unicode character that a screen cell shows.
char32_t ShownCharacter(const ScreenCell& cell);

// Video BIOS services the screen helpers use.
int VideoMode();
bool HasEga();
void SetCursorShape(std::uint16_t shape);
std::uint16_t CursorShape();

// Graphics showing. ShowPicture copies a one-bit picture (packed rows as in ConsoleState) with
// the texts drawn on it and shows it instead of the text cells from the next present on;
// HidePicture gives the text cells back and leaves no picture behind.
void ShowPicture(const std::uint8_t* rows, int width, int height,
                 std::vector<PictureText> texts = {});
void HidePicture();
bool PictureShown();
// A function run at the start of every present (before each wait for a key or for time), so
// that a layer above can bring its picture up to date only when the user is about to see it.
void SetPresentHook(void (*hook)());

}  // namespace console
