// The terminal back-end's cursor movement: the cheapest way to a cell, and the scrolling
// region.
// clang-format off
#include "console/terminal_backend_internals.h"
#include <term.h>  // last: its macros (bell, lines) would clash with the console's names
// clang-format on

#include <string>

#include "console/terminal_modes.h"

namespace console {

namespace terminal_console::backend {

Movement MovementOf(const char* text, bool two) {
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

namespace {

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

}  // namespace

// Whether the terminal's cursor can go down to the row by a CR LF or two: never from the
// bottom line of the scrolling region (it would scroll).
bool CrLfReaches(int row) {
    const bool regionKnown = t.regionBottom >= 0;
    const bool crossesBottom = t.atRow <= t.regionBottom && row > t.regionBottom;
    return movements.crlfDown && t.atRow >= 0 && regionKnown && !crossesBottom && row > t.atRow &&
           row - t.atRow <= 2;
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

}  // namespace terminal_console::backend

}  // namespace console
