#pragma once
// The terminal back-end's shared internals: its state record, the terminal's description,
// and the pieces the output, attributes, cursor, drawing, pictures, answers, input, signals
// and services files call in each other.

#include <poll.h>
#include <termios.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/terminal_backend.h"
#include "console/terminal_picture.h"
#include "console/terminal_probe.h"

namespace console {

namespace terminal_console::backend {

constexpr int kEscapeDelayMs = 50;
constexpr int kPasteWaitMs = 1000;
constexpr int kTicksPerSecond = 1000;  // a tick is a millisecond
// Presents that follow each other without a wait (typed-ahead keys) share the buffer up to
// this size.
constexpr std::size_t kOutputLimit = 64 * 1024;

// PC colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the terminal shows: the text cells, the notice that the terminal is too small, or a
// picture instead of the cells.
enum class Showing { kNothing, kCells, kTooSmallNotice, kPicture };

// One character cell as the terminal shows it: the character and the PC attribute it shows in.
struct Glyph {
    char32_t character;
    std::uint8_t attribute;
    bool operator==(const Glyph&) const = default;
};
// What the terminal is not known to show (after a clear without colours, say): never equal
// to a cell.
constexpr Glyph kUnknownGlyph = {0xFFFFFFFF, 0};
constexpr Glyph kBlankGlyph = {U' ', 0x07};

// Attribute flags besides the colours.
constexpr int kBold = 1, kBlink = 2, kReverse = 4;

// The terminal's description, read from terminfo once at start.
struct Description {
    const char *cup = nullptr, *hpa = nullptr, *vpa = nullptr, *cuf = nullptr, *cub = nullptr;
    const char *el = nullptr, *clear = nullptr, *bel = nullptr;
    const char *sgr0 = nullptr, *setaf = nullptr, *setab = nullptr;
    const char *bold = nullptr, *blink = nullptr, *rev = nullptr;
    const char *civis = nullptr, *cnorm = nullptr, *smcup = nullptr, *rmcup = nullptr;
    const char *smam = nullptr, *rmam = nullptr, *op = nullptr;
    const char *csr = nullptr, *ind = nullptr, *ri = nullptr;
    bool backColorErase = false;  // an erase fills with the current background
    bool autoMargin = false, newlineGlitch = false;
    bool repeat = false;  // "ESC [ n b" repeats the character before it n times
};

// How one attribute byte is set: its flags and colours as terminal attribute parameters
// ("1", "5", "97", "44") where the terminal's strings are plain SGR sequences, else as the
// terminal's own strings.
struct Look {
    int flags = 0;
    int foreground = -1, background = -1;  // terminal colour numbers, -1 none
    std::string foregroundParameters, backgroundParameters;
};

struct TerminalState {
    Options options;
    bool active = false;
    termios savedTermios{};
    bool haveTermios = false;
    int rowCount = 0, columnCount = 0;  // the terminal's size

    Description terminal;
    bool combinedSgr = false;  // every attribute change fits one "ESC [ ... m"
    std::string flagParameters[3];
    Look looks[256];
    std::string utf8[256];  // code page 865 characters as UTF-8

    std::string output;                // what goes out at the next flush
    std::vector<Glyph> wanted, shown;  // lines x columns: to show, and what the terminal shows
    bool clearNext = true;             // clear the terminal before the next drawing
    int penAttribute = -1;             // the attribute the terminal writes in; -1 unknown
    int atRow = -1, atColumn = -1;     // where the terminal's cursor is; -1 unknown
    // The scrolling region the terminal has (it stays set between scrolls); -1 unknown.
    int regionTop = -1, regionBottom = -1;

    Showing showing = Showing::kNothing;
    int shownHeight = 0;  // the rows the cells had

    int cursorColumn = 0, cursorRow = 0;
    std::uint16_t cursorShape = 0x0607;
    int cursorVisibility = -1;               // shown (1) or hidden (0) last; -1 not yet said
    int cursorStyle = -1;                    // the DECSCUSR style last sent
    const char* cursorStyleSet = nullptr;    // terminfo Ss, when the terminal has it
    const char* cursorStyleReset = nullptr;  // terminfo Se

    enum class Colors { kNone, kEight, kSixteen } colors = Colors::kNone;

    KeyDecoder decoder;
    std::vector<RawKey> keys;
    std::size_t nextKey = 0;
    bool sequenceWaiting = false;

    std::uint8_t palette[16]{};

