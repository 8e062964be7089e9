// The terminal console back-end: the 80 x 25 cells (24 or 43 rows, as the console's text mode
// says) shown at the top left of the terminal, keys read from it (decoded in terminal_keys.cpp),
// and the terminal given back as it was found on every way out (normal end, end of input,
// termination and crash signals). The terminal's description comes from terminfo (ncursesw);
// the cells are compared with what the terminal shows and only the difference is sent, built
// into one buffer that goes out in one write before the program waits.
#include "console/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>  // setupterm, tigetstr, tiparm: the terminal description
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "console/console.h"
#include "console/cp865.h"
#include "console/kitty_encoder.h"
#include "console/signal_cleanup.h"
#include "console/terminal_backend_internals.h"
#include "console/terminal_modes.h"
#include "console/terminal_picture.h"
#include "console/terminal_probe.h"

namespace console {

namespace terminal_console {

using namespace backend;

TerminalState backend::t;

namespace {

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
    return t.rowCount >= kTallScreenHeight;
}
int ScreenRows() {
    return t.rowCount;
}
void ReadCursor(int& column, int& row) {
    column = t.cursorColumn;
    row = t.cursorRow;
}
void SetCursor(int, int column, int row) {
    if (column >= 0 && column < kScreenWidth) t.cursorColumn = column;
    if (row >= 0 && row < kMaxScreenHeight) t.cursorRow = row;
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
        if (!ReadInput(t.sequenceWaiting ? HeldBytesWaitMs() : -1) && t.sequenceWaiting)
            FlushInput();
    }
}

// A mouse report over a picture also tells the picture's pixel, by the layout it was shown in.
bool TakeEvent(InputEvent& event) {
    if (t.decoder.events.empty()) return false;
    event = std::move(t.decoder.events.front());
    t.decoder.events.pop_front();
    MouseEvent& mouse = event.mouse;
    if (t.showing != Showing::kPicture ||
        (t.pictureKind != terminal_graphics::PictureKind::kKitty &&
         t.pictureKind != terminal_graphics::PictureKind::kSixel))
        mouse.pointX = mouse.pointY = -1;  // reported before the mode was given back
    if (event.kind == InputEvent::Kind::kMouse && t.showing == Showing::kPicture &&
        !terminal_graphics::PixelOfCell(t.pictureGeometry, t.pictureTexts, mouse.column - 1,
                                        mouse.row - 1, mouse.pixelX, mouse.pixelY, mouse.pointX,
                                        mouse.pointY))
        mouse.pixelX = mouse.pixelY = -1;
    return true;
}

void Bell() {
    if (!t.active) return;
    t.output += t.terminal.bel != nullptr ? t.terminal.bel : "\a";
    Flush();
}

// The sound chip's "voice 0 loud" byte starts a tone: the terminal can only ring its bell.
void SoundByte(std::uint8_t value) {
    if ((value & 0xF0) == 0x90 && (value & 0x0F) != 0x0F) Bell();
}

void DelayTicks(int ticks) {
    if (ticks <= 0) return;
    if (t.active) Flush();
    timespec remaining{ticks / kTicksPerSecond, static_cast<long>(ticks % kTicksPerSecond) *
                                                    (1000000000L / kTicksPerSecond)};
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
        if (t.active) HandleResize();
    }
}

void Present(const ScreenCells& cells) {
    if (!t.active) return;
    HandleResize();
    Drawing([&cells] {
        LeavePicture();
        ShowCells(cells);
    });
}

// A picture is drawn only when it is new or the window changed (HandleResize draws it then).
// The first one waits for the terminal's answers that are still due: they choose its kind.
void PresentPicture(const PictureFrame& frame) {
    if (!t.active) return;
    AwaitAnswers();
    HandleResize();
    if (t.showing == Showing::kPicture && frame.generation == t.pictureGeneration) return;
    Drawing([&frame] {
        const std::size_t size = static_cast<std::size_t>((frame.width + 7) / 8) * frame.height;
        t.picture.assign(frame.rows, frame.rows + size);
        t.pictureWidth = frame.width;
        t.pictureHeight = frame.height;
        t.pictureGeneration = frame.generation;
        t.pictureTexts.assign(frame.texts.begin(), frame.texts.end());
        DrawPicture();
    });
}

// The terminal as it was found: the cursor on the bottom line, then every mode given back.
void Shutdown() {
    if (!t.active) return;
    AwaitAnswers(true);
    signalRestoreArmed = 0;
    t.active = false;
    SetWholeScreenRegion();
    t.output += Parameterized(t.terminal.cup, t.rowCount - 1, 0);
    Flush();
    terminal_modes::GiveBack();
    terminal_modes::Reset(-1, -1);
    t.cursorStyleSet = t.cursorStyleReset = nullptr;  // they belonged to the description
    t.terminal = Description{};
    del_curterm(cur_term);
    if (t.options.catchSignals) ::sigprocmask(SIG_SETMASK, &startMask, nullptr);
}

