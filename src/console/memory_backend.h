#pragma once
// The in-memory console back-end for tests: a key queue, a virtual clock that a delay advances
// without sleeping, and a record of bells, sound-chip bytes and palette changes. A wait for
// descriptors (a print job's) waits for them for real, or with virtualWaits passes its time
// limit at once on the virtual clock.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_backend.h"

namespace console {

namespace memory_console {

struct Options {
    bool pcScreen = true;     // PC-compatible mapping, else the native palette mapping
    bool monochrome = false;  // native screen only
    bool fourGreys = false;   // native screen only
    int videoMode = 3;        // 7 = monochrome text adapter
    bool ega = false;
    // The text lines the device can show; 0 for a PC's screen: 25 lines, 43 with the EGA.
    int rows = 0;
    int ticksPerSecond = 50;
    std::uint8_t startAttribute = 0;         // the machine's current attribute at start
    std::uint8_t startPalette[16] = {0x70};  // slot 0: light grey on black
    std::uint16_t startCursorShape = 0x0607;
};

struct State {
    Options options;
    std::vector<RawKey> keys;               // queue, front first
    std::deque<InputEvent> events;  // one for each event key queued, front first
    std::size_t nextKey = 0;
    long long clockMs = 0;     // virtual clock, advanced by delays and timed-out waits
    long long clockTicks = 0;  // the same clock in system clock ticks
    int bells = 0;
    std::vector<std::uint8_t> soundBytes;
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(16);
    int paletteWrites = 0;
    std::uint16_t cursorShape = 0x0607;
    int cursorColumn = 0, cursorRow = 0;
    int rows = 25;
    int presents = 0;
    ScreenCells presented{};  // the cells as last presented: what the user sees
    bool shutDown = false;
    // The picture last asked for, and whether it is on the screen (a later present of the
    // cells takes it off).
    int picturePresents = 0;
    bool pictureOnScreen = false;
    std::vector<std::uint8_t> shownPicture;
    int shownPictureWidth = 0, shownPictureHeight = 0;
    std::uint64_t shownPictureGeneration = 0;
    std::vector<PictureText> shownPictureTexts;
    // A wait for descriptors with a time limit, when none is ready at once, ends at once with
    // the time limit passed on the virtual clock (a test of what a job does after it).
    bool virtualWaits = false;
    // Called when a key is wanted and the queue is empty; it may queue more keys.
    // Without it, or when it queues none, the back-end ends the process with a message:
    // a test never hangs waiting for a key.
    std::function<void()> onEmptyQueue;
};

extern State state;

// A fresh back-end with the given options; returns the table for InitConsole.
const ConsoleBackend* Install(const Options& options = {});

// The device changes size (as a terminal window does): the console hears of it at once.
void Resize(int rows);

// Queues keys: ordinary characters (code page 865 bytes), or an extended key by scan code.
void QueueText(std::string_view characters);
void QueueKey(std::uint8_t character, std::uint8_t scanCode = 0);
void QueueExtended(std::uint8_t scanCode);
std::size_t PendingKeys();
// Queues an event: its key, and what it stands for. QueueClick is a press of the left button
// (1-based cell); the paste is code page 865 text with lines ending in '\n'.
void QueueMouse(const console::MouseEvent& mouse);
void QueueClick(int column, int row);
void QueuePaste(std::string_view cp865Text);
// What runs when a key is wanted and the queue is empty (State::onEmptyQueue).
void SetOnEmptyQueue(std::function<void()> refill);

// Reading the screen memory back: one row's characters (1-based row), one cell's shown colour
// (1-based column and row). Outside the rows in use: an empty row and colour 0.
std::string RowText(int row);
std::uint8_t ColorAt(int x, int y);
// One row's characters (1-based row) as last presented.
std::string PresentedRowText(int row);
// The character of one cell (1-based column and row); 0 outside the screen.
std::uint8_t CharAt(int x, int y);

}  // namespace memory_console

}  // namespace console
