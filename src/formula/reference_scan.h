#pragma once
// The reference scan over a formula text and the rewriting of the references it finds, shared by
// the copy commands and by inserting and deleting columns and rows.
//
// The scan works on characters, not on the evaluator's tokens: every position is tried with
// ParseCellRef, a reference found there is taken whole and the scan goes on after it. So the
// exponent of a number is found too (in 1E5, E5 is a reference).

#include <cstdint>
#include <string_view>

#include "core/sheet.h"

namespace formula {

struct FoundReference {
    bool found = false;
    int start = 0;    // 0-based offset of its first letter
    int letters = 0;  // 1 or 2
    int digits = 0;   // the row digits as written, leading zeros included (1..3)
    int column = 0;
    int row = 0;
    int End() const { return start + letters + digits; }
};

// The first reference that begins at offset from or later.
FoundReference FindReference(std::string_view text, int from);

// A formula text of at most 79 characters, without heap.
struct FormulaText {
    char chars[core::kMaxTextLength]{};
    int length = 0;
    std::string_view View() const { return {chars, static_cast<std::size_t>(length)}; }
};

// Which references move, and how: those whose column (or row) is at least `from` move by `by`;
// only references whose ordinal in the scan (1, 2, ...) has its bit set in `ordinals` (bit 0 for
// the first) are considered. A moved reference gets new letters (ColumnName) or new row digits
// (decimal, no leading zeros); the rest of it stays as written.
struct ReferenceMove {
    bool columns = true;
    int from = 1;
    int by = 1;
    std::uint64_t ordinals = ~std::uint64_t{0};
};

struct RewrittenFormula {
    FormulaText text;
    bool changed = false;
    // A reference would have made the text longer than 79 characters: the text holds the formula
    // as rewritten up to that reference, and the rest as it was.
    bool overflowed = false;
};

RewrittenFormula MoveReferences(std::string_view formula, const ReferenceMove& move);

// The moves of inserting and deleting a column or row at position k: references at or right of
// (below) an inserted column (row) move one on; those right of (below) a deleted one move one
// back, while references to the deleted column or row itself stay as they are.
enum class ShiftKind { InsertColumn, DeleteColumn, InsertRow, DeleteRow };
ReferenceMove ShiftMove(ShiftKind kind, int k);

// The copy commands' move: the chosen references advance one row (down) or one column (right).
enum class CopyDirection { Down, Right };
// References chosen for adjustment by their ordinals in the scan: bit k - 1 for reference k.
using AdjustSelection = std::uint64_t;
RewrittenFormula AdvanceReferences(std::string_view formula, CopyDirection direction,
                                   AdjustSelection selection);

}  // namespace formula
