// The console layer: screen window, cursor, colour conversion and palette, character output,
// two-step extended keys, Ctrl-Break, tone and delay, all on top of a ConsoleBackend.
#include "console/console.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "console/cp865.h"

namespace console {

// The screen memory starts blank: no cell shows the ellipsis before the program writes one.
ConsoleState state = [] {
    ConsoleState blank;
    for (auto& row : blank.screen)
        for (auto& cell : row) cell = {' ', 7};
    return blank;
}();

namespace {

// Outside the state record: starting the console again keeps it.
EndHandler endHandler = nullptr;

const ConsoleBackend& Backend() {
    return *state.backend;
}

// Everything the user is about to see goes out: the hook brings the picture up to date first;
// while a picture is shown it takes the place of the cells.
void Present() {
    if (state.presentHook != nullptr) state.presentHook();
    if (state.pictureShown && Backend().presentPicture != nullptr) {
        Backend().presentPicture({state.picture.data(), state.pictureWidth, state.pictureHeight,
                                  state.pictureGeneration, state.pictureTexts});
        return;
    }
    Backend().present(state.screen);
}

// Moves the layer's cursor and the hardware cursor together, so that a later re-read of the
// machine's cursor finds the same place.
void MoveCursor(int column, int row) {
    state.cursorColumn = column;
    state.cursorRow = row;
    Backend().setCursor(state.videoPage, column, row);
}

// Takes the cursor from the machine. A position outside the window is brought to the nearest
// window cell, so output never lands outside the screen memory.
void ReadCursorFromMachine() {
    int column = 0, row = 0;
    Backend().readCursor(column, row);
    state.cursorColumn = std::clamp(column, state.windowLeft, state.windowRight);
    state.cursorRow = std::clamp(row, state.windowTop, state.windowBottom);
}

// The PC-layout colour of a native attribute byte: its slot's pair with the halves exchanged
// (foreground from bits 4-7, background from bits 0-2), plus blink from bit 2.
std::uint8_t NativeToPc(std::uint8_t attribute) {
    const std::uint8_t pair = state.palette[(attribute >> 3) & 15];
    return static_cast<std::uint8_t>(((pair & 0x07) << 4) | (pair >> 4) |
                                     ((attribute & 4) ? 0x80 : 0));
}

int Grey(int colour) {
    if (state.fourGreys) return colour & 12;
    return colour < 4 ? 0 : 4;
}

// Derives physicalAttribute from textAttribute when the colour changed since the last time.
void ConvertColor() {
    if (state.lastConverted == state.textAttribute) return;
    state.lastConverted = state.textAttribute;
    const std::uint8_t colour = state.textAttribute;
    if (state.pcScreen) {
        state.physicalAttribute = colour == 0 ? state.defaultAttribute : colour;
        return;
    }
    int foreground = colour & 0x0F;
    int background = (colour >> 4) & 0x07;
    const bool blink = (colour & 0x80) != 0;
    if (state.monochrome) {
        foreground = Grey(foreground);
        background = Grey(background);
        // Keep the text readable: equal greys would make it vanish.
        if (foreground == background) {
            foreground = Grey((foreground + 4) % 16);
            if (foreground == background) background = 0;
        }
    }
    const auto pair = static_cast<std::uint8_t>(foreground * 16 + background);
    int slot = -1;
    for (int i = 0; i < state.paletteCount; ++i) {
        if (state.palette[i] == pair) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        if (state.paletteCount < 16) {
            slot = state.paletteCount;
            state.palette[slot] = pair;
            Backend().setPalette(state.palette);
            ++state.paletteCount;
        } else {
            slot = state.defaultSlot;  // every slot taken: fall back to the default colours
        }
    }
    state.physicalAttribute = static_cast<std::uint8_t>(slot * 8 + (blink ? 4 : 0) + 2);
}

void ScrollWindowUp() {
    for (int row = state.windowTop; row < state.windowBottom; ++row)
        for (int column = state.windowLeft; column <= state.windowRight; ++column)
            state.screen[row][column] = state.screen[row + 1][column];
    for (int column = state.windowLeft; column <= state.windowRight; ++column)
        state.screen[state.windowBottom][column] = {' ', state.physicalAttribute};
}

void LineFeed() {
    if (state.cursorRow < state.windowBottom)
        ++state.cursorRow;
    else
        ScrollWindowUp();
}

// Puts one glyph at the cursor and moves on, wrapping and scrolling at the window's edges.
void PutGlyph(std::uint8_t c) {
    state.screen[state.cursorRow][state.cursorColumn] = {c, state.physicalAttribute};
    if (state.cursorColumn >= state.windowRight) {
        state.cursorColumn = state.windowLeft;
        LineFeed();
    } else {
        ++state.cursorColumn;
    }
}

// Writes characters at the layer's cursor, handling CR, LF, backspace, bell, wrap and scroll.
void PutCharacters(std::string_view characters) {
    for (char ch : characters) {
        const auto c = static_cast<std::uint8_t>(ch);
        switch (c) {
            case 13:
                state.cursorColumn = state.windowLeft;
                break;
            case 10:
                LineFeed();
                break;
            case 8:
                if (state.cursorColumn > state.windowLeft) --state.cursorColumn;
                break;
            case 7:
                Backend().bell();
                break;
            default:
                PutGlyph(c);
        }
    }
}

// The height of the normal text mode on a device of the given rows: 24 on a device of exactly
// 24 lines, else 25 (a smaller device shows a notice until it grows, so the height stays).
int NormalHeight(int rows, int current) {
    if (rows == kShortScreenHeight) return kShortScreenHeight;
    if (rows > kShortScreenHeight) return kNormalScreenHeight;
    return current == kTallScreenHeight ? kNormalScreenHeight : current;
}

bool TallModeAvailable() {
    return Backend().hasEga() && Backend().screenRows() >= kTallScreenHeight;
}

// A new text mode of the given height: a blank screen in the default colours, the window the
// whole screen, the cursor at its top left.
void StartTextMode(int height) {
    state.height = height;
    const std::uint8_t colour = state.textAttribute;
    state.textAttribute = state.defaultAttribute;
    ConvertColor();
    for (auto& row : state.screen)
        for (auto& cell : row) cell = {' ', state.physicalAttribute};
    state.textAttribute = colour;
    state.windowLeft = state.windowTop = 0;
    state.windowRight = kScreenWidth - 1;
    state.windowBottom = height - 1;
    MoveCursor(0, 0);
}

// Where no system Ctrl-C handler exists, the termination is the console's exit step followed
// by the program's end.
[[noreturn]] void CtrlCTermination() {
    CloseConsole();
    EndProcess(0);
}

void BreakCheck() {
    if (!state.breakPressed) return;
    while (Backend().keyWaiting()) Backend().readKey();
    ConvertColor();
    PutCharacters("^C\r\n");
    Backend().setCursor(state.videoPage, state.cursorColumn, state.cursorRow);
    CtrlCTermination();
}

void CloseAtExit() {
    CloseConsole();
}

}  // namespace

void InitConsole(const ConsoleBackend* backend) {
    // The screen memory belongs to the machine: it keeps what is on it.
    ScreenCells screen;
    std::memcpy(screen, state.screen, sizeof screen);
    state = ConsoleState{};
    std::memcpy(state.screen, screen, sizeof screen);
    state.backend = backend;
    if (backend == nullptr) return;

    state.millisecondsPerTick = 1000.0 / backend->ticksPerSecond();
    state.lastMode = 3;
    state.breakCheck = true;
    state.pendingScanCode = 0;
    state.breakPressed = false;

    const std::uint8_t configuration = backend->configurationByte();
    state.monochrome = (configuration & 1) != 0;
    state.fourGreys = (configuration & 2) != 0;
    state.videoPage = backend->activePage();

    state.pcScreen = backend->probePcScreen();

    state.height = NormalHeight(backend->screenRows(), kNormalScreenHeight);
    state.windowLeft = 0;
    state.windowTop = 0;
    state.windowRight = kScreenWidth - 1;
    state.windowBottom = state.height - 1;
    state.open = true;
    ReadCursorFromMachine();

    static bool exitStepArranged = false;
    if (!exitStepArranged) {
        std::atexit(CloseAtExit);
        exitStepArranged = true;
    }

    backend->readPalette(state.palette);
    std::memcpy(state.savedPalette, state.palette, sizeof state.palette);
    state.physicalAttribute = backend->currentAttribute();
    state.defaultAttribute = NativeToPc(state.physicalAttribute);

    state.paletteCount = 0;
    state.textAttribute = state.defaultAttribute;
    state.lastConverted = -1;
    ConvertColor();
    state.defaultSlot = static_cast<std::uint8_t>((state.physicalAttribute >> 3) & 15);
}

void CloseConsole() {
    if (!state.open) return;
    state.breakPressed = false;
    state.open = false;  // later output is discarded
    std::memcpy(state.palette, state.savedPalette, sizeof state.palette);
    Backend().setPalette(state.palette);
    Backend().present(state.screen);
    Backend().shutdown();
}

void SetWindow(int x1, int y1, int x2, int y2) {
    if (!state.open) return;
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > kScreenWidth || y2 > state.height) return;
    state.windowLeft = x1 - 1;
    state.windowTop = y1 - 1;
    state.windowRight = x2 - 1;
    state.windowBottom = y2 - 1;
    MoveCursor(state.windowLeft, state.windowTop);
}

