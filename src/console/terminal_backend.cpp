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

#include "console/console.h"
#include "console/cp865.h"
#include "console/kitty_encoder.h"
#include "console/signal_cleanup.h"
#include "console/terminal_modes.h"
#include "console/terminal_picture.h"
#include "console/terminal_probe.h"

namespace terminal_console {

using console::kScreenWidth;
using console::RawKey;

// ---------------------------------------------------------------------------------------------
// The terminal

namespace {

constexpr int kEscapeDelayMs = 50;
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

    std::string output;  // what goes out at the next flush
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
    std::vector<console::PictureText> pictureTexts;
    terminal_graphics::PictureKind pictureKind = terminal_graphics::PictureKind::kBraille;
    int pictureShownWidth = 0, pictureShownHeight = 0;
    // Sixel or kitty: the image the terminal shows, in its pixels; empty when it shows none.
    terminal_graphics::Picture shownImage;
    bool linuxConsole = false;  // the Linux console itself: no braille in its fonts
};

TerminalState t;

// Set while the terminal is taken: the signal handlers give it back (from the modes list).
volatile std::sig_atomic_t signalRestoreArmed = 0;
volatile std::sig_atomic_t resizePending = 0;
// The terminal was given back and taken again (a suspend): it shows nothing known.
volatile std::sig_atomic_t resumePending = 0;
// A suspend gave the terminal back and waits to be continued.
volatile std::sig_atomic_t stopPending = 0;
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

// Everything built up goes to the terminal, in one write.
void Flush() {
    if (t.output.empty()) return;
    WriteAll(t.options.outputFd, t.output.data(), t.output.size());
    t.output.clear();
}

void Put(const char* text) {
    if (text != nullptr) t.output += text;
}

const char* TerminfoString(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == 0) return nullptr;
    return value;
}

bool TerminfoFlag(const char* name) {
    return tigetflag(name) > 0;
}

std::string Parameterized(const char* capability, int a) {
    if (capability == nullptr) return {};
    const char* text = tiparm(capability, a);
    return text != nullptr ? text : "";
}

std::string Parameterized(const char* capability, int a, int b) {
    if (capability == nullptr) return {};
    const char* text = tiparm(capability, a, b);
    return text != nullptr ? text : "";
}

// ---- attributes

// The parameters of a plain "ESC [ parameters m"; false for anything else.
bool SgrParameters(std::string_view text, std::string& parameters) {
    if (text.size() < 3 || text.substr(0, 2) != "\033[" || text.back() != 'm') return false;
    parameters = text.substr(2, text.size() - 3);
    return parameters.find_first_not_of("0123456789;") == std::string::npos;
}

// Whether the terminal's attribute reset is "ESC [ m" or "ESC [ 0 m", perhaps with a choice of
// the normal character set around it (which the program never leaves).
bool PlainReset(const char* sgr0) {
    if (sgr0 == nullptr) return false;
    std::string_view text = sgr0;
    if (text.substr(0, 3) == "\033(B") text.remove_prefix(3);
    if (!text.empty() && text.back() == '\017') text.remove_suffix(1);
    std::string parameters;
    return SgrParameters(text, parameters) && (parameters.empty() || parameters == "0");
}

// The look of every attribute byte. Eight-colour terminals show the light foregrounds in
// bold; without colours a coloured background shows reversed and a light foreground bold.
void MakeLooks() {
    const Description& d = t.terminal;
    t.combinedSgr = PlainReset(d.sgr0);
    const char* flagStrings[3] = {d.bold, d.blink, d.rev};
    for (int i = 0; i < 3; ++i)
        if (flagStrings[i] == nullptr || !SgrParameters(flagStrings[i], t.flagParameters[i]))
            t.combinedSgr = false;
    for (int attribute = 0; attribute < 256; ++attribute) {
        Look& look = t.looks[attribute];
        const int foreground = attribute & 0x0F;
        const int background = (attribute >> 4) & 0x07;
        look = Look{};
        if (attribute & 0x80) look.flags |= kBlink;
        if (t.colors == TerminalState::Colors::kSixteen) {
            look.foreground = kAnsiOfPc[foreground & 7] + (foreground & 8);
            look.background = kAnsiOfPc[background];
        } else if (t.colors == TerminalState::Colors::kEight) {
            look.foreground = kAnsiOfPc[foreground & 7];
            look.background = kAnsiOfPc[background];
            if (foreground & 8) look.flags |= kBold;
        } else {
            if (background != 0) look.flags |= kReverse;
            if (foreground & 8) look.flags |= kBold;
        }
        if (look.foreground >= 0 &&
            !SgrParameters(Parameterized(d.setaf, look.foreground), look.foregroundParameters))
            t.combinedSgr = false;
        if (look.background >= 0 &&
            !SgrParameters(Parameterized(d.setab, look.background), look.backgroundParameters))
            t.combinedSgr = false;
    }
}

// The terminal writes in the attribute from here on: only what changes is sent, as one
// sequence where the terminal's strings allow; a flag that goes off needs a reset first.
void SetPen(int attribute) {
    if (attribute == t.penAttribute) return;
    const Look& to = t.looks[attribute];
    const Look* from = t.penAttribute >= 0 ? &t.looks[t.penAttribute] : nullptr;
    const bool reset = from == nullptr || (from->flags & ~to.flags) != 0;
    const int addedFlags = reset ? to.flags : to.flags & ~from->flags;
    const bool newForeground = reset || to.foreground != from->foreground;
    const bool newBackground = reset || to.background != from->background;
    t.penAttribute = attribute;
    if (t.combinedSgr) {
        std::string& out = t.output;
        const std::size_t mark = out.size();
        out += "\033[";
        const std::size_t first = out.size();
        auto add = [&](const std::string& parameters) {
            if (parameters.empty()) return;
            if (out.size() > first) out += ';';
            out += parameters;
        };
        if (reset) out += '0';
        for (int i = 0; i < 3; ++i)
            if (addedFlags & (1 << i)) add(t.flagParameters[i]);
        if (newForeground) add(to.foregroundParameters);
        if (newBackground) add(to.backgroundParameters);
        if (out.size() == first)
            out.resize(mark);
        else
            out += 'm';
        return;
    }
    const Description& d = t.terminal;
    if (reset) Put(d.sgr0);
    const char* flagStrings[3] = {d.bold, d.blink, d.rev};
    for (int i = 0; i < 3; ++i)
        if (addedFlags & (1 << i)) Put(flagStrings[i]);
    if (newForeground && to.foreground >= 0) t.output += Parameterized(d.setaf, to.foreground);
    if (newBackground && to.background >= 0) t.output += Parameterized(d.setab, to.background);
}