    // What the terminal answered (its answers are taken out of the input throughout).
    terminal_graphics::AnswerFilter answers;
    int probeColumns = 0, probeRows = 0;
    // The rounds of questions sent, each ended by the device attributes; whether the second
    // round has been settled (sent or found needless); when the wait for answers ends (ms of
    // the steady clock).
    int questionRounds = 0;
    bool secondRoundSettled = false;
    bool inMultiplexer = false;
    long long answersDeadlineMs = 0;
    // The picture shown, as drawn: a copy, so that a resize can draw it again.
    std::vector<std::uint8_t> picture;
    int pictureWidth = 0, pictureHeight = 0;
    std::uint64_t pictureGeneration = 0;
    std::vector<PictureText> pictureTexts;
    terminal_graphics::PictureKind pictureKind = terminal_graphics::PictureKind::kBraille;
    int pictureShownWidth = 0, pictureShownHeight = 0;
    // Sixel or kitty: the image the terminal shows, in its pixels; empty when it shows none.
    terminal_graphics::Picture shownImage;
    bool linuxConsole = false;  // the Linux console itself: no braille in its fonts
    terminal_graphics::PictureGeometry pictureGeometry;  // how the picture shown was laid out
};

extern TerminalState t;

// Set while the terminal is taken: the signal handlers give it back (from the modes list).
extern volatile std::sig_atomic_t signalRestoreArmed;
extern volatile std::sig_atomic_t resizePending;
// The terminal was given back and taken again (a suspend): it shows nothing known.
extern volatile std::sig_atomic_t resumePending;
extern sigset_t startMask;  // the signal mask found at start
extern sigset_t waitMask;   // the signal mask while waiting for input: SIGWINCH let through

// ---- output (terminal_output.cpp)

void WriteAll(int fd, const char* bytes, std::size_t length);
// Everything built up goes to the terminal, in one write.
void Flush();
inline void Put(const char* text) {
    if (text != nullptr) t.output += text;
}
const char* TerminfoString(const char* name);
bool TerminfoFlag(const char* name);
std::string Parameterized(const char* capability, int a);
std::string Parameterized(const char* capability, int a, int b);

// ---- attributes (terminal_attributes.cpp)

// The looks of the 256 attribute bytes, from the description.
void MakeLooks();
// The terminal writes in the attribute from here on.
void SetPen(int attribute);
// Whether an erase fills cells in the attribute.
bool Erasable(int attribute);

// ---- cursor movement (terminal_cursor.cpp)

// A cursor movement string, formatted by hand where it is the usual "ESC [ n ; m <final>"
// (tiparm is slow for the many moves of a redraw).
struct Movement {
    const char* text = nullptr;
    bool two = false;  // it takes a row and a column
    char final = 0;    // the usual form's last character; 0: formatted by tiparm
    bool oneBased = false;
};

Movement MovementOf(const char* text, bool two = false);

struct Movements {
    Movement cup, vpa, hpa, cuf, cub;
    bool backspaceLeft = false;  // cub1 is a backspace
    bool crlfDown = false;       // the terminal goes down a line with CR LF (cud1 is LF)
};
extern Movements movements;

void AppendNumber(std::string& out, int value);
// Whether CR LF takes the cursor down to the row.
bool CrLfReaches(int row);
void MoveTo(int row, int column);
void SetRegion(int top, int bottom);
void SetWholeScreenRegion();

// ---- drawing (terminal_drawing.cpp)

void DrawRow(int row);
// The wanted glyphs go to the terminal.
void DrawWanted();
// The glyph buffers follow the terminal's size.
void FitBuffers();
Glyph& Wanted(int row, int column);
void WantBlank();
bool TerminalTooSmall();
// The terminal's own cursor style back.
const char* CursorStyleReset();
// Draws the wanted glyphs with the cursor as the shape asks.
void DrawWithCursor();
void ShowCells(const ScreenCells& cells);
// The terminal's size, from the system, the environment or the description.
void ReadSize();
// After a suspend the terminal shows nothing the drawing knows.
void ForgetWhatTheTerminalShows();
// Draws; where the system refuses memory on the way, nothing half-built goes out and the
// terminal counts as showing nothing known, so that the next chance draws it whole. A
// picture that could not be taken in is taken in again then.
template <class Draw>
void Drawing(const Draw& draw) {
    try {
        draw();
    } catch (const std::bad_alloc&) {
        t.output.clear();
        std::fill(t.shown.begin(), t.shown.end(), kUnknownGlyph);
        ForgetWhatTheTerminalShows();
        t.clearNext = true;
        t.pictureGeneration = 0;
    }
}
// The terminal changed size, or came back after a suspend: everything is drawn again.
void HandleResize();
// Keys typed while the notice hides the screen are read and dropped.
void DropKeysBehindNotice();

// ---- pictures (terminal_picture_drawing.cpp)

// Draws the picture copy for the window as it is now.
void DrawPicture();
// Takes the picture off before the cells come back.
void LeavePicture();

// ---- the terminal's answers (terminal_answers.cpp)

// Asks the terminal the first round of questions, at once.
void AskTerminal();
// What the answers that came lead to.
void TakeAnswers();
// Waits for the answers still due; at the end everything else is dropped.
void AwaitAnswers(bool atTheEnd = false);
// How long bytes held back as the start of a sequence wait for the rest.
int HeldBytesWaitMs();

// ---- input (terminal_input.cpp)

// Waits up to timeoutMs (-1: no limit) for bytes and decodes them. False on a timeout.
bool ReadInput(int timeoutMs);
// The escape delay passed: what waited for more bytes is taken as it is.
void FlushInput();
bool WaitForKeyOr(pollfd* fds, int count, int timeoutMs);
std::int64_t Milliseconds();

// ---- signals (terminal_signals.cpp)

void InstallSignals();

}  // namespace terminal_console::backend

}  // namespace console