void PlaceCursor(int x, int y) {
    if (!state.open || x < 1 || y < 1) return;
    const int column = state.windowLeft + x - 1;
    const int row = state.windowTop + y - 1;
    if (column > state.windowRight || row > state.windowBottom) return;
    MoveCursor(column, row);
}

void SetTextAttribute(std::uint8_t attribute) {
    state.textAttribute = attribute;
}

void WriteText(std::string_view characters) {
    if (!state.open) return;
    ConvertColor();
    ReadCursorFromMachine();
    PutCharacters(characters);
    Backend().setCursor(state.videoPage, state.cursorColumn, state.cursorRow);
    BreakCheck();
}

void WriteGlyphs(std::string_view characters) {
    if (!state.open) return;
    ConvertColor();
    ReadCursorFromMachine();
    for (char ch : characters) {
        const auto c = static_cast<std::uint8_t>(ch);
        PutGlyph(c == kEllipsisCell ? ' ' : c);
    }
    Backend().setCursor(state.videoPage, state.cursorColumn, state.cursorRow);
    BreakCheck();
}

void ClearConsoleWindow() {
    if (!state.open) return;
    ConvertColor();
    for (int row = state.windowTop; row <= state.windowBottom; ++row)
        for (int column = state.windowLeft; column <= state.windowRight; ++column)
            state.screen[row][column] = {' ', state.physicalAttribute};
    MoveCursor(state.windowLeft, state.windowTop);
}

