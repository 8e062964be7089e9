// The terminal console back-end: the 80 x 25 cells (24 or 43 rows, as the console's text mode
// says) shown through ncursesw at the top left of the terminal, keys read from it (decoded in
// terminal_keys.cpp), and the terminal given back as it was found on every way out (normal
// end, end of input, termination and crash signals).
#include "console/terminal_backend.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>  // setupterm: the terminal description read without output
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>

#include "console/console.h"
#include "console/cp865.h"
#include "console/signal_cleanup.h"

namespace terminal_console {

using console::kScreenWidth;
using console::RawKey;

// ---------------------------------------------------------------------------------------------
// The terminal

namespace {

constexpr int kEscapeDelayMs = 50;
constexpr int kTicksPerSecond = 1000;  // a tick is a millisecond

// PC colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
constexpr short kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the terminal shows. Today it is the text cells or the notice that the terminal is too
// small; a graphics pixel surface would be one more kind, presented through the same path.
enum class Showing { kNothing, kCells, kTooSmallNotice };

struct TerminalState {
    Options options;
    bool active = false;
    SCREEN* screen = nullptr;
    FILE* outFile = nullptr;
    FILE* inFile = nullptr;
    termios savedTermios{};
    bool haveTermios = false;

    Showing showing = Showing::kNothing;
    console::ScreenCells shown{};  // the cells last presented: character and shown colour
    int shownHeight = 0;           // the rows they had
    bool redrawAll = true;

    int cursorColumn = 0, cursorRow = 0;
    std::uint16_t cursorShape = 0x0607;
    int cursorVisibility = -1;               // what curs_set was last given
    int cursorStyle = -1;                    // the DECSCUSR style last sent
    const char* cursorStyleSet = nullptr;    // terminfo Ss, when the terminal has it
    const char* cursorStyleReset = nullptr;  // terminfo Se

    enum class Colors { kNone, kEight, kSixteen } colors = Colors::kNone;
    // Colour pairs are made as colours are first used, so that the usual 64 pairs of an
    // eight-colour terminal are enough; 0 = not made yet, -1 = no pair was left.
    short pairOf[16][8]{};
    int nextPair = 1;

    KeyDecoder decoder;
    std::vector<RawKey> keys;
    std::size_t nextKey = 0;
    bool sequenceWaiting = false;