// Whether a run of blanks in the attribute can be made by erasing: the terminal erases in the
// current background, and erased cells take no flags.
bool Erasable(int attribute) {
    return t.terminal.backColorErase && t.terminal.el != nullptr && t.looks[attribute].flags == 0;
}

// ---- cursor movement

// A cursor movement string, formatted by hand where it is the usual "ESC [ n ; m <final>"
// (tiparm is slow for the many moves of a redraw).
struct Movement {
    const char* text = nullptr;
    bool two = false;  // it takes a row and a column
    char final = 0;    // the usual form's last character; 0: formatted by tiparm
    bool oneBased = false;
};

Movement MovementOf(const char* text, bool two = false) {
    Movement movement{text, two};
    if (text == nullptr) return movement;
    const std::string_view form = text;
    for (char final : {'H', 'd', 'G', 'C', 'D'}) {
        const bool pair = final == 'H';
        for (bool oneBased : {false, true}) {
            std::string usual = "\033[";
            usual += oneBased ? "%i%p1%d" : "%p1%d";
            if (pair) usual += ";%p2%d";
            usual += final;
            if (form == usual) {
                movement.final = final;
                movement.oneBased = oneBased;
            }
        }
    }
    return movement;
}

struct Movements {
    Movement cup, vpa, hpa, cuf, cub;
    bool backspaceLeft = false;  // cub1 is a backspace
    bool crlfDown = false;       // the terminal goes down a line with CR LF (cud1 is LF)
};
Movements movements;

void AppendNumber(std::string& out, int value) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (length > 0) out += digits[--length];
}

// Appends the movement with its parameters; false when the terminal has none.
bool AppendMovement(std::string& out, const Movement& movement, int a, int b = 0) {
    if (movement.text == nullptr) return false;
    if (movement.final == 0) {
        const char* text = movement.two ? tiparm(movement.text, a, b) : tiparm(movement.text, a);
        if (text == nullptr) return false;
        out += text;
        return true;
    }
    const int offset = movement.oneBased ? 1 : 0;
    out += "\033[";
    // A 1-based parameter of 1 may be left out: "ESC [ H" is the home position, "ESC [ 5 H"
    // the first column of the fifth row.
    const bool shortPair = movement.final == 'H' && movement.oneBased && b == 0;
    if (!(shortPair && a == 0)) AppendNumber(out, a + offset);
    if (movement.final == 'H' && !shortPair) {
        out += ';';
        AppendNumber(out, b + offset);
    }
    out += movement.final;
    return true;
}

// The way along the row from column `from` to `to`.
void AppendColumnMove(std::string& out, int from, int to) {
    if (from == to) return;
    std::string best;
    auto consider = [&](std::string& candidate) {
        if (best.empty() || candidate.size() < best.size()) best.swap(candidate);
        candidate.clear();
    };
    std::string candidate;
    if (to == 0) {
        out += '\r';
        return;
    }
    if (to < from && from - to <= 2 && movements.backspaceLeft) {
        candidate.assign(static_cast<std::size_t>(from - to), '\b');
        consider(candidate);
    }
    if (to > from && AppendMovement(candidate, movements.cuf, to - from)) consider(candidate);
    if (to < from && AppendMovement(candidate, movements.cub, from - to)) consider(candidate);
    if (AppendMovement(candidate, movements.hpa, to)) consider(candidate);
    candidate = "\r";
    if (AppendMovement(candidate, movements.cuf, to)) consider(candidate);
    candidate.clear();
    out += best;
}

// Whether the terminal's cursor can go down to the row by a CR LF or two: never from the
// bottom line of the scrolling region (it would scroll).
bool CrLfReaches(int row) {
    const bool regionKnown = t.regionBottom >= 0;
    const bool crossesBottom = t.atRow <= t.regionBottom && row > t.regionBottom;
    return movements.crlfDown && t.atRow >= 0 && regionKnown && !crossesBottom &&
           row > t.atRow && row - t.atRow <= 2;
}

// The cheapest way from where the cursor is to (row, column), 0-based.
void MoveTo(int row, int column) {
    if (row == t.atRow && column == t.atColumn) return;
    std::string& out = t.output;
    const std::size_t mark = out.size();
    AppendMovement(out, movements.cup, row, column);
    if (t.atRow >= 0 && t.atColumn >= 0) {
        std::string best = out.substr(mark);
        std::string candidate;
        auto consider = [&] {
            if (!candidate.empty() && candidate.size() < best.size()) best = candidate;
            candidate.clear();
        };
        if (row == t.atRow) {
            AppendColumnMove(candidate, t.atColumn, column);
            consider();
        } else {
            if (AppendMovement(candidate, movements.vpa, row)) {
                AppendColumnMove(candidate, t.atColumn, column);
                consider();
            }
            if (CrLfReaches(row)) {
                for (int r = t.atRow; r < row; ++r) candidate += "\r\n";
                AppendColumnMove(candidate, 0, column);
                consider();
            }
            // Up a line by a reverse index, where it does not scroll: below the top line of a
            // known scrolling region.
            if (t.terminal.ri != nullptr && row == t.atRow - 1 && t.regionTop >= 0 &&
                t.atRow != t.regionTop) {
                candidate = t.terminal.ri;
                AppendColumnMove(candidate, t.atColumn, column);
                consider();
            }
        }
        out.resize(mark);
        out += best;
    }
    t.atRow = row;
    t.atColumn = column;
}

