// The terminal console back-end: the 80 x 25 cells shown through ncursesw at the top left of
// the terminal, the terminal's bytes decoded into PC keys, and the terminal given back as it
// was found on every way out (normal end, end of input, termination and crash signals).
#include "console/terminal_backend.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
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
#include "console/kitty_encoder.h"
#include "console/terminal_picture.h"
#include "console/terminal_probe.h"

namespace terminal_console {

using console::kScreenHeight;
using console::kScreenWidth;
using console::RawKey;

// ---------------------------------------------------------------------------------------------
// Key decoding

namespace {

// PC scan codes.
constexpr std::uint8_t kScanHome = 71, kScanUp = 72, kScanPgUp = 73, kScanLeft = 75,
                       kScanRight = 77, kScanEnd = 79, kScanDown = 80, kScanPgDn = 81,
                       kScanIns = 82, kScanDel = 83, kScanShiftTab = 15;

// A key of the cursor block with its plain, Ctrl and Alt scan codes.
struct CursorKey {
    std::uint8_t plain, ctrl, alt;
};
constexpr CursorKey kUpKey{kScanUp, 141, 152}, kDownKey{kScanDown, 145, 160},
    kLeftKey{kScanLeft, 115, 155}, kRightKey{kScanRight, 116, 157}, kHomeKey{kScanHome, 119, 151},
    kEndKey{kScanEnd, 117, 159}, kPgUpKey{kScanPgUp, 132, 153}, kPgDnKey{kScanPgDn, 118, 161},
    kInsKey{kScanIns, 146, 162}, kDelKey{kScanDel, 147, 163};

// Modifier bits of an xterm-style parameter (the parameter minus 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

// Alt-letters a..z.
constexpr std::uint8_t kAltLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

constexpr std::size_t kMaxSequence = 64;

RawKey Extended(std::uint8_t scanCode) {
    return {0, scanCode};
}

RawKey CursorBlock(const CursorKey& key, int modifiers) {
    if (modifiers & kCtrl) return Extended(key.ctrl);
    if (modifiers & kAlt) return Extended(key.alt);
    return Extended(key.plain);  // Shift gives the plain key, as on a PC
}

// F1..F12 with Alt, Ctrl or Shift; Alt wins over Ctrl over Shift, as the PC keyboard does.
RawKey FunctionKey(int number, int modifiers) {
    int base;
    if (modifiers & kAlt)
        base = number <= 10 ? 103 : 139 - 11;
    else if (modifiers & kCtrl)
        base = number <= 10 ? 93 : 137 - 11;
    else if (modifiers & kShift)
        base = number <= 10 ? 83 : 135 - 11;
    else
        base = number <= 10 ? 58 : 133 - 11;
    return Extended(static_cast<std::uint8_t>(base + number));
}

// Alt with an ordinary key; 0 when the PC has no scan code for it.
std::uint8_t AltScanCode(unsigned char c) {
    if (c >= 'a' && c <= 'z') return kAltLetter[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kAltLetter[c - 'A'];
    if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
    if (c == '0') return 129;
    if (c == '-') return 130;
    if (c == '=') return 131;
    return 0;
}

// The final letters that CSI and SS3 sequences share: arrows, Home, End and F1-F4.
bool SharedFinalKey(char final, int modifiers, RawKey& key) {
    switch (final) {
        case 'A':
            key = CursorBlock(kUpKey, modifiers);
            return true;
        case 'B':
            key = CursorBlock(kDownKey, modifiers);
            return true;
        case 'C':
            key = CursorBlock(kRightKey, modifiers);
            return true;
        case 'D':
            key = CursorBlock(kLeftKey, modifiers);
            return true;
        case 'H':
            key = CursorBlock(kHomeKey, modifiers);
            return true;
        case 'F':
            key = CursorBlock(kEndKey, modifiers);
            return true;
        case 'P':
            key = FunctionKey(1, modifiers);
            return true;
        case 'Q':
            key = FunctionKey(2, modifiers);
            return true;
        case 'R':
            key = FunctionKey(3, modifiers);
            return true;
        case 'S':
            key = FunctionKey(4, modifiers);
            return true;
        default:
            return false;
    }
}

// The key of a CSI sequence "ESC [ params final"; false when it means no key.
bool CsiKey(std::string_view params, char final, RawKey& key) {
    if (!params.empty() && (params[0] < '0' || params[0] > ';')) return false;  // private forms
    int numbers[2] = {0, 0};
    int count = 0;
    for (char c : params) {
        if (c == ';') {
            if (++count >= 2) break;
        } else if (c >= '0' && c <= '9') {
            if (numbers[count] < 1000) numbers[count] = numbers[count] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    const int modifiers = numbers[1] > 1 ? numbers[1] - 1 : 0;
    if (SharedFinalKey(final, modifiers, key)) return true;
    switch (final) {
        case 'Z':
            key = Extended(kScanShiftTab);
            return true;
        case '~':
            break;
        default:
            return false;
    }
    switch (numbers[0]) {
        case 1:
        case 7:
            key = CursorBlock(kHomeKey, modifiers);
            return true;
        case 2:
            key = CursorBlock(kInsKey, modifiers);
            return true;
        case 3:
            key = CursorBlock(kDelKey, modifiers);
            return true;
        case 4:
        case 8:
            key = CursorBlock(kEndKey, modifiers);
            return true;
        case 5:
            key = CursorBlock(kPgUpKey, modifiers);
            return true;
        case 6:
            key = CursorBlock(kPgDnKey, modifiers);
            return true;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            key = FunctionKey(numbers[0] - 10, modifiers);
            return true;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            key = FunctionKey(numbers[0] - 11, modifiers);
            return true;
        case 23:
        case 24:
            key = FunctionKey(numbers[0] - 12, modifiers);
            return true;
        default:
            return false;
    }
}

// The key of an SS3 sequence "ESC O [modifier] final"; false when it means no key.
bool Ss3Key(int modifierParameter, char final, RawKey& key) {
    const int modifiers = modifierParameter > 1 ? modifierParameter - 1 : 0;
    if (SharedFinalKey(final, modifiers, key)) return true;
    switch (final) {
        // rxvt's Ctrl-arrows
        case 'a':
            key = CursorBlock(kUpKey, kCtrl);
            return true;
        case 'b':
            key = CursorBlock(kDownKey, kCtrl);
            return true;
        case 'c':
            key = CursorBlock(kRightKey, kCtrl);
            return true;
        case 'd':
            key = CursorBlock(kLeftKey, kCtrl);
            return true;
        // the keypad in application mode
        case 'M':
            key = {13, 0};
            return true;
        case 'X':
            key = {'=', 0};
            return true;
        default:
            if (final >= 'j' && final <= 'y') {
                key = {static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']), 0};
                return true;
            }
            return false;
    }
}

// The code point of a well-formed UTF-8 sequence at s; its length in used, 0 when more bytes
// are needed, -1 when the bytes are malformed (overlong, surrogate, beyond U+10FFFF).
char32_t DecodeUtf8At(std::string_view s, int& used) {
    const auto lead = static_cast<unsigned char>(s[0]);
    int length;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        used = -1;
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if (static_cast<std::size_t>(k) >= s.size()) {
            used = 0;
            return 0;
        }
        const auto b = static_cast<unsigned char>(s[k]);
        if ((b & 0xC0) != 0x80) {
            used = -1;
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
        used = -1;
        return 0;
    }
    used = length;
    return c;
}

bool IsCsiParameter(unsigned char b) {
    return b >= 0x20 && b <= 0x3F;  // parameter and intermediate bytes
}
bool IsCsiFinal(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}

// Decodes the escape sequence at s[0] = ESC. Returns the bytes it takes, 0 when more bytes are
// needed. A broken sequence is dropped up to the byte that broke it, which is read afresh.
std::size_t DecodeEscape(KeyDecoder& decoder, std::string_view s, std::vector<RawKey>& keys) {
    if (s.size() < 2) return 0;
    const auto second = static_cast<unsigned char>(s[1]);
    if (second == '[') {
        std::size_t i = 2;
        while (i < s.size() && IsCsiParameter(static_cast<unsigned char>(s[i]))) ++i;
        if (i >= s.size()) {
            if (i < kMaxSequence) return 0;
            decoder.discarding = true;  // drop the rest of an endless sequence as it comes
            return i;
        }
        const auto final = static_cast<unsigned char>(s[i]);
        if (!IsCsiFinal(final)) return i;
        if (final == '[' && i == 2) {
            // The Linux console's F1..F5: ESC [ [ A..E
            if (s.size() < 4) return 0;
            const char letter = s[3];
            if (letter >= 'A' && letter <= 'E') {
                keys.push_back(FunctionKey(letter - 'A' + 1, 0));
                return 4;
            }
            return 3;
        }
        RawKey key{};
        if (CsiKey(s.substr(2, i - 2), static_cast<char>(final), key)) keys.push_back(key);
        return i + 1;
    }
    if (second == 'O') {
        std::size_t i = 2;
        int modifier = 0;  // some terminals put the modifier before the final letter
        while (i < s.size() && i < 5 && s[i] >= '0' && s[i] <= '9')
            modifier = modifier * 10 + (s[i++] - '0');
        if (i >= s.size()) return 0;
        const auto final = static_cast<unsigned char>(s[i]);
        if (final < 0x40 || final > 0x7E) return i;
        RawKey key{};
        if (Ss3Key(modifier, static_cast<char>(final), key)) keys.push_back(key);
        return i + 1;
    }
    if (second == 0x1B) {
        keys.push_back({27, 0});  // Esc pressed twice, or Esc before an Alt sequence
        return 1;
    }
    if (const std::uint8_t scan = AltScanCode(second); scan != 0) {
        keys.push_back(Extended(scan));
        return 2;
    }
    keys.push_back({27, 0});  // Esc followed by an ordinary key: both count
    return 1;
}

}  // namespace

bool DecodeKeys(KeyDecoder& decoder, std::string_view bytes, std::vector<RawKey>& keys) {
    decoder.pending.append(bytes);
    const std::string_view s = decoder.pending;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (decoder.discarding) {
            if (IsCsiParameter(b) || IsCsiFinal(b)) {
                decoder.discarding = IsCsiParameter(b);  // the final byte ends the sequence
                ++i;
                continue;
            }
            decoder.discarding = false;
        }
        if (b == 0x1B) {
            const std::size_t used = DecodeEscape(decoder, s.substr(i), keys);
            if (used == 0) break;
            i += used;
        } else if (b == 0x7F || b == 8) {
            keys.push_back({8, 0});
            ++i;
        } else if (b == 0) {
            ++i;  // NUL (Ctrl-Space): no PC key; never the Ctrl-Break pair
        } else if (b < 0x80) {
            keys.push_back({b, 0});
            ++i;
        } else {
            int used = 0;
            const char32_t c = DecodeUtf8At(s.substr(i), used);
            if (used == 0) break;
            if (used < 0) {
                ++i;  // malformed: drop the byte and read on
                continue;
            }
            if (const int code = cp865::FromUnicode(c); code >= 128)
                keys.push_back({static_cast<std::uint8_t>(code), 0});
            i += static_cast<std::size_t>(used);
        }
    }
    decoder.pending.erase(0, i);
    return !decoder.pending.empty();
}

void FlushKeys(KeyDecoder& decoder, std::vector<RawKey>& keys) {
    if (decoder.pending == "\x1b")
        keys.push_back({27, 0});
    else if (decoder.pending == "\x1bO")
        keys.push_back(Extended(AltScanCode('O')));  // Alt-Shift-O, not the start of a key
    decoder.pending.clear();
}

// ---------------------------------------------------------------------------------------------
// The terminal

namespace {

constexpr int kEscapeDelayMs = 50;
constexpr int kTicksPerSecond = 1000;  // a tick is a millisecond

// PC colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
constexpr short kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the terminal shows: the text cells, the notice that the terminal is too small, or a
// picture instead of the cells.
enum class Showing { kNothing, kCells, kTooSmallNotice, kPicture };

constexpr int kProbeTimeoutMs = 200;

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

    // What the terminal answered at start (its answers are taken out of the input throughout).
    terminal_graphics::AnswerFilter answers;
    int probeColumns = 0, probeRows = 0;
    // The picture shown, as drawn: a copy, so that a resize can draw it again.
    std::vector<std::uint8_t> picture;
    int pictureWidth = 0, pictureHeight = 0;
    std::uint64_t pictureGeneration = 0;
    terminal_graphics::PictureKind pictureKind = terminal_graphics::PictureKind::kBraille;
    int pictureShownWidth = 0, pictureShownHeight = 0;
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
    return LINES < kScreenHeight || COLS < kScreenWidth;
}

void ShowTooSmallNotice() {
    werase(stdscr);
    const std::string_view notice =
        "Terminalen er for lille: Tavlekalk skal bruge 80 x 25 tegn."_cp;
    for (std::size_t i = 0; i < notice.size(); ++i) {
        const int row = static_cast<int>(i) / COLS;
        if (row >= LINES) break;
        PutCell(row, static_cast<int>(i) % COLS, {static_cast<std::uint8_t>(notice[i]), 0x07});
    }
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
    const Showing wanted = tooSmall ? Showing::kTooSmallNotice : Showing::kCells;
    if (wanted != t.showing) {
        werase(stdscr);
        t.redrawAll = true;
        t.showing = wanted;
        if (tooSmall) ShowTooSmallNotice();
    }
    for (int row = 0; row < kScreenHeight; ++row) {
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

// ---- pictures

// Draws the picture copy for the window as it is now: braille through the cells, sixel and
// kitty as an image at the top left; a reduced picture gets the hint on the bottom row.
void DrawPicture() {
    winsize size{};
    if (::ioctl(t.options.outputFd, TIOCGWINSZ, &size) != 0) size = winsize{};
    terminal_graphics::TerminalRoom room;
    const terminal_graphics::PictureKind kind =
        terminal_graphics::RoomAndKind(t.answers.answers, t.probeColumns, t.probeRows,
                                       size.ws_xpixel, size.ws_ypixel, COLS, LINES, room);
    const terminal_graphics::PictureScreen screen = terminal_graphics::LayOutPicture(
        {t.picture.data(), t.pictureWidth, t.pictureHeight}, kind, room);
    // An image of another size would leave part of the old one: clear the screen first.
    if (t.showing == Showing::kPicture &&
        (kind != t.pictureKind || screen.shownWidth != t.pictureShownWidth ||
         screen.shownHeight != t.pictureShownHeight))
        clearok(curscr, TRUE);
    if (t.showing != Showing::kPicture) {
        t.redrawAll = true;  // the cells are drawn in full when they come back
        t.showing = Showing::kPicture;
    }
    werase(stdscr);  // only what differs from the last picture goes out
    t.pictureKind = kind;
    t.pictureShownWidth = screen.shownWidth;
    t.pictureShownHeight = screen.shownHeight;
    const terminal_graphics::BrailleCells& braille = screen.braille;
    for (int row = 0; row < braille.rows && row < LINES; ++row)
        for (int column = 0; column < braille.columns && column < COLS; ++column) {
            wchar_t text[2] = {
                static_cast<wchar_t>(terminal_graphics::BrailleCharacter(braille.At(column, row))),
                0};
            attr_t attributes;
            short pair;
            CellLook(0x07, attributes, pair);
            cchar_t shaped;
            setcchar(&shaped, text, attributes, pair, nullptr);
            mvwadd_wch(stdscr, row, column, &shaped);
        }
    if (screen.hintRow >= 0) {
        const std::string_view hint = terminal_graphics::ReducedHint(kind);
        wmove(stdscr, screen.hintRow, 0);
        wclrtoeol(stdscr);
        for (std::size_t i = 0; i < hint.size() && static_cast<int>(i) < COLS; ++i)
            PutCell(screen.hintRow, static_cast<int>(i),
                    {static_cast<std::uint8_t>(hint[i]), 0x07});
    }
    ApplyCursor();  // hidden; the cells go out before the image
    const std::string image = terminal_graphics::ImageBytes(screen);
    WriteAll(t.options.outputFd, image.data(), image.size());
}

// Takes the picture off before the cells come back: kitty images are deleted, and the whole
// screen is cleared and drawn again, which also removes sixel images.
void LeavePicture() {
    if (t.showing != Showing::kPicture) return;
    if (t.pictureKind == terminal_graphics::PictureKind::kKitty)
        WriteAll(t.options.outputFd, terminal_graphics::kKittyDeleteAll.data(),
                 terminal_graphics::kKittyDeleteAll.size());
    clearok(curscr, TRUE);
    t.showing = Showing::kNothing;
}

// Asks the terminal what it can show, before the first key is read; keys typed meanwhile
// are kept for the key reader.
void ProbeTerminal() {
    if (!::isatty(t.options.inputFd) || !::isatty(t.options.outputFd)) return;
    t.probeColumns = COLS;
    t.probeRows = LINES;
    std::string keyBytes;
    const bool held = terminal_graphics::AskTerminal(t.options.inputFd, t.options.outputFd,
                                                     kProbeTimeoutMs, t.answers, keyBytes);
    t.sequenceWaiting = DecodeKeys(t.decoder, keyBytes, t.keys) || held;
}

// The terminal changed size: take the new size and draw everything again from the cells.
void HandleResize() {
    if (!resizePending) return;
    resizePending = 0;
    winsize size{};
    if (::ioctl(t.options.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    if (t.showing == Showing::kPicture) {
        DrawPicture();
        return;
    }
    t.showing = Showing::kNothing;
    console::ScreenCells cells;
    std::memcpy(cells, t.shown, sizeof cells);
    ShowCells(cells);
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
    std::string keyBytes;
    const bool held = terminal_graphics::FilterAnswers(
        t.answers, std::string_view(bytes, static_cast<std::size_t>(n)), keyBytes);
    t.sequenceWaiting = DecodeKeys(t.decoder, keyBytes, t.keys) || held;
    return true;
}

// The escape delay passed: what waited for more bytes is taken as it is.
void FlushInput() {
    std::string keyBytes;
    terminal_graphics::FlushAnswers(t.answers, keyBytes);
    DecodeKeys(t.decoder, keyBytes, t.keys);
    FlushKeys(t.decoder, t.keys);
    t.sequenceWaiting = false;
}

// ---- signals

void RestoreFromSignal(int signalNumber) {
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
bool HasEga() {
    return false;
}
void ReadCursor(int& column, int& row) {
    column = t.cursorColumn;
    row = t.cursorRow;
}
void SetCursor(int, int column, int row) {
    if (column >= 0 && column < kScreenWidth) t.cursorColumn = column;
    if (row >= 0 && row < kScreenHeight) t.cursorRow = row;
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
    if (t.nextKey < t.keys.size()) return true;
    if (!t.active) return false;
    ReadInput(0);
    return t.nextKey < t.keys.size();
}

RawKey ReadKey() {
    for (;;) {
        if (t.nextKey < t.keys.size()) return t.keys[t.nextKey++];
        if (!t.active) return {27, 0};
        if (!ReadInput(t.sequenceWaiting ? kEscapeDelayMs : -1) && t.sequenceWaiting) FlushInput();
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
    LeavePicture();
    ShowCells(cells);
}

// A picture is drawn only when it is new or the window changed (HandleResize draws it then).
void PresentPicture(const console::PictureFrame& frame) {
    if (!t.active) return;
    HandleResize();
    if (t.showing == Showing::kPicture && frame.generation == t.pictureGeneration) return;
    const std::size_t size = static_cast<std::size_t>((frame.width + 7) / 8) * frame.height;
    t.picture.assign(frame.rows, frame.rows + size);
    t.pictureWidth = frame.width;
    t.pictureHeight = frame.height;
    t.pictureGeneration = frame.generation;
    DrawPicture();
}

void Shutdown() {
    if (!t.active) return;
    signalRestoreArmed = 0;
    t.active = false;
    if (t.cursorStyle >= 0) {
        const char* reset = t.cursorStyleReset != nullptr ? t.cursorStyleReset : "\033[0 q";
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
    Present,        Shutdown,          PresentPicture,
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
    ProbeTerminal();

    // What a signal handler writes to give the terminal back: cancel any sequence cut off,
    // plain colours, the cursor shown in its usual shape, the normal screen.
    restoreLength = 0;
    AppendRestore("\030");
    if (t.answers.answers.kitty) AppendRestore(terminal_graphics::kKittyDeleteAll.data());
    AppendRestore(TerminfoString("sgr0"));
    AppendRestore(TerminfoString("cnorm"));
    if (t.cursorStyleSet != nullptr)
        AppendRestore(t.cursorStyleReset != nullptr ? t.cursorStyleReset : "\033[0 q");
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