const ConsoleBackend kBackend = {
    TicksPerSecond, ConfigurationByte, ProbePcScreen, VideoMode,        ActivePage,
    HasEga,         ReadCursor,        SetCursor,     CurrentAttribute, ReadPalette,
    SetPalette,     SetCursorShape,    CursorShape,   KeyWaiting,       ReadKey,
    Bell,           SoundByte,         DelayTicks,    Present,          Shutdown,
    ScreenRows,     PresentPicture,    Flush,         WaitForKeyOr,     Milliseconds,
    TakeEvent,
};

// The terminal gets UTF-8; the locale's character type follows, taking a UTF-8 one when the
// environment has none. Only the character type is set: numbers keep the C notation.
void UseUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) != nullptr) return;
}

void ReadDescription() {
    Description& d = t.terminal;
    d.cup = TerminfoString("cup");
    d.hpa = TerminfoString("hpa");
    d.vpa = TerminfoString("vpa");
    d.cuf = TerminfoString("cuf");
    d.cub = TerminfoString("cub");
    d.el = TerminfoString("el");
    d.clear = TerminfoString("clear");
    d.bel = TerminfoString("bel");
    d.sgr0 = TerminfoString("sgr0");
    d.setaf = TerminfoString("setaf");
    d.setab = TerminfoString("setab");
    d.bold = TerminfoString("bold");
    d.blink = TerminfoString("blink");
    d.rev = TerminfoString("rev");
    d.civis = TerminfoString("civis");
    d.cnorm = TerminfoString("cnorm");
    d.smcup = TerminfoString("smcup");
    d.rmcup = TerminfoString("rmcup");
    d.smam = TerminfoString("smam");
    d.rmam = TerminfoString("rmam");
    d.op = TerminfoString("op");
    d.csr = TerminfoString("csr");
    d.ind = TerminfoString("ind");
    d.ri = TerminfoString("ri");
    d.backColorErase = TerminfoFlag("bce");
    d.autoMargin = TerminfoFlag("am");
    d.newlineGlitch = TerminfoFlag("xenl");
    const char* repeat = TerminfoString("rep");
    d.repeat = repeat != nullptr && std::strcmp(repeat, "%p1%c\033[%p2%{1}%-%db") == 0;
    const int colors = tigetnum("colors");
    t.colors = TerminalState::Colors::kNone;
    if (d.setaf != nullptr && d.setab != nullptr) {
        if (colors >= 16)
            t.colors = TerminalState::Colors::kSixteen;
        else if (colors >= 8)
            t.colors = TerminalState::Colors::kEight;
    }
    MakeLooks();
    movements = Movements{};
    movements.cup = MovementOf(d.cup, true);
    movements.vpa = MovementOf(d.vpa);
    movements.hpa = MovementOf(d.hpa);
    movements.cuf = MovementOf(d.cuf);
    movements.cub = MovementOf(d.cub);
    const char* cub1 = TerminfoString("cub1");
    const char* cud1 = TerminfoString("cud1");
    movements.backspaceLeft = cub1 != nullptr && std::strcmp(cub1, "\b") == 0;
    // CR LF goes down a line inside the whole-screen scrolling region set at every clear.
    movements.crlfDown = cud1 != nullptr && std::strcmp(cud1, "\n") == 0 && d.csr != nullptr;
}

// Raw input: every key arrives as its bytes, Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z included. Output
// goes as it is written: the line discipline adds no CR before the LFs the drawing sends.
void SetRawInput() {
    termios mode{};
    if (::tcgetattr(t.options.inputFd, &mode) != 0) return;
    mode.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    mode.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL | ONLRET);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (::tcsetattr(t.options.inputFd, TCSANOW, &mode) == 0 && t.haveTermios)
        terminal_modes::DefineLineModes(t.savedTermios, mode);
}

