#pragma once
// The platform services behind the console layer, as one table of functions.
// Two back-ends fill it: the in-memory one for tests and the terminal one (ncursesw) for users.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/input_events.h"

struct pollfd;

namespace console {

inline constexpr int kScreenWidth = 80;
// The cell buffer holds the tallest text screen; the rows in use follow the text mode
// (console::ScreenHeight): 25 normally, 24 on a terminal of 24 lines, 43 with the 8 x 8 font.
inline constexpr int kMaxScreenHeight = 50;
inline constexpr int kNormalScreenHeight = 25;
inline constexpr int kShortScreenHeight = 24;
inline constexpr int kTallScreenHeight = 43;

// One character cell of the text screen: a code page 865 character and its attribute byte.
// Character 0 is the screen's one addition to the code page: the ellipsis "…", which marks a
// line shown shifted. No text leaves a 0 on the screen (a 0 byte in a text shows as the blank
// it is on a PC), and every edge shows the cell as U+2026.
inline constexpr std::uint8_t kEllipsisCell = 0;

struct ScreenCell {
    std::uint8_t character;
    std::uint8_t attribute;
};

using ScreenCells = ScreenCell[kMaxScreenHeight][kScreenWidth];

// A key as the PC keyboard service reports it: the character byte and the scan code byte.
// An extended key has character 0; Ctrl-Break has both 0.
struct RawKey {
    std::uint8_t character;
    std::uint8_t scanCode;
};

// How a character of a picture's text shows.
inline constexpr std::uint8_t kTextInverted = 1;  // dark on lit
inline constexpr std::uint8_t kTextRaised = 2;    // an exponent, raised above its line

// A text drawn on a picture in its 8 x 8 font, for a terminal that shows the picture too
// coarsely to read it: its place, its characters and how each shows.
struct PictureText {
    int x = 0, y = 0;                 // the picture's pixel at the first character's top left
    std::string text;                 // code page 865
    std::vector<std::uint8_t> looks;  // one for each character
    int raisedBy = 0;                 // how many pixel rows the raised characters stand higher
    // A line of a menu, a dialog or a message: it may move as far as room needs, below the
    // lines above it; any other text (a label) stays near its place or is left as pixels.
    bool flows = false;
    int group = 0;  // texts of one row and group move together as one line
    // A line's window, in the picture's pixels (right < left: none): where the lines take more
    // rows than the window covers, the window is drawn taller to hold them.
    int windowLeft = 0, windowTop = 0, windowRight = -1, windowBottom = -1;
    bool operator==(const PictureText&) const = default;
};

// A one-bit picture to show instead of the cells: packed rows, most significant bit first,
// (width + 7) / 8 bytes a row, 1 a lit pixel, and the texts drawn on it. The generation grows
// with every new picture.
struct PictureFrame {
    const std::uint8_t* rows;
    int width, height;
    std::uint64_t generation;
    std::span<const PictureText> texts{};
};

struct ConsoleBackend {
    // System data: clock ticks per second.
    int (*ticksPerSecond)();
    // Machine configuration byte: bit 0 monochrome display, bit 1 four grey levels.
    std::uint8_t (*configurationByte)();
    // Whether the PC-compatible text screen is present.
    bool (*probePcScreen)();
    // Video BIOS: the current video mode (3 colour text, 7 monochrome text) and active page.
    int (*videoMode)();
    int (*activePage)();
    // Video BIOS: the EGA-information query; true when the adapter answered it.
    bool (*hasEga)();
    // Machine services: cursor position (0-based), current attribute, palette.
    void (*readCursor)(int& column, int& row);
    void (*setCursor)(int page, int column, int row);
    std::uint8_t (*currentAttribute)();
    void (*readPalette)(std::uint8_t palette[16]);
    void (*setPalette)(const std::uint8_t palette[16]);
    // Video BIOS cursor shape (start line high byte, end line low byte, bit 13 hides it).
    void (*setCursorShape)(std::uint16_t shape);
    std::uint16_t (*cursorShape)();
    // Keyboard: poll and blocking read.
    bool (*keyWaiting)();
    RawKey (*readKey)();
    // Sound: the bell (console output of character 7) and one byte for the sound chip.
    void (*bell)();
    void (*soundByte)(std::uint8_t value);
    // Waits a number of clock ticks.
    void (*delayTicks)(int ticks);
    // The screen memory changed: show it (the back-end compares with what it last showed).
    // Called before every wait for a key or for time (not while keys typed ahead are
    // waiting), and when the console closes.
    void (*present)(const ScreenCells& cells);
    // The console closes: give the device back as it was found.
    void (*shutdown)();
    // The text lines the device can show now (a terminal's rows). When it changes, the
    // back-end calls console::DeviceResized.
    int (*screenRows)();
    // Instead of present while a picture is shown: show the picture (the back-end redraws it
    // only when the generation or the device changed). A later present gives the cells back
    // and leaves no picture behind.
    void (*presentPicture)(const PictureFrame& picture);
    // What was presented goes to the device now, not at the next wait (nullptr: it always
    // does at once).
    void (*flush)();
    // Waits until a key is waiting, one of the descriptors is ready (its revents set) or
    // timeoutMs pass (-1: no limit); true when a key is waiting. For watching the keyboard
    // while a job runs (printing).
    bool (*waitForKeyOr)(pollfd* fds, int count, int timeoutMs);
    // A steady clock in milliseconds, the one waitForKeyOr's time limits run on.
    std::int64_t (*milliseconds)();
    // The event that the key {0, kEventScanCode} just read stands for (input_events.h); the
    // events come in the order of their keys. False when there is none.
    bool (*takeEvent)(InputEvent& event);
};

}  // namespace console