// The terminal scrolls rows top to bottom (0-based, inclusive) from here on. Setting the
// region moves the cursor on some terminals.
void SetRegion(int top, int bottom) {
    if (t.terminal.csr == nullptr || (top == t.regionTop && bottom == t.regionBottom)) return;
    t.output += Parameterized(t.terminal.csr, top, bottom);
    t.regionTop = top;
    t.regionBottom = bottom;
    t.atRow = t.atColumn = -1;
    using terminal_modes::Mode;
    const bool whole = top == 0 && bottom == t.rowCount - 1;
    if (!whole)
        terminal_modes::Define(Mode::kScrollingRegion, "",
                               Parameterized(t.terminal.csr, 0, t.rowCount - 1));
    terminal_modes::SetTaken(Mode::kScrollingRegion, !whole);
}

void SetWholeScreenRegion() {
    SetRegion(0, t.rowCount - 1);
}

// ---- drawing

void PutCharacter(char32_t character) {
    if (character < 0x80) {
        t.output += static_cast<char>(character);
        return;
    }
    cp865::AppendUtf8(t.output, character);
}

// Writes one cell where the cursor is, and follows the cursor. After the last column the
// terminal's cursor waits at the margin: where it goes next is not certain.
void WriteGlyph(int row, int column, const Glyph& glyph) {
    SetPen(glyph.attribute);
    PutCharacter(glyph.character);
    t.shown[static_cast<std::size_t>(row) * t.columnCount + column] = glyph;
    if (column + 1 >= t.columnCount) {
        t.atRow = t.atColumn = -1;
    } else {
        t.atColumn = column + 1;
    }
}

int Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Writes the cell where the cursor is and as many equal cells after it as the run from
// `column` up to `end` holds: repeated by the terminal where that is shorter. Only printable
// ASCII is repeated: tmux repeats no other character. A repetition stops two columns short of
// the right margin: some terminals take a repetition that ends next to it as having reached
// it. Returns the cells written.
int WriteRun(int row, int column, int end, const Glyph* want) {
    const Glyph glyph = want[column];
    int run = 1;
    end = std::min(end, t.columnCount - 2);
    if (t.terminal.repeat && glyph.character >= 0x20 && glyph.character <= 0x7E)
        while (column + run < end && want[column + run] == glyph) ++run;
    const int repeats = run - 1;
    const int digits = repeats < 10 ? 1 : repeats < 100 ? 2 : 3;
    WriteGlyph(row, column, glyph);
    if (repeats == 0 || 3 + digits >= repeats) return 1;
    t.output += "\033[";
    AppendNumber(t.output, repeats);
    t.output += 'b';
    Glyph* have = &t.shown[static_cast<std::size_t>(row) * t.columnCount];
    std::fill(have + column + 1, have + column + run, glyph);
    t.atColumn = column + run;
    return run;
}

// The bytes of a run of unchanged cells, written again instead of moving over them; -1 when
// an attribute change would be needed.
int RewriteCost(const Glyph* cells, int from, int to) {
    int cost = 0;
    for (int column = from; column < to; ++column) {
        if (cells[column].attribute != t.penAttribute) return -1;
        const char32_t c = cells[column].character;
        cost += Utf8Length(c);
    }
    return cost;
}

void DrawRow(int row) {
    const Glyph* want = &t.wanted[static_cast<std::size_t>(row) * t.columnCount];
    Glyph* have = &t.shown[static_cast<std::size_t>(row) * t.columnCount];
    int first = 0;
    while (first < t.columnCount && want[first] == have[first]) ++first;
    if (first == t.columnCount) return;
    int last = t.columnCount - 1;
    while (want[last] == have[last]) --last;

    // Blanks to the end of the row in one attribute are erased when that is shorter.
    int eraseFrom = t.columnCount;
    const Glyph tail = want[t.columnCount - 1];
    if (tail.character == U' ' && Erasable(tail.attribute)) {
        int blanks = t.columnCount - 1;
        while (blanks > 0 && want[blanks - 1] == tail) --blanks;
        int changed = std::max(blanks, first);
        while (changed <= last && want[changed] == have[changed]) ++changed;
        if (last - changed + 1 > 3) eraseFrom = changed;
    }
    // The right-hand cell of the bottom row (of the screen or of the scrolling region) of a
    // terminal that scrolls after writing it is left alone.
    const bool lastCellScrolls = (row == t.rowCount - 1 || row == t.regionBottom ||
                                  t.regionBottom < 0) &&
                                 t.terminal.autoMargin && !t.terminal.newlineGlitch;

    int column = first;
    const int end = std::min(last + 1, eraseFrom);
    while (column < end) {
        if (want[column] == have[column]) {
            ++column;
            continue;
        }
        if (t.atRow == row && t.atColumn >= 0 && t.atColumn < column) {
            const int rewrite = RewriteCost(want, t.atColumn, column);
            if (rewrite >= 0 && rewrite <= 4) {
                for (int c = t.atColumn; c < column; ++c) WriteGlyph(row, c, want[c]);
            }
        } else if (column > 0 && CrLfReaches(row)) {
            // A change a little way into a row below (a column of row numbers, say): down by
            // CR LF and the cells before it written again, where that is shorter than moving.
            const int rewrite = RewriteCost(want, 0, column);
            if (rewrite >= 0 && rewrite <= 4) {
                const std::size_t mark = t.output.size();
                const int down = row - t.atRow;
                MoveTo(row, column);
                if (static_cast<std::size_t>(2 * down + rewrite) < t.output.size() - mark) {
                    t.output.resize(mark);
                    for (int i = 0; i < down; ++i) t.output += "\r\n";
                    t.atColumn = 0;
                    for (int c = 0; c < column; ++c) WriteGlyph(row, c, want[c]);
                }
            }
        }
        MoveTo(row, column);
        if (lastCellScrolls && column == t.columnCount - 1) {
            if (t.terminal.rmam == nullptr || t.terminal.smam == nullptr) break;
            Put(t.terminal.rmam);
            WriteGlyph(row, column, want[column]);
            Put(t.terminal.smam);
            break;
        }
        column += WriteRun(row, column, end, want);
    }
    if (eraseFrom < t.columnCount) {
        MoveTo(row, eraseFrom);
        SetPen(tail.attribute);
        Put(t.terminal.el);
        for (int c = eraseFrom; c < t.columnCount; ++c) have[c] = tail;
    }
}