// The modes the program sets, with what gives each back: plain colours, the cursor shown in
// its usual shape, the normal screen. The scrolling region and the cursor style are taken as
// the drawing sets them; the kitty images where the terminal shows them.
void DefineTerminalModes() {
    using terminal_modes::Mode;
    const Description& d = t.terminal;
    const auto text = [](const char* s) { return std::string_view(s != nullptr ? s : ""); };
    terminal_modes::Define(Mode::kAttributes, "", std::string(text(d.sgr0)) += text(d.op));
    terminal_modes::SetTaken(Mode::kAttributes, true);
    terminal_modes::Define(Mode::kCursorVisibility, "", text(d.cnorm));
    terminal_modes::SetTaken(Mode::kCursorVisibility, true);
    if (t.cursorStyleSet != nullptr)
        terminal_modes::Define(Mode::kCursorStyle, "", CursorStyleReset());
    terminal_modes::Define(Mode::kAlternateScreen, text(d.smcup), text(d.rmcup));
    terminal_modes::SetTaken(Mode::kAlternateScreen, true);
    // Mouse buttons, the wheel and drags reported in the SGR form; pastes bracketed. A terminal
    // that has not these modes ignores them.
    terminal_modes::Define(Mode::kMouse, "\033[?1000h\033[?1002h\033[?1006h",
                           "\033[?1006l\033[?1002l\033[?1000l");
    terminal_modes::SetTaken(Mode::kMouse, true);
    // In pixels only while a picture is shown as an image, where a cell covers several of
    // its text rows.
    terminal_modes::Define(Mode::kMousePixels, "\033[?1016h", "\033[?1016l");
    terminal_modes::Define(Mode::kBracketedPaste, "\033[?2004h", "\033[?2004l");
    terminal_modes::SetTaken(Mode::kBracketedPaste, true);
}

void ShutdownAtExit() {
    Shutdown();
}

// Reads the description of the terminal type (TERM); false with a message on standard error
// when it is not known or cannot place the cursor. Nothing is sent to the terminal.
bool CanAddressCursor(int outputFd) {
    const char* type = std::getenv("TERM");
    const char* name = type != nullptr ? type : "";
    int status = 0;
    if (setupterm(nullptr, outputFd, &status) != 0) {
        std::fprintf(stderr, "tavlekalk: terminaltypen \"%s\" kendes ikke\n", name);
        return false;
    }
    const bool addressable = TerminfoString("cup") != nullptr;
    if (!addressable) {
        del_curterm(cur_term);
        std::fprintf(stderr, "tavlekalk: terminaltypen \"%s\" kan ikke flytte markøren\n", name);
    }
    return addressable;
}

// The Linux console itself, not a terminal multiplexer in it that was told the same type.
bool OnTheLinuxConsole() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != 0;
    };
    const char* type = std::getenv("TERM");
    return type != nullptr && std::strcmp(type, "linux") == 0 && !set("TMUX") && !set("STY");
}

}  // namespace

const ConsoleBackend* Install() {
    return Install(Options{});
}

namespace {

const ConsoleBackend* TakeTerminal(const Options& options) {
    if (t.active) return &kBackend;
    if (options.requireTerminal && (!::isatty(options.inputFd) || !::isatty(options.outputFd))) {
        std::fputs("tavlekalk: skal køres i en terminal\n", stderr);
        return nullptr;
    }
    if (!CanAddressCursor(options.outputFd)) return nullptr;
    t = TerminalState{};
    t.options = options;
    t.linuxConsole = OnTheLinuxConsole();
    UseUtf8Locale();
    t.haveTermios = ::tcgetattr(options.inputFd, &t.savedTermios) == 0;
    terminal_modes::Reset(options.outputFd, options.inputFd);
    if (options.catchSignals)
        InstallSignals();
    else
        ::sigprocmask(SIG_BLOCK, nullptr, &waitMask);  // the waits keep the mask as it is

    SetRawInput();
    ReadDescription();
    ReadSize();
    FitBuffers();
    t.output.reserve(kOutputLimit);

    t.cursorStyleSet = TerminfoString("Ss");
    t.cursorStyleReset = TerminfoString("Se");
    DefineTerminalModes();
    // The program's own screen, cleared in light grey on black.
    Put(t.terminal.smcup);
    t.output += "\033[?1000h\033[?1002h\033[?1006h\033[?2004h";
    Put(t.terminal.sgr0);
    WantBlank();
    DrawWanted();
    AskTerminal();

    std::memset(t.palette, 0x70, sizeof t.palette);
    // A fresh machine: the screen is blank in light grey on black.
    for (auto& row : state.screen)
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

}  // namespace

const ConsoleBackend* Install(const Options& options) {
    try {
        return TakeTerminal(options);
    } catch (const std::bad_alloc&) {
        // Memory refused while the terminal was being taken: what was taken is given back.
        signalRestoreArmed = 0;
        terminal_modes::GiveBack();
        terminal_modes::Reset(-1, -1);
        t.active = false;
        if (cur_term != nullptr) del_curterm(cur_term);
        if (options.catchSignals) ::sigprocmask(SIG_SETMASK, &startMask, nullptr);
        std::fputs("tavlekalk: Ikke nok hukommelse !\n", stderr);
        return nullptr;
    }
}

void PresentNow(const ScreenCells& cells) {
    Present(cells);
    Flush();
}

}  // namespace terminal_console

}  // namespace console
