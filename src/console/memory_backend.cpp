// The in-memory console back-end: everything the console layer asks of the machine, held in
// memory_console::state so that tests can set it up and inspect it.
#include "console/memory_backend.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/console.h"

namespace console {

namespace memory_console {

// Plays the machine for the console layer. A test calls Install, queues input, runs the code under
// test through the returned table and then inspects this state. Mouse events and pastes use two
// queues: the event goes into one and a key with kEventScanCode into the other, and TakeEvent
// hands out the event once that key is read. RowText, ColorAt and CharAt read the console layer's
// own cells, while PresentedRowText reads the copy that Present took.
State state;

namespace {

int TicksPerSecond() {
    return state.options.ticksPerSecond;
}

// Bit 0 is monochrome and bit 1 four greys, so both together give 3.
std::uint8_t ConfigurationByte() {
    return static_cast<std::uint8_t>((state.options.monochrome ? 1 : 0) |
                                     (state.options.fourGreys ? 2 : 0));
}

bool ProbePcScreen() {
    return state.options.pcScreen;
}
int VideoMode() {
    return state.options.videoMode;
}
int ActivePage() {
    return 0;
}
bool HasEga() {
    return state.options.ega;
}
int ScreenRows() {
    return state.rows;
}

void ReadCursor(int& column, int& row) {
    column = state.cursorColumn;
    row = state.cursorRow;
}

// The first argument is ignored: there is a single cursor position, the one ReadCursor returns.
void SetCursor(int, int column, int row) {
    state.cursorColumn = column;
    state.cursorRow = row;
}

std::uint8_t CurrentAttribute() {
    return state.options.startAttribute;
}

void ReadPalette(std::uint8_t palette[16]) {
    std::memcpy(palette, state.palette.data(), 16);
}

// Counts every call, even one that sets the same colours again.
void SetPalette(const std::uint8_t palette[16]) {
    std::memcpy(state.palette.data(), palette, 16);
    ++state.paletteWrites;
}

void SetCursorShape(std::uint16_t shape) {
    state.cursorShape = shape;
}
std::uint16_t CursorShape() {
    return state.cursorShape;
}

// Keys that were read stay in the vector; only nextKey moves on, so the queue is empty when it
// reaches the size.
bool KeyWaiting() {
    return state.nextKey < state.keys.size();
}

// The hook runs once per call at most, and the queue is checked again afterwards because the hook
// may have added nothing.
RawKey ReadKey() {
    if (!KeyWaiting() && state.onEmptyQueue) state.onEmptyQueue();
    if (!KeyWaiting()) {
        std::fputs("memory console: key queue exhausted\n", stderr);
        std::abort();
    }
    return state.keys[state.nextKey++];
}

void Bell() {
    ++state.bells;
}
void SoundByte(std::uint8_t value) {
    state.soundBytes.push_back(value);
}

// Ticks lead here and milliseconds are derived from them: at 50 ticks per second, 3 ticks from
// zero make 60 ms.
void DelayTicks(int ticks) {
    state.clockTicks += ticks;
    state.clockMs = state.clockTicks * 1000 / state.options.ticksPerSecond;
}

// Keys already queued end the wait; otherwise the descriptors are waited for, for real or,
// with virtualWaits and a time limit, not at all.
bool WaitForKeyOr(pollfd* fds, int count, int timeoutMs) {
    if (KeyWaiting()) return true;
    // A negative limit means waiting without end, which has no time to pass virtually, so it
    // remains a real poll.
    const bool virtualWait = state.virtualWaits && timeoutMs >= 0;
    const int ready = ::poll(fds, static_cast<nfds_t>(count), virtualWait ? 0 : timeoutMs);
    // Only a timeout moves the clock, by the full limit; a ready descriptor or a poll error leaves
    // it alone. Ticks follow from milliseconds, rounded down: 50 ms at 50 per second gives 2.
    if (ready == 0 && timeoutMs > 0) {
        state.clockMs += timeoutMs;
        state.clockTicks = state.clockMs * state.options.ticksPerSecond / 1000;
    }
    // False covers both a ready descriptor and a timeout; the caller tells them apart by the
    // revents that poll filled in.
    return false;
}

std::int64_t Milliseconds() {
    return state.clockMs;
}

void Present(const ScreenCells& cells) {
    ++state.presents;
    std::memcpy(state.presented, cells, sizeof state.presented);
    state.pictureOnScreen = false;
}

void PresentPicture(const PictureFrame& picture) {
    ++state.picturePresents;
    state.pictureOnScreen = true;
    // Rows are padded to whole bytes: a width of 9 takes 2 bytes per row. The pixels are copied,
    // so a test can look at them after the frame's own buffer has changed.
    const std::size_t size = static_cast<std::size_t>((picture.width + 7) / 8) * picture.height;
    state.shownPicture.assign(picture.rows, picture.rows + size);
    state.shownPictureWidth = picture.width;
    state.shownPictureHeight = picture.height;
    state.shownPictureGeneration = picture.generation;
    state.shownPictureTexts.assign(picture.texts.begin(), picture.texts.end());
}
void Shutdown() {
    state.shutDown = true;
}
// Events come out in the order queued, so each event key read needs one call; an event left behind
// would be handed out for the next key.
bool TakeEvent(console::InputEvent& event) {
    if (state.events.empty()) return false;
    event = std::move(state.events.front());
    state.events.pop_front();
    return true;
}

// Entries go by position and must follow the field order of ConsoleBackend. VideoMode and
// ActivePage have the same signature, so swapping them would go unnoticed by the compiler.
const ConsoleBackend kBackend = {
    TicksPerSecond, ConfigurationByte, ProbePcScreen, VideoMode,        ActivePage,
    HasEga,         ReadCursor,        SetCursor,     CurrentAttribute, ReadPalette,
    SetPalette,     SetCursorShape,    CursorShape,   KeyWaiting,       ReadKey,
    Bell,           SoundByte,         DelayTicks,    Present,          Shutdown,
    ScreenRows,     PresentPicture,    nullptr,       WaitForKeyOr,     Milliseconds,
    TakeEvent,
};

}  // namespace

// Resets everything, including virtualWaits and the empty-queue hook, so set those after this
// call.
const ConsoleBackend* Install(const Options& options) {
    state = State{};
    state.options = options;
    state.palette.assign(options.startPalette, options.startPalette + 16);
    state.cursorShape = options.startCursorShape;
    state.rows = options.rows > 0 ? options.rows : options.ega ? 43 : 25;
    // A fresh machine: the screen is blank in the colour found at start.
    const std::uint8_t attribute = options.pcScreen ? 0x07 : options.startAttribute;
    // This fills the console layer's screen, not state.presented, which stays zeroed until the
    // first Present.
    for (auto& row : console::state.screen)
        for (auto& cell : row) cell = {' ', attribute};
    return &kBackend;
}

void Resize(int rows) {
    // Set before the notice, so that ScreenRows already gives the new count if the console asks
    // during it.
    state.rows = rows;
    DeviceResized();
}

void QueueText(std::string_view characters) {
    // Each byte becomes one key, so text must already be code page 865; a two-byte UTF-8 character
    // would arrive as two keys.
    for (char c : characters) state.keys.push_back({static_cast<std::uint8_t>(c), 0});
}

void QueueKey(std::uint8_t character, std::uint8_t scanCode) {
    state.keys.push_back({character, scanCode});
}

void QueueExtended(std::uint8_t scanCode) {
    state.keys.push_back({0, scanCode});
}

void QueueMouse(const console::MouseEvent& mouse) {
    console::InputEvent event;
    event.kind = console::InputEvent::Kind::kMouse;
    event.mouse = mouse;
    state.events.push_back(std::move(event));
    QueueExtended(console::kEventScanCode);
}

// Queues the press alone, with no release after it.
void QueueClick(int column, int row) {
    QueueMouse({console::MouseAction::kPress, 0, column, row});
}

void QueuePaste(std::string_view cp865Text) {
    console::InputEvent event;
    event.kind = console::InputEvent::Kind::kPaste;
    event.paste = std::string(cp865Text);
    state.events.push_back(std::move(event));
    QueueExtended(console::kEventScanCode);
}

void SetOnEmptyQueue(std::function<void()> refill) {
    state.onEmptyQueue = std::move(refill);
}

std::size_t PendingKeys() {
    return state.keys.size() - state.nextKey;
}

std::string RowText(int row) {
    // The console layer's current height sets the limit. Within it the result has exactly
    // kScreenWidth characters, trailing blanks included.
    if (row < 1 || row > ScreenHeight()) return {};
    std::string text(kScreenWidth, ' ');
    for (int column = 0; column < kScreenWidth; ++column)
        text[column] = static_cast<char>(console::state.screen[row - 1][column].character);
    return text;
}

std::string PresentedRowText(int row) {
    if (row < 1 || row > ScreenHeight()) return {};
    std::string text(kScreenWidth, ' ');
    for (int column = 0; column < kScreenWidth; ++column)
        text[column] = static_cast<char>(state.presented[row - 1][column].character);
    return text;
}

std::uint8_t ColorAt(int x, int y) {
    if (x < 1 || y < 1 || x > kScreenWidth || y > ScreenHeight()) return 0;
    return ShownColor(console::state.screen[y - 1][x - 1]);
}

std::uint8_t CharAt(int x, int y) {
    if (x < 1 || y < 1 || x > kScreenWidth || y > ScreenHeight()) return 0;
    return console::state.screen[y - 1][x - 1].character;
}

}  // namespace memory_console

}  // namespace console