// The cells of a row that the terminal shows as wanted.
int SameCells(int wantedRow, int shownRow) {
    const Glyph* want = &t.wanted[static_cast<std::size_t>(wantedRow) * t.columnCount];
    const Glyph* have = &t.shown[static_cast<std::size_t>(shownRow) * t.columnCount];
    int same = 0;
    for (int column = 0; column < t.columnCount; ++column) same += want[column] == have[column];
    return same;
}

// Where rows the terminal shows are wanted one row higher or lower (the grid scrolled by a
// row), the terminal moves them inside a scrolling region instead of drawing them again.
void ScrollWhereItPays() {
    const Description& d = t.terminal;
    if (d.csr == nullptr || d.ind == nullptr || d.ri == nullptr || t.rowCount < 3) return;
    int changedRows = 0;
    for (int row = 0; row < t.rowCount; ++row) {
        const auto at = static_cast<std::ptrdiff_t>(row) * t.columnCount;
        changedRows += !std::equal(t.wanted.begin() + at, t.wanted.begin() + at + t.columnCount,
                                   t.shown.begin() + at);
    }
    if (changedRows < 3) return;  // no scroll to find
    // The cells the wanted row r gains by coming from the shown row r + shift.
    int bestGain = 0, bestShift = 0, bestFirst = 0, bestLast = -1;
    for (int shift : {1, -1}) {
        const int from = shift > 0 ? 0 : 1, to = shift > 0 ? t.rowCount - 2 : t.rowCount - 1;
        int runGain = 0, runFirst = from;
        for (int row = from; row <= to; ++row) {
            const int same = SameCells(row, row);
            const int rowGain = same == t.columnCount ? -t.columnCount
                                                      : SameCells(row, row + shift) - same;
            if (runGain <= 0) {
                runGain = 0;
                runFirst = row;
            }
            runGain += rowGain;
            if (runGain > bestGain) {
                bestGain = runGain;
                bestShift = shift;
                bestFirst = runFirst;
                bestLast = row;
            }
        }
    }
    if (bestGain <= 0) return;
    // The region holds the moved rows and the row they leave.
    const int top = bestShift > 0 ? bestFirst : bestFirst - 1;
    const int bottom = bestShift > 0 ? bestLast + 1 : bestLast;
    const int fresh = bestShift > 0 ? bottom : top;
    const auto rowAt = [](int row) {
        return t.shown.begin() + static_cast<std::ptrdiff_t>(row) * t.columnCount;
    };
    // The rows move; the fresh one comes in blank in the attribute (the terminal erases in it),
    // or in a colour not worth guessing (-1).
    auto scroll = [&](int blankAttribute) {
        SetRegion(top, bottom);
        MoveTo(fresh, 0);
        if (blankAttribute >= 0) SetPen(blankAttribute);
        Put(bestShift > 0 ? d.ind : d.ri);
        if (bestShift > 0)
            std::move(rowAt(top + 1), rowAt(bottom + 1), rowAt(top));
        else
            std::move_backward(rowAt(top), rowAt(bottom), rowAt(bottom + 1));
        std::fill(rowAt(fresh), rowAt(fresh + 1),
                  blankAttribute >= 0 ? Glyph{U' ', static_cast<std::uint8_t>(blankAttribute)}
                                      : kUnknownGlyph);
    };
    // The colours of the wanted row's blanks that the terminal erases in, most used first.
    int counts[256]{};
    const Glyph* want = &t.wanted[static_cast<std::size_t>(fresh) * t.columnCount];
    for (int column = 0; column < t.columnCount; ++column)
        if (want[column].character == U' ' && Erasable(want[column].attribute))
            ++counts[want[column].attribute];
    std::vector<int> candidates;
    for (int attribute = 0; attribute < 256; ++attribute)
        if (counts[attribute] > 0) candidates.push_back(attribute);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](int a, int b) { return counts[a] > counts[b]; });
    if (candidates.size() > 4) candidates.resize(4);
    if (candidates.empty()) candidates.push_back(-1);

    // Where the moved rows then show as wanted but for a few (the grid scrolled by a row), the
    // way that sends the fewest bytes for the region is found by trying each: no scroll, and a
    // scroll with the fresh row in each of the colours. Otherwise the cells moved decide.
    int stillChanged = 0;
    for (int row = top; row <= bottom; ++row)
        if (row != fresh && SameCells(row, row + bestShift) != t.columnCount) ++stillChanged;
    if (stillChanged > 3) {
        if (bestGain >= 2 * t.columnCount) scroll(candidates[0]);
        return;
    }
    static std::vector<Glyph> keptRows;
    keptRows.assign(rowAt(top), rowAt(bottom + 1));
    const std::size_t mark = t.output.size();
    const int pen = t.penAttribute, atRow = t.atRow, atColumn = t.atColumn;
    const int regionTop = t.regionTop, regionBottom = t.regionBottom;
    const bool regionTaken = terminal_modes::Taken(terminal_modes::Mode::kScrollingRegion);
    auto cost = [&] {
        for (int row = top; row <= bottom; ++row) DrawRow(row);
        const std::size_t bytes = t.output.size() - mark;
        t.output.resize(mark);
        t.penAttribute = pen;
        t.atRow = atRow;
        t.atColumn = atColumn;
        t.regionTop = regionTop;
        t.regionBottom = regionBottom;
        terminal_modes::SetTaken(terminal_modes::Mode::kScrollingRegion, regionTaken);
        std::copy(keptRows.begin(), keptRows.end(), rowAt(top));
        return bytes;
    };
    std::size_t cheapest = cost();  // without a scroll
    constexpr int kNoScroll = -2;
    int best = kNoScroll;
    for (int candidate : candidates) {
        scroll(candidate);
        const std::size_t bytes = cost();
        if (bytes < cheapest) {
            cheapest = bytes;
            best = candidate;
        }
    }
    if (best != kNoScroll) scroll(best);
}