void ClearToLineEnd() {
    if (!state.open) return;
    ConvertColor();
    ReadCursorFromMachine();
    for (int column = state.cursorColumn; column <= state.windowRight; ++column)
        state.screen[state.cursorRow][column] = {' ', state.physicalAttribute};
}

// Without a console (before the start or after the end) every read is Esc, which cancels.
std::uint8_t ReadRawKey() {
    if (!state.open) return 27;
    std::uint8_t result;
    if (state.pendingScanCode != 0) {
        result = state.pendingScanCode;
        state.pendingScanCode = 0;
    } else {
        // Keys typed ahead are taken without showing the screen between them: it is shown
        // once, when no key is left waiting, with everything they did.
        if (!Backend().keyWaiting()) Present();
        const RawKey key = Backend().readKey();
        if (key.character == 0 && key.scanCode == 0) {
            SignalBreak();  // Ctrl-Break: the break handler sees the key as it is pressed
            result = 3;
        } else if (key.character == 0) {
            state.pendingScanCode = key.scanCode;
            result = 0;
            if (key.scanCode == kEventScanCode) {
                state.event = InputEvent{};
                if (Backend().takeEvent != nullptr) Backend().takeEvent(state.event);
            }
        } else {
            result = key.character;
        }
    }
    BreakCheck();
    return result;
}

void WaitMilliseconds(int ms) {
    if (!state.open) return;
    const long ticks = std::lround(ms / state.millisecondsPerTick);
    Present();
    if (ticks > 0) Backend().delayTicks(static_cast<int>(ticks));
}

void ShowNow() {
    if (!state.open) return;
    Present();
    if (Backend().flush != nullptr) Backend().flush();
}

bool WaitForKeyOr(pollfd* fds, int count, int timeoutMs) {
    if (!state.open || state.backend->waitForKeyOr == nullptr) {
        ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
        return false;
    }
    if (state.pendingScanCode != 0) return true;
    Present();
    return Backend().waitForKeyOr(fds, count, timeoutMs);
}