    std::uint8_t palette[16]{};
};

TerminalState t;

// Read by the signal handlers: the bytes that give the terminal back, written as they are.
char restoreBytes[256];
std::size_t restoreLength = 0;
volatile std::sig_atomic_t signalRestoreArmed = 0;
volatile std::sig_atomic_t resizePending = 0;
sigset_t startMask;  // the signal mask found at start
sigset_t waitMask;   // the signal mask while waiting for input: SIGWINCH let through
struct sigaction previousActions[NSIG];

// ---- output

void WriteAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void AppendRestore(const char* text) {
    if (text == nullptr || text == reinterpret_cast<const char*>(-1)) return;
    const std::size_t length = std::strlen(text);
    if (restoreLength + length >= sizeof restoreBytes) return;
    std::memcpy(restoreBytes + restoreLength, text, length);
    restoreLength += length;
}

const char* TerminfoString(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

// The colour pair of a PC foreground and background, made on first use; -1 when the terminal
// has no pair left.
short PairOf(int foreground, int background) {
    short& pair = t.pairOf[foreground][background];
    if (pair != 0) return pair;
    if (t.nextPair >= COLOR_PAIRS || t.nextPair > 32767) {
        pair = -1;
        return pair;
    }
    pair = static_cast<short>(t.nextPair++);
    init_pair(pair, static_cast<short>(kAnsiOfPc[foreground & 7] + (foreground & 8)),
              kAnsiOfPc[background]);
    return pair;
}

// The cell's attribute as ncurses attributes and colour pair. Eight-colour terminals show the
// light foregrounds in bold; without colours (or pairs) a coloured background shows reversed.
void CellLook(std::uint8_t color, attr_t& attributes, short& pair) {
    const int foreground = color & 0x0F;
    const int background = (color >> 4) & 0x07;
    attributes = (color & 0x80) ? A_BLINK : A_NORMAL;
    pair = -1;
    if (t.colors == TerminalState::Colors::kSixteen) {
        pair = PairOf(foreground, background);
    } else if (t.colors == TerminalState::Colors::kEight) {
        pair = PairOf(foreground & 7, background);
        if (foreground & 8) attributes |= A_BOLD;
    }
    if (pair < 0) {
        pair = 0;
        if (background != 0) attributes |= A_REVERSE;
        if (foreground & 8) attributes |= A_BOLD;
    }
}

void PutCell(int row, int column, const console::ScreenCell& cell) {
    wchar_t text[2] = {static_cast<wchar_t>(cp865::kUnicode[cell.character]), 0};
    attr_t attributes;
    short pair;
    CellLook(cell.attribute, attributes, pair);
    cchar_t shaped;
    setcchar(&shaped, text, attributes, pair, nullptr);
    mvwadd_wch(stdscr, row, column, &shaped);
}

bool TerminalTooSmall() {
    return LINES < console::ScreenHeight() || COLS < kScreenWidth;
}

void ShowTooSmallNotice() {
    werase(stdscr);
    const std::string_view notice =
        "Terminalen er for lille: Tavlekalk skal bruge 80 x 24 tegn."_cp;
    for (std::size_t i = 0; i < notice.size(); ++i) {
        const int row = static_cast<int>(i) / COLS;
        if (row >= LINES) break;
        PutCell(row, static_cast<int>(i) % COLS, {static_cast<std::uint8_t>(notice[i]), 0x07});
    }
}

// The terminal's own cursor style back. Where the style is set by DECSCUSR, its parameter 0
// gives the terminal's default; terminfo's Se often names a steady block instead.
const char* CursorStyleReset() {
    if (t.cursorStyleReset == nullptr || std::strstr(t.cursorStyleSet, " q") != nullptr)
        return "\033[0 q";
    return t.cursorStyleReset;
}

// The cursor as the shape asks: hidden by bit 13 or by a start line below the cell; a thin
// shape (overwrite) as an underline, a thicker one (insert) as a block.
void ApplyCursor() {
    const int start = (t.cursorShape >> 8) & 0x1F;
    const int end = t.cursorShape & 0x1F;
    const bool hidden =
        (t.cursorShape & 0x2000) != 0 || start > end || start >= 14 || t.showing != Showing::kCells;
    const int visibility = hidden ? 0 : 1;
    // Hidden before the drawing, shown after it: the cursor never wanders over the screen.
    if (hidden && t.cursorVisibility != 0) {
        curs_set(0);
        t.cursorVisibility = 0;
    }
    if (!hidden) wmove(stdscr, t.cursorRow, t.cursorColumn);
    wrefresh(stdscr);
    if (visibility != t.cursorVisibility) {
        curs_set(visibility);
        t.cursorVisibility = visibility;
    }
    if (!hidden && t.cursorStyleSet != nullptr) {
        const int style = end - start + 1 >= 3 ? 1 : 3;  // blinking block, blinking underline
        if (style != t.cursorStyle) {
            const char* sequence = tiparm(t.cursorStyleSet, style);
            if (sequence != nullptr) WriteAll(t.options.outputFd, sequence, std::strlen(sequence));
            t.cursorStyle = style;
        }
    }
}

void ShowCells(const console::ScreenCells& cells) {
    const bool tooSmall = TerminalTooSmall();
    const int height = console::ScreenHeight();
    const Showing wanted = tooSmall ? Showing::kTooSmallNotice : Showing::kCells;
    if (wanted != t.showing || height != t.shownHeight) {
        werase(stdscr);
        t.redrawAll = true;
        t.showing = wanted;
        t.shownHeight = height;
        if (tooSmall) ShowTooSmallNotice();
    }
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < kScreenWidth; ++column) {
            const console::ScreenCell cell = {cells[row][column].character,
                                              console::ShownColor(cells[row][column])};
            console::ScreenCell& old = t.shown[row][column];
            if (!t.redrawAll && old.character == cell.character && old.attribute == cell.attribute)
                continue;
            old = cell;
            if (!tooSmall) PutCell(row, column, cell);
        }
    }
    if (!tooSmall) t.redrawAll = false;
    ApplyCursor();
}

// The terminal changed size: take the new size and draw everything again from the cells.
void HandleResize() {
    if (!resizePending) return;
    resizePending = 0;
    winsize size{};
    if (::ioctl(t.options.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    t.showing = Showing::kNothing;
    console::DeviceResized();  // the text mode may follow the new size and redraw its cells
    ShowCells(console::state.screen);
}

// Keys typed while the notice hides the screen are read and dropped: nobody saw what they
// would act on.
void DropKeysBehindNotice() {
    if (!TerminalTooSmall()) return;
    t.keys.clear();
    t.nextKey = 0;
}

// ---- input

[[noreturn]] void TerminalGone() {
    // Nobody is left to type: end as a normal run does, which restores the terminal.
    std::exit(0);
}

// Waits up to timeoutMs (-1: no limit) for bytes and decodes them. False on a timeout.
bool ReadInput(int timeoutMs) {
    HandleResize();
    pollfd poller{t.options.inputFd, POLLIN, 0};
    timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
    // SIGWINCH is blocked except inside the wait, so a resize cannot slip in unnoticed just
    // before it.
    const int ready = ::ppoll(&poller, 1, timeoutMs < 0 ? nullptr : &limit, &waitMask);
    if (ready < 0) {
        if (errno != EINTR) TerminalGone();
        HandleResize();
        return true;
    }
    if (ready == 0) return false;
    char bytes[256];
    const ssize_t n = ::read(t.options.inputFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) TerminalGone();
    if (t.nextKey >= t.keys.size()) {
        t.keys.clear();
        t.nextKey = 0;
    }
    t.sequenceWaiting =
        DecodeKeys(t.decoder, std::string_view(bytes, static_cast<std::size_t>(n)), t.keys);
    return true;
}

// ---- signals

void RestoreFromSignal(int signalNumber) {
    console::RunSignalCleanup();
    if (signalRestoreArmed) {
        signalRestoreArmed = 0;
        WriteAll(t.options.outputFd, restoreBytes, restoreLength);
        if (t.haveTermios) ::tcsetattr(t.options.inputFd, TCSANOW, &t.savedTermios);
    }
    // Hand the signal on as it would have gone without us (default action, or a sanitizer).
    ::sigaction(signalNumber, &previousActions[signalNumber], nullptr);
    ::raise(signalNumber);
}

void NoteResize(int) {
    resizePending = 1;
}

void CatchSignal(int signalNumber, void (*handler)(int), bool keepIgnored) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK;  // a stack overflow still gets the terminal back
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, nullptr, &previousActions[signalNumber]);
    if (keepIgnored && previousActions[signalNumber].sa_handler == SIG_IGN) return;
    if (previousActions[signalNumber].sa_handler == SIG_IGN) {
        previousActions[signalNumber].sa_handler = SIG_DFL;
    }
    ::sigaction(signalNumber, &action, nullptr);
}

void InstallSignals() {
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    // Termination from outside: an ignored signal (nohup) stays ignored.
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) CatchSignal(s, RestoreFromSignal, true);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        CatchSignal(s, RestoreFromSignal, false);
    struct sigaction action {};
    action.sa_handler = NoteResize;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &resize, &startMask);
    waitMask = startMask;
    sigdelset(&waitMask, SIGWINCH);
    std::signal(SIGPIPE, SIG_IGN);  // a terminal that went away shows as end of input
}