// The wanted glyphs go to the terminal: a clear first when one is due, then each row's
// difference from what it shows.
void DrawWanted() {
    if (t.clearNext) {
        t.clearNext = false;
        // Without erasing in the background colour, the cleared screen shows the terminal's
        // own colours: every cell is drawn afterwards.
        const bool erasable = Erasable(kBlankGlyph.attribute) && t.terminal.clear != nullptr;
        if (erasable) {
            SetPen(kBlankGlyph.attribute);
        } else {
            Put(t.terminal.sgr0);
            t.penAttribute = -1;
        }
        t.regionTop = t.regionBottom = -1;  // set again: a resize may have changed it
        SetWholeScreenRegion();
        Put(t.terminal.clear);
        t.atRow = t.atColumn = t.terminal.clear != nullptr ? 0 : -1;
        std::fill(t.shown.begin(), t.shown.end(),
                  erasable ? kBlankGlyph : kUnknownGlyph);
    }
    if (t.showing == Showing::kCells) ScrollWhereItPays();
    for (int row = 0; row < t.rowCount; ++row) DrawRow(row);
}

// The glyph buffers follow the terminal's size; everything is drawn anew after a change.
// Both are made before either is replaced: where memory runs out, the old ones stay.
void FitBuffers() {
    const std::size_t size = static_cast<std::size_t>(t.rowCount) * t.columnCount;
    if (t.wanted.size() == size && t.shown.size() == size) return;
    std::vector<Glyph> wanted(size, kBlankGlyph), shown(size, kUnknownGlyph);
    t.wanted.swap(wanted);
    t.shown.swap(shown);
    t.clearNext = true;
}

Glyph& Wanted(int row, int column) {
    return t.wanted[static_cast<std::size_t>(row) * t.columnCount + column];
}

void WantBlank() {
    std::fill(t.wanted.begin(), t.wanted.end(), kBlankGlyph);
}

bool TerminalTooSmall() {
    return t.rowCount < console::ScreenHeight() || t.columnCount < kScreenWidth;
}

void WantTooSmallNotice() {
    WantBlank();
    const std::string_view notice =
        "Terminalen er for lille: Tavlekalk skal bruge 80 x 24 tegn."_cp;
    for (std::size_t i = 0; i < notice.size(); ++i) {
        const int row = static_cast<int>(i) / t.columnCount;
        if (row >= t.rowCount) break;
        Wanted(row, static_cast<int>(i) % t.columnCount) = {
            cp865::kUnicode[static_cast<std::uint8_t>(notice[i])], 0x07};
    }
}

// The terminal's own cursor style back. Where the style is set by DECSCUSR, its parameter 0
// gives the terminal's default; terminfo's Se often names a steady block instead.
const char* CursorStyleReset() {
    if (t.cursorStyleReset == nullptr || std::strstr(t.cursorStyleSet, " q") != nullptr)
        return "\033[0 q";
    return t.cursorStyleReset;
}

// Draws the wanted glyphs with the cursor as the shape asks: hidden by bit 13 or by a start
// line below the cell; a thin shape (overwrite) as an underline, a thicker one (insert) as a
// block. The cursor is hidden before the drawing and shown after it: it never wanders over
// the screen.
void DrawWithCursor() {
    const int start = (t.cursorShape >> 8) & 0x1F;
    const int end = t.cursorShape & 0x1F;
    const bool hidden =
        (t.cursorShape & 0x2000) != 0 || start > end || start >= 14 || t.showing != Showing::kCells;
    if (hidden && t.cursorVisibility != 0) {
        Put(t.terminal.civis);
        t.cursorVisibility = 0;
    }
    DrawWanted();
    if (hidden) return;
    MoveTo(std::min(t.cursorRow, t.rowCount - 1), std::min(t.cursorColumn, t.columnCount - 1));
    if (t.cursorVisibility != 1) {
        Put(t.terminal.cnorm);
        t.cursorVisibility = 1;
    }
    if (t.cursorStyleSet != nullptr) {
        const int style = end - start + 1 >= 3 ? 1 : 3;  // blinking block, blinking underline
        if (style != t.cursorStyle) {
            Put(tiparm(t.cursorStyleSet, style));
            t.cursorStyle = style;
            terminal_modes::SetTaken(terminal_modes::Mode::kCursorStyle, true);
        }
    }
}

void ShowCells(const console::ScreenCells& cells) {
    FitBuffers();
    const bool tooSmall = TerminalTooSmall();
    const int height = console::ScreenHeight();
    // Another text mode, the notice or the cells back: the screen is drawn anew.
    const Showing showing = tooSmall ? Showing::kTooSmallNotice : Showing::kCells;
    if (showing != t.showing || height != t.shownHeight) t.clearNext = true;
    t.showing = showing;
    t.shownHeight = height;
    if (tooSmall) {
        WantTooSmallNotice();
    } else {
        for (int row = 0; row < t.rowCount; ++row) {
            Glyph* want = &Wanted(row, 0);
            if (row >= height) {
                std::fill(want, want + t.columnCount, kBlankGlyph);
                continue;
            }
            for (int column = 0; column < kScreenWidth; ++column) {
                const console::ScreenCell& cell = cells[row][column];
                want[column] = {console::ShownCharacter(cell), console::ShownColor(cell)};
            }
            std::fill(want + kScreenWidth, want + t.columnCount, kBlankGlyph);
        }
    }
    DrawWithCursor();
    if (t.output.size() > kOutputLimit) Flush();
}

// ---- pictures