const InputEvent& LastEvent() {
    return state.event;
}

bool KeyWaiting() {
    return state.open && (state.pendingScanCode != 0 || Backend().keyWaiting());
}

std::int64_t Milliseconds() {
    if (state.open && state.backend->milliseconds != nullptr) return Backend().milliseconds();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void StartTone(int hz) {
    if (!state.open || hz == 0) return;
    const long long divisor = 2000000LL / (32LL * hz);
    Backend().soundByte(static_cast<std::uint8_t>(0x80 + divisor % 16));
    Backend().soundByte(static_cast<std::uint8_t>((divisor / 16) % 64));
    Backend().soundByte(0x90);
}

void StopTone() {
    if (!state.open) return;
    Backend().soundByte(0x9F);
}

void SetTextMode(int mode) {
    if (!state.open) return;
    int height;
    if ((mode & kFont8x8) != 0 && TallModeAvailable()) {
        height = kTallScreenHeight;
    } else {
        mode &= ~kFont8x8;
        height = NormalHeight(Backend().screenRows(), state.height);
    }
    state.lastMode = mode;
    if (height != state.height) StartTextMode(height);
}

int ScreenHeight() {
    return state.height;
}

void DeviceResized() {
    if (!state.open) return;
    const int rows = Backend().screenRows();
    if ((state.lastMode & kFont8x8) != 0) {
        if (rows >= kTallScreenHeight) return;
        state.lastMode &= ~kFont8x8;  // the 43-line mode ends: the normal height follows
    }
    const int height = NormalHeight(rows, state.height);
    if (height == state.height) return;
    // The cells stay, also those below the new height. The hook sees the window and cursor as
    // they were, so that it can move them with what it moves; afterwards they are kept inside
    // the new height.
    state.height = height;
    if (state.heightHook != nullptr) state.heightHook();
    state.windowBottom = std::min(state.windowBottom, height - 1);
    state.windowTop = std::min(state.windowTop, state.windowBottom);
    MoveCursor(state.cursorColumn,
               std::clamp(state.cursorRow, state.windowTop, state.windowBottom));
}

void SetHeightHook(void (*hook)()) {
    state.heightHook = hook;
}

int WhereX() {
    return state.cursorColumn - state.windowLeft + 1;
}
int WhereY() {
    return state.cursorRow - state.windowTop + 1;
}

void SetEndHandler(EndHandler handler) {
    endHandler = handler;
}

void EndProcess(int status) {
    if (endHandler != nullptr) endHandler(status);
    std::abort();
}

void SignalBreak() {
    if (state.breakCheck) state.breakPressed = true;
}

void SetBreakCheck(bool on) {
    state.breakCheck = on;
}

ScreenCell& CellAt(int column, int row) {
    return state.screen[row][column];
}

std::uint8_t ShownColor(const ScreenCell& cell) {
    return state.pcScreen ? cell.attribute : NativeToPc(cell.attribute);
}

char32_t ShownCharacter(const ScreenCell& cell) {
    return cell.character == kEllipsisCell ? U'\u2026' : cp865::kUnicode[cell.character];
}

int VideoMode() {
    return state.open ? Backend().videoMode() : 3;
}
bool HasEga() {
    return state.open && Backend().hasEga();
}

void SetCursorShape(std::uint16_t shape) {
    if (state.open) Backend().setCursorShape(shape);
}

std::uint16_t CursorShape() {
    return state.open ? Backend().cursorShape() : 0x0607;
}

void ShowPicture(const std::uint8_t* rows, int width, int height, std::vector<PictureText> texts) {
    if (width <= 0 || height <= 0 || rows == nullptr) return;
    const std::size_t size = static_cast<std::size_t>((width + 7) / 8) * height;
    state.picture.assign(rows, rows + size);
    state.pictureTexts = std::move(texts);
    state.pictureWidth = width;
    state.pictureHeight = height;
    state.pictureShown = true;
    ++state.pictureGeneration;
}

void HidePicture() {
    state.pictureShown = false;
    state.picture.clear();
    state.pictureTexts.clear();
    state.pictureWidth = state.pictureHeight = 0;
    ++state.pictureGeneration;
}

bool PictureShown() {
    return state.pictureShown;
}

void SetPresentHook(void (*hook)()) {
    state.presentHook = hook;
}

}  // namespace console