// ---- the back-end's services

int TicksPerSecond() {
    return kTicksPerSecond;
}
std::uint8_t ConfigurationByte() {
    return 0;  // colour display
}
bool ProbePcScreen() {
    return true;
}
int VideoMode() {
    return 3;
}
int ActivePage() {
    return 0;
}
// The text mode with the 8 x 8 font (43 lines) is offered whenever the terminal has the rows.
bool HasEga() {
    return LINES >= console::kTallScreenHeight;
}
int ScreenRows() {
    return LINES;
}
void ReadCursor(int& column, int& row) {
    column = t.cursorColumn;
    row = t.cursorRow;
}
void SetCursor(int, int column, int row) {
    if (column >= 0 && column < kScreenWidth) t.cursorColumn = column;
    if (row >= 0 && row < console::kMaxScreenHeight) t.cursorRow = row;
}
std::uint8_t CurrentAttribute() {
    return 0;  // slot 0, whose pair below is light grey on black
}
void ReadPalette(std::uint8_t palette[16]) {
    std::memcpy(palette, t.palette, sizeof t.palette);
}
void SetPalette(const std::uint8_t palette[16]) {
    std::memcpy(t.palette, palette, sizeof t.palette);
}
void SetCursorShape(std::uint16_t shape) {
    t.cursorShape = shape;
}
std::uint16_t CursorShape() {
    return t.cursorShape;
}