// Marks the cells over the picture whose wanted glyphs differ from what the terminal shows.
void MarkChangedCells(terminal_graphics::CellMarks& marks) {
    for (int row = 0; row < marks.rowCount && row < t.rowCount; ++row)
        for (int column = 0; column < marks.columnCount && column < t.columnCount; ++column)
            if (Wanted(row, column) !=
                t.shown[static_cast<std::size_t>(row) * t.columnCount + column])
                marks.Mark(column, row);
}

// Draws the picture copy for the window as it is now: braille or half blocks through the
// cells, sixel and kitty as an image at the top left, and the picture's texts as characters
// over it where it is not shown pixel for pixel; a reduced picture gets the hint on the
// bottom row. Of an image shown before in the same place, only the part that changed is sent.
void DrawPicture() {
    using terminal_graphics::PictureKind;
    FitBuffers();
    winsize size{};
    if (::ioctl(t.options.outputFd, TIOCGWINSZ, &size) != 0) size = winsize{};
    terminal_graphics::TerminalRoom room;
    const PictureKind kind = terminal_graphics::RoomAndKind(
        t.answers.answers, t.probeColumns, t.probeRows, size.ws_xpixel, size.ws_ypixel,
        t.columnCount, t.rowCount, room, t.linuxConsole);
    terminal_graphics::PictureScreen screen = terminal_graphics::LayOutPicture(
        {t.picture.data(), t.pictureWidth, t.pictureHeight}, kind, room, t.pictureTexts);
    // An image of another size would leave part of the old one: clear the screen first.
    if (t.showing == Showing::kPicture &&
        (kind != t.pictureKind || screen.shownWidth != t.pictureShownWidth ||
         screen.shownHeight != t.pictureShownHeight))
        t.clearNext = true;
    t.showing = Showing::kPicture;
    t.pictureKind = kind;
    t.pictureShownWidth = screen.shownWidth;
    t.pictureShownHeight = screen.shownHeight;
    WantBlank();  // only what differs from the last picture goes out
    const terminal_graphics::BrailleCells& braille = screen.braille;
    for (int row = 0; row < braille.rowCount && row < t.rowCount; ++row)
        for (int column = 0; column < braille.columnCount && column < t.columnCount; ++column)
            Wanted(row, column) = {
                terminal_graphics::BrailleCharacter(braille.At(column, row)), 0x07};
    const terminal_graphics::CharacterCells& blocks = screen.halfBlocks;
    for (int row = 0; row < blocks.rowCount && row < t.rowCount; ++row)
        for (int column = 0; column < blocks.columnCount && column < t.columnCount; ++column)
            Wanted(row, column) = {blocks.At(column, row), 0x07};
    for (const terminal_graphics::PlacedText& text : screen.texts)
        for (std::size_t i = 0; i < text.characters.size(); ++i) {
            const int column = text.column + static_cast<int>(i);
            if (text.row >= t.rowCount || column >= t.columnCount) break;
            const bool inverted = (text.looks[i] & console::kTextInverted) != 0;
            Wanted(text.row, column) = {text.characters[i],
                                        static_cast<std::uint8_t>(inverted ? 0x70 : 0x07)};
        }
    if (screen.hintRow >= 0 && screen.hintRow < t.rowCount) {
        const std::string_view hint = terminal_graphics::ReducedHint(kind);
        Glyph* want = &Wanted(screen.hintRow, 0);
        std::fill(want, want + t.columnCount, kBlankGlyph);
        for (std::size_t i = 0; i < hint.size() && static_cast<int>(i) < t.columnCount; ++i)
            want[i] = {cp865::kUnicode[static_cast<std::uint8_t>(hint[i])], 0x07};
    }
    const bool image = kind == PictureKind::kSixel || kind == PictureKind::kKitty;
    // The whole image after a clear; else the parts whose pixels changed, and for sixel also
    // the cells drawn anew (a character written over a sixel image takes its pixels away).
    const bool whole = t.clearNext || t.shownImage.rows.empty();
    std::vector<terminal_graphics::CellArea> areas;
    if (image && !whole) {
        terminal_graphics::CellMarks marks = terminal_graphics::ChangedCells(
            t.shownImage, screen.pixels, screen.cellWidth, screen.cellHeight);
        if (kind == PictureKind::kSixel) MarkChangedCells(marks);
        areas = terminal_graphics::AreasOf(marks);
    }
    DrawWithCursor();  // hidden; the cells go out before the image
    if (!image) {
        t.shownImage = {};
        return;
    }
    SetWholeScreenRegion();  // the image may scroll the screen
    if (whole) {
        t.output += terminal_graphics::ImageBytes(screen);
        areas = {{0, 0, t.columnCount, t.rowCount}};
    } else {
        for (const terminal_graphics::CellArea& area : areas)
            t.output += terminal_graphics::PartBytes(screen, area);
    }
    t.atRow = t.atColumn = -1;
    // Sixel images cover the characters under them: the text cells go out again after it.
    if (kind == PictureKind::kSixel) {
        std::vector<bool> textRows(static_cast<std::size_t>(t.rowCount), false);
        for (const terminal_graphics::PlacedText& text : screen.texts)
            for (std::size_t i = 0; i < text.characters.size(); ++i) {
                const int column = text.column + static_cast<int>(i);
                if (text.row >= t.rowCount || column >= t.columnCount ||
                    std::none_of(areas.begin(), areas.end(), [&](const auto& area) {
                        return area.Contains(column, text.row);
                    }))
                    continue;
                t.shown[static_cast<std::size_t>(text.row) * t.columnCount + column] =
                    kUnknownGlyph;
                textRows[static_cast<std::size_t>(text.row)] = true;
            }
        for (int row = 0; row < t.rowCount; ++row)
            if (textRows[static_cast<std::size_t>(row)]) DrawRow(row);
    }
    t.shownImage = std::move(screen.pixels);
}

