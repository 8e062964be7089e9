#include "formula/reference_scan.h"

#include <cstring>
#include <string>

#include "formula/evaluator.h"

FoundReference FindReference(std::string_view text, int from) {
    const int size = static_cast<int>(text.size());
    for (int p = from < 0 ? 0 : from; p + 1 < size; ++p) {
        const CellRefMatch match = ParseCellRef(text, p + 1);
        if (!match.found) continue;
        const char second = text[static_cast<std::size_t>(p) + 1];
        const int letters = second >= '0' && second <= '9' ? 1 : 2;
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

std::string RowDigits(int row) {
    return std::to_string(row);
}

}  // namespace

RewrittenFormula MoveReferences(std::string_view formula, const ReferenceMove& move) {
    formula = formula.substr(0, kMaxTextLength);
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
        const std::string replacement =
            move.columns ? ColumnName(value + move.by) : RowDigits(value + move.by);
        const int replaced = move.columns ? ref.letters : ref.digits;
        const int grown = length + static_cast<int>(replacement.size()) - replaced;
        if (grown > kMaxTextLength) {
            result.overflowed = true;
            Append(out, formula.substr(static_cast<std::size_t>(ref.start)));
            return result;
        }
        length = grown;
        if (move.columns) {
            Append(out, replacement);
            Append(out, written.substr(static_cast<std::size_t>(ref.letters)));
        } else {
            Append(out, written.substr(0, static_cast<std::size_t>(ref.letters)));
            Append(out, replacement);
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