bool KeyWaiting() {
    if (!t.active) return t.nextKey < t.keys.size();
    if (t.nextKey >= t.keys.size()) ReadInput(0);
    DropKeysBehindNotice();
    return t.nextKey < t.keys.size();
}

RawKey ReadKey() {
    for (;;) {
        if (t.active) DropKeysBehindNotice();
        if (t.nextKey < t.keys.size()) return t.keys[t.nextKey++];
        if (!t.active) return {27, 0};
        if (!ReadInput(t.sequenceWaiting ? kEscapeDelayMs : -1) && t.sequenceWaiting) {
            FlushKeys(t.decoder, t.keys);
            t.sequenceWaiting = false;
        }
    }
}

void Bell() {
    if (t.active) beep();
}

// The sound chip's "voice 0 loud" byte starts a tone: the terminal can only ring its bell.
void SoundByte(std::uint8_t value) {
    if ((value & 0xF0) == 0x90 && (value & 0x0F) != 0x0F) Bell();
}

void DelayTicks(int ticks) {
    if (ticks <= 0) return;
    timespec remaining{ticks / kTicksPerSecond, static_cast<long>(ticks % kTicksPerSecond) *
                                                    (1000000000L / kTicksPerSecond)};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
        if (t.active) HandleResize();
    }
}

void Present(const console::ScreenCells& cells) {
    if (!t.active) return;
    HandleResize();
    ShowCells(cells);
}

void Shutdown() {
    if (!t.active) return;
    signalRestoreArmed = 0;
    t.active = false;
    if (t.cursorStyle >= 0) {
        const char* reset = CursorStyleReset();
        WriteAll(t.options.outputFd, reset, std::strlen(reset));
    }
    curs_set(1);
    endwin();
    if (t.haveTermios) ::tcsetattr(t.options.inputFd, TCSANOW, &t.savedTermios);
    delscreen(t.screen);
    t.screen = nullptr;
    t.cursorStyleSet = t.cursorStyleReset = nullptr;  // they belonged to the screen
    std::fclose(t.outFile);
    std::fclose(t.inFile);
    t.outFile = t.inFile = nullptr;
    if (t.options.catchSignals) ::sigprocmask(SIG_SETMASK, &startMask, nullptr);
}

const console::ConsoleBackend kBackend = {
    TicksPerSecond, ConfigurationByte, ProbePcScreen,    VideoMode,   ActivePage, HasEga,
    ReadCursor,     SetCursor,         CurrentAttribute, ReadPalette, SetPalette, SetCursorShape,
    CursorShape,    KeyWaiting,        ReadKey,          Bell,        SoundByte,  DelayTicks,
    Present,        Shutdown,          ScreenRows,
};

// ncursesw writes UTF-8 only under a UTF-8 locale; take one when the environment has none.
// Only the character type is set: numbers keep the C notation.
void UseUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) != nullptr) return;
}

