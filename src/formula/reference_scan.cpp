#include "formula/reference_scan.h"

#include <cstring>

#include "formula/evaluator.h"

namespace formula {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether a reference can begin at p: a letter and a digit, or A and a letter and a digit (two
// letters name a column of at most 50 only after A). Any other letter, the Danish ones too, makes
// a column above 50. ParseCellRef decides; this only passes over what cannot be one.
bool MayBeginReference(const char* chars, int p, int size) {
    if (!IsAsciiLetter(chars[p])) return false;
    if (IsDigit(chars[p + 1])) return true;
    return (chars[p] == 'A' || chars[p] == 'a') && p + 2 < size && IsAsciiLetter(chars[p + 1]) &&
           IsDigit(chars[p + 2]);
}

}  // namespace

FoundReference FindReference(std::string_view text, int from) {
    const int size = static_cast<int>(text.size());
    const char* chars = text.data();
    for (int p = from < 0 ? 0 : from; p + 1 < size; ++p) {
        if (!MayBeginReference(chars, p, size)) continue;
        const CellRefMatch match = ParseCellRef(text, p + 1);
        if (!match.found) continue;
        const int letters = IsDigit(chars[p + 1]) ? 1 : 2;
        return {true, p, letters, match.length - letters, match.column, match.row};
    }
    return {};
}

namespace {

// Appends characters; the caller has made sure they fit.
void Append(FormulaText& out, std::string_view characters) {
    std::memcpy(out.chars + out.length, characters.data(), characters.size());
    out.length += static_cast<int>(characters.size());
}

// What a moved reference gets instead of its letters or its digits: at most three characters.
struct Replacement {
    char chars[3]{};
    int length = 0;
    std::string_view View() const { return {chars, static_cast<std::size_t>(length)}; }
};

// The letters ColumnName writes (column 51, past the edge, gives AY).
Replacement ColumnLetters(int column) {
    Replacement r;
    if (column > 26) r.chars[r.length++] = static_cast<char>('A' + (column - 1) / 26 - 1);
    r.chars[r.length++] = static_cast<char>('A' + (column - 1) % 26);
    return r;
}

// Decimal digits without leading zeros, for the rows 1..101 a move can give.
Replacement RowDigits(int row) {
    Replacement r;
    if (row >= 100) r.chars[r.length++] = static_cast<char>('0' + row / 100);
    if (row >= 10) r.chars[r.length++] = static_cast<char>('0' + row / 10 % 10);
    r.chars[r.length++] = static_cast<char>('0' + row % 10);
    return r;
}

}  // namespace

RewrittenFormula MoveReferences(std::string_view formula, const ReferenceMove& move) {
    formula = formula.substr(0, core::kMaxTextLength);
    RewrittenFormula result;
    FormulaText& out = result.text;
    int length = static_cast<int>(formula.size());  // of the text as rewritten so far
    int ordinal = 0;
    int p = 0;
    for (FoundReference ref = FindReference(formula, 0); ref.found;
         ref = FindReference(formula, p)) {
        Append(out, formula.substr(static_cast<std::size_t>(p),
                                   static_cast<std::size_t>(ref.start - p)));
        p = ref.End();
        const std::string_view written =
            formula.substr(static_cast<std::size_t>(ref.start),
                           static_cast<std::size_t>(ref.letters + ref.digits));
        const int value = move.columns ? ref.column : ref.row;
        const bool chosen = ordinal < 64 && ((move.ordinals >> ordinal) & 1) != 0;
        ++ordinal;
        if (!chosen || value < move.from) {
            Append(out, written);
            continue;
        }
        const Replacement replacement =
            move.columns ? ColumnLetters(value + move.by) : RowDigits(value + move.by);
        const int replaced = move.columns ? ref.letters : ref.digits;
        const int grown = length + replacement.length - replaced;
        if (grown > core::kMaxTextLength) {
            result.overflowed = true;
            Append(out, formula.substr(static_cast<std::size_t>(ref.start)));
            return result;
        }
        length = grown;
        if (move.columns) {
            Append(out, replacement.View());
            Append(out, written.substr(static_cast<std::size_t>(ref.letters)));
        } else {
            Append(out, written.substr(0, static_cast<std::size_t>(ref.letters)));
            Append(out, replacement.View());
        }
        result.changed = true;  // another column or row always reads differently
    }
    Append(out, formula.substr(static_cast<std::size_t>(p)));
    return result;
}

ReferenceMove ShiftMove(ShiftKind kind, int k) {
    switch (kind) {
        case ShiftKind::InsertColumn:
            return {true, k, 1};
        case ShiftKind::DeleteColumn:
            return {true, k + 1, -1};
        case ShiftKind::InsertRow:
            return {false, k, 1};
        case ShiftKind::DeleteRow:
            break;
    }
    return {false, k + 1, -1};
}

RewrittenFormula AdvanceReferences(std::string_view formula, CopyDirection direction,
                                   AdjustSelection selection) {
    return MoveReferences(formula, {direction == CopyDirection::Right, 1, 1, selection});
}

}  // namespace formula