// Takes the picture off before the cells come back: kitty images are deleted, and the whole
// screen is cleared and drawn again, which also removes sixel images.
void LeavePicture() {
    if (t.showing != Showing::kPicture) return;
    if (t.pictureKind == terminal_graphics::PictureKind::kKitty)
        t.output += terminal_graphics::kKittyDeleteAll;
    t.shownImage = {};
    t.clearNext = true;
    t.showing = Showing::kNothing;
}

// The terminal's size: what the system says, unless LINES and COLUMNS say otherwise (as
// terminfo programs take them), else the description's, else 24 x 80.
void ReadSize() {
    winsize size{};
    int rows = 0, cols = 0;
    if (::ioctl(t.options.outputFd, TIOCGWINSZ, &size) == 0) {
        rows = size.ws_row;
        cols = size.ws_col;
    }
    for (auto [name, value] : {std::pair{"LINES", &rows}, std::pair{"COLUMNS", &cols}}) {
        const char* text = std::getenv(name);
        if (text != nullptr && std::atoi(text) > 0) *value = std::atoi(text);
    }
    if (rows <= 0) rows = tigetnum("lines");
    if (cols <= 0) cols = tigetnum("cols");
    t.rowCount = rows > 0 ? rows : 24;
    t.columnCount = cols > 0 ? cols : 80;
}

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Inside tmux or screen, which take some questions for other things (a title).
bool InMultiplexer() {
    for (const char* name : {"TMUX", "STY"})
        if (const char* value = std::getenv(name); value != nullptr && *value != 0) return true;
    const char* type = std::getenv("TERM");
    return type != nullptr &&
           (std::strncmp(type, "tmux", 4) == 0 || std::strncmp(type, "screen", 6) == 0);
}

// Asks the terminal the first round of questions, at once: the first screen, drawn later,
// wipes whatever a terminal may show of them. Nothing waits for the answers here.
void AskTerminal() {
    if (!::isatty(t.options.inputFd) || !::isatty(t.options.outputFd)) return;
    t.probeColumns = t.columnCount;
    t.probeRows = t.rowCount;
    t.inMultiplexer = InMultiplexer();
    t.output += terminal_graphics::kFirstQuestions;
    Flush();
    t.questionRounds = 1;
    t.answersDeadlineMs = NowMs() + t.options.answerTimeoutMs;
    t.clearNext = true;
    t.atRow = t.atColumn = -1;
}

bool AllAnswered() {
    return t.secondRoundSettled && t.answers.answers.deviceAttributes >= t.questionRounds;
}

// What the answers that came lead to: the second round of questions once the first answer is
// in, and a kitty image store to empty when the terminal is given back.
void TakeAnswers() {
    const terminal_graphics::ProbeAnswers& answers = t.answers.answers;
    if (!t.secondRoundSettled && t.questionRounds == 1 && answers.deviceAttributes >= 1) {
        t.secondRoundSettled = true;
        const std::string questions = terminal_graphics::SecondQuestions(answers, t.inMultiplexer);
        if (!questions.empty()) {
            WriteAll(t.options.outputFd, questions.data(), questions.size());
            t.questionRounds = 2;
        }
    }
    if (answers.kitty && !terminal_modes::Taken(terminal_modes::Mode::kPictures)) {
        terminal_modes::Define(terminal_modes::Mode::kPictures, "",
                               terminal_graphics::kKittyDeleteAll);
        terminal_modes::SetTaken(terminal_modes::Mode::kPictures, true);
    }
}

bool ReadInput(int timeoutMs);