void SetUpColors() {
    t.colors = TerminalState::Colors::kNone;
    if (!has_colors() || start_color() == ERR) return;
    if (COLORS >= 16)
        t.colors = TerminalState::Colors::kSixteen;
    else if (COLORS >= 8)
        t.colors = TerminalState::Colors::kEight;
}

// Raw input: every key arrives as its bytes, Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z included.
void SetRawInput() {
    raw();
    noecho();
    nonl();
    termios mode{};
    if (::tcgetattr(t.options.inputFd, &mode) != 0) return;
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ::tcsetattr(t.options.inputFd, TCSANOW, &mode);
    def_prog_mode();
}

void ShutdownAtExit() {
    Shutdown();
}

// Whether the terminal type (TERM) is known and can place the cursor; a message on standard
// error when not. Only the description is read: nothing is sent to the terminal.
bool CanAddressCursor(int outputFd) {
    const char* type = std::getenv("TERM");
    const char* name = type != nullptr ? type : "";
    int status = 0;
    if (setupterm(nullptr, outputFd, &status) != OK) {
        std::fprintf(stderr, "tavlekalk: terminaltypen \"%s\" kendes ikke\n", name);
        return false;
    }
    const bool addressable = TerminfoString("cup") != nullptr;
    del_curterm(cur_term);
    if (!addressable)
        std::fprintf(stderr, "tavlekalk: terminaltypen \"%s\" kan ikke flytte markøren\n", name);
    return addressable;
}

}  // namespace

const console::ConsoleBackend* Install() {
    return Install(Options{});
}

const console::ConsoleBackend* Install(const Options& options) {
    if (t.active) return &kBackend;
    if (options.requireTerminal && (!::isatty(options.inputFd) || !::isatty(options.outputFd))) {
        std::fputs("tavlekalk: skal køres i en terminal\n", stderr);
        return nullptr;
    }
    if (!CanAddressCursor(options.outputFd)) return nullptr;
    t = TerminalState{};
    t.options = options;
    UseUtf8Locale();
    t.haveTermios = ::tcgetattr(options.inputFd, &t.savedTermios) == 0;
    if (options.catchSignals)
        InstallSignals();
    else
        ::sigprocmask(SIG_BLOCK, nullptr, &waitMask);  // the waits keep the mask as it is

    t.outFile = ::fdopen(::dup(options.outputFd), "w");
    t.inFile = ::fdopen(::dup(options.inputFd), "r");
    if (t.outFile == nullptr || t.inFile == nullptr) {
        std::fputs("tavlekalk: terminalen kan ikke åbnes\n", stderr);
        return nullptr;
    }
    t.screen = newterm(nullptr, t.outFile, t.inFile);
    if (t.screen == nullptr) {
        const char* type = std::getenv("TERM");
        std::fprintf(stderr, "tavlekalk: terminaltypen \"%s\" kendes ikke\n",
                     type != nullptr ? type : "");
        return nullptr;
    }
    set_term(t.screen);
    SetRawInput();
    SetUpColors();
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);

    t.cursorStyleSet = TerminfoString("Ss");
    t.cursorStyleReset = TerminfoString("Se");

    // What a signal handler writes to give the terminal back: cancel any sequence cut off,
    // plain colours, the cursor shown in its usual shape, the normal screen.
    restoreLength = 0;
    AppendRestore("\030");
    AppendRestore(TerminfoString("sgr0"));
    AppendRestore(TerminfoString("cnorm"));
    if (t.cursorStyleSet != nullptr) AppendRestore(CursorStyleReset());
    AppendRestore(TerminfoString("rmcup"));

    std::memset(t.palette, 0x70, sizeof t.palette);
    // A fresh machine: the screen is blank in light grey on black.
    for (auto& row : console::state.screen)
        for (auto& cell : row) cell = {' ', 0x07};

    t.active = true;
    signalRestoreArmed = 1;
    static bool exitStepArranged = false;
    if (!exitStepArranged) {
        std::atexit(ShutdownAtExit);
        exitStepArranged = true;
    }
    return &kBackend;
}

void PresentNow(const console::ScreenCells& cells) {
    Present(cells);
}

}  // namespace terminal_console
