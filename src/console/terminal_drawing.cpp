// The terminal back-end's drawing: the wanted glyphs compared with what the terminal shows and
// only the difference sent, scrolls where they pay, the notice of a terminal too small, the
// cursor, and the redraw after a resize.
// clang-format off
#include "console/terminal_backend_internals.h"
#include <term.h>  // last: its macros (bell, lines) would clash with the console's names
// clang-format on

#include <sys/ioctl.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/cp865.h"
#include "console/terminal_modes.h"

namespace console {

namespace terminal_console::backend {

namespace {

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

}  // namespace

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
    const bool lastCellScrolls =
        (row == t.rowCount - 1 || row == t.regionBottom || t.regionBottom < 0) &&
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

namespace {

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
            const int rowGain =
                same == t.columnCount ? -t.columnCount : SameCells(row, row + shift) - same;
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

}  // namespace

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
        std::fill(t.shown.begin(), t.shown.end(), erasable ? kBlankGlyph : kUnknownGlyph);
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
    return t.rowCount < ScreenHeight() || t.columnCount < kScreenWidth;
}

namespace {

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

}  // namespace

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

void ShowCells(const ScreenCells& cells) {
    FitBuffers();
    const bool tooSmall = TerminalTooSmall();
    const int height = ScreenHeight();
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
                const ScreenCell& cell = cells[row][column];
                want[column] = {ShownCharacter(cell), ShownColor(cell)};
            }
            std::fill(want + kScreenWidth, want + t.columnCount, kBlankGlyph);
        }
    }
    DrawWithCursor();
    if (t.output.size() > kOutputLimit) Flush();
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

// After a suspend the terminal shows nothing the drawing knows: no colours, cursor or region.
void ForgetWhatTheTerminalShows() {
    t.penAttribute = -1;
    t.atRow = t.atColumn = -1;
    t.regionTop = t.regionBottom = -1;
    t.cursorVisibility = -1;
    t.cursorStyle = -1;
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
    DeviceResized();  // the text mode may follow the new size and redraw its cells
    Drawing([] {
        if (t.showing == Showing::kPicture) {
            DrawPicture();  // the cells wait under the picture
        } else {
            t.showing = Showing::kNothing;
            ShowCells(state.screen);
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
    t.decoder.events.clear();
}

}  // namespace terminal_console::backend

}  // namespace console