// Reads the answers that come within limitMs, dropping everything else; false when nothing
// more can come in that time.
bool ReadAnswersOnly(long long limitMs) {
    pollfd poller{t.options.inputFd, POLLIN, 0};
    const int ready = ::poll(&poller, 1, static_cast<int>(limitMs));
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char bytes[256];
    const ssize_t n = ::read(t.options.inputFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    std::string dropped;
    terminal_graphics::FilterAnswers(t.answers,
                                     std::string_view(bytes, static_cast<std::size_t>(n)), dropped);
    if (t.answers.answers.deviceAttributes >= 1) t.secondRoundSettled = true;  // not asked now
    return true;
}

// Waits for the answers still due, up to the end of the wait that began with the questions;
// keys typed meanwhile are kept. At the end the answers are read and everything else dropped:
// answers coming later would reach the shell as typed text.
void AwaitAnswers(bool atTheEnd = false) {
    while (t.questionRounds > 0 && !AllAnswered()) {
        const long long left = t.answersDeadlineMs - NowMs();
        if (left <= 0) return;
        if (!atTheEnd)
            ReadInput(static_cast<int>(left));
        else if (!ReadAnswersOnly(left))
            return;
    }
}

// How long bytes held back as the start of a sequence wait for the rest: until the answers'
// wait ends while answers are due (a split answer is never keys), as long as that wait for
// the start of an answer, else the escape delay.
int HeldBytesWaitMs() {
    if (t.questionRounds > 0 && !AllAnswered()) {
        const long long left = t.answersDeadlineMs - NowMs();
        if (left > kEscapeDelayMs) return static_cast<int>(left);
    }
    if (terminal_graphics::HoldsAnswerStart(t.answers))
        return std::max(kEscapeDelayMs, t.options.answerTimeoutMs);
    return kEscapeDelayMs;
}

// After a suspend the terminal shows nothing the drawing knows: no colours, cursor or region.
void ForgetWhatTheTerminalShows() {
    t.penAttribute = -1;
    t.atRow = t.atColumn = -1;
    t.regionTop = t.regionBottom = -1;
    t.cursorVisibility = -1;
    t.cursorStyle = -1;
}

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

// The terminal changed size, or came back after a suspend: take the size and draw everything
// again from the cells (or the picture).
void HandleResize() {
    if (!resizePending) return;
    resizePending = 0;
    if (resumePending) {
        resumePending = 0;
        ForgetWhatTheTerminalShows();
    }
    const int oldRows = t.rowCount, oldColumns = t.columnCount;
    winsize size{};
    if (::ioctl(t.options.outputFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        t.rowCount = size.ws_row;
        t.columnCount = size.ws_col;
    }
    try {
        FitBuffers();
    } catch (const std::bad_alloc&) {
        // No memory for a screen of the new size: the program goes on drawing in the old one.
        t.rowCount = oldRows;
        t.columnCount = oldColumns;
    }
    t.clearNext = true;
    console::DeviceResized();  // the text mode may follow the new size and redraw its cells
    Drawing([] {
        if (t.showing == Showing::kPicture) {
            DrawPicture();  // the cells wait under the picture
        } else {
            t.showing = Showing::kNothing;
            ShowCells(console::state.screen);
        }
        Flush();
    });
}

// Keys typed while the notice hides the screen are read and dropped: nobody saw what they
// would act on.
void DropKeysBehindNotice() {
    if (t.showing == Showing::kPicture || !TerminalTooSmall()) return;  // a picture shows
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
    if (timeoutMs != 0) Flush();  // the user sees everything before the program waits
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
    TakeAnswers();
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

// Waits for the keyboard and the descriptors together (a print job's pipe, its spooler's end).
// Keys are read and decoded as ReadKey does; a sequence cut short is taken as it is after the
// escape delay.
bool WaitForKeyOr(pollfd* fds, int count, int timeoutMs) {
    if (!t.active) {
        ::poll(fds, static_cast<nfds_t>(count), timeoutMs);
        return false;
    }
    DropKeysBehindNotice();
    if (t.nextKey < t.keys.size()) return true;
    HandleResize();
    Flush();
    std::vector<pollfd> all(static_cast<std::size_t>(count) + 1);
    all[0] = {t.options.inputFd, POLLIN, 0};
    std::copy(fds, fds + count, all.begin() + 1);
    int wait = timeoutMs;
    if (t.sequenceWaiting && (wait < 0 || wait > kEscapeDelayMs)) wait = kEscapeDelayMs;
    timespec limit{wait / 1000, static_cast<long>(wait % 1000) * 1000000L};
    const int ready = ::ppoll(all.data(), all.size(), wait < 0 ? nullptr : &limit, &waitMask);
    for (int i = 0; i < count; ++i) fds[i].revents = ready > 0 ? all[i + 1].revents : 0;
    if (ready < 0) {
        HandleResize();
    } else if (all[0].revents != 0) {
        ReadInput(0);
    } else if (ready == 0 && t.sequenceWaiting) {
        FlushInput();
    }
    DropKeysBehindNotice();
    return t.nextKey < t.keys.size();
}

std::int64_t Milliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// ---- signals

void RestoreFromSignal(int signalNumber) {
    console::RunSignalCleanup();
    if (signalRestoreArmed) {
        signalRestoreArmed = 0;
        terminal_modes::GiveBack();
    }
    // Hand the signal on as it would have gone without us (default action, or a sanitizer).
    ::sigaction(signalNumber, &previousActions[signalNumber], nullptr);
    ::raise(signalNumber);
}

// The terminal is the program's again: its modes taken, and everything drawn anew at the next
// chance (with the size, which may have changed meanwhile).
void TakeTerminalAgain() {
    terminal_modes::TakeAgain();
    resumePending = 1;
    resizePending = 1;
}

// A suspend (kill -TSTP; the Ctrl-Z key only types its byte): the terminal back as at the end,
// then a stop as the default action stops. In a process group that nobody can continue the
// system drops the stop, and the program takes the terminal again at once.
void SuspendFromSignal(int) {
    const int savedErrno = errno;
    const bool armed = signalRestoreArmed != 0;
    if (armed) terminal_modes::GiveBack();
    stopPending = 1;
    struct sigaction stop {};
    struct sigaction handler {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &handler);
    sigset_t suspend, mask;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &suspend, &mask);  // the stop happens here
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGTSTP, &handler, nullptr);
    if (stopPending && armed && signalRestoreArmed) TakeTerminalAgain();
    stopPending = 0;
    errno = savedErrno;
}

// Continued (fg, or kill -CONT): the shell may have changed the line modes meanwhile.
void ContinueFromSignal(int) {
    const int savedErrno = errno;
    stopPending = 0;
    if (signalRestoreArmed) TakeTerminalAgain();
    errno = savedErrno;
}

void NoteResize(int) {
    resizePending = 1;
}

void CatchSignal(int signalNumber, void (*handler)(int), bool keepIgnored, int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK | flags;  // a stack overflow still gets the terminal back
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
    // Suspend and continue: calls they interrupt go on where they can; the waits end early.
    CatchSignal(SIGTSTP, SuspendFromSignal, true, SA_RESTART);
    CatchSignal(SIGCONT, ContinueFromSignal, false, SA_RESTART);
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
    return t.rowCount >= console::kTallScreenHeight;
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
        if (!ReadInput(t.sequenceWaiting ? HeldBytesWaitMs() : -1) && t.sequenceWaiting)
            FlushInput();
    }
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

void Present(const console::ScreenCells& cells) {
    if (!t.active) return;
    HandleResize();
    Drawing([&cells] {
        LeavePicture();
        ShowCells(cells);
    });
}

// A picture is drawn only when it is new or the window changed (HandleResize draws it then).
// The first one waits for the terminal's answers that are still due: they choose its kind.
void PresentPicture(const console::PictureFrame& frame) {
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

const console::ConsoleBackend kBackend = {
    TicksPerSecond, ConfigurationByte, ProbePcScreen,    VideoMode,      ActivePage, HasEga,
    ReadCursor,     SetCursor,         CurrentAttribute, ReadPalette,    SetPalette, SetCursorShape,
    CursorShape,    KeyWaiting,        ReadKey,          Bell,           SoundByte,  DelayTicks,
    Present,        Shutdown,          ScreenRows,       PresentPicture, Flush,
    WaitForKeyOr,   Milliseconds,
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
    Put(t.terminal.sgr0);
    WantBlank();
    DrawWanted();
    AskTerminal();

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
    Flush();
}

}  // namespace terminal_console
