#pragma once
// Random formulas of up to 79 characters for the benchmarks: references, row and column ranges,
// functions and numbers, from a fixed seed so that every run measures the same sheet.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/sheet.h"

namespace bench_formulas {

inline std::mt19937 generator(1);

inline int Pick(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(generator);
}

inline std::string Ref() {
    return core::ColumnName(Pick(1, core::kColumns)) + std::to_string(Pick(1, core::kRows));
}

// A stretch of a column (A3:A17) or of a row (C9:H9), first cell first.
inline std::string Range() {
    if (Pick(0, 1) == 0) {
        int column = Pick(1, core::kColumns), first = Pick(1, core::kRows - 20);
        std::string name = core::ColumnName(column);
        return name + std::to_string(first) + ":" + name + std::to_string(first + Pick(1, 20));
    }
    int row = Pick(1, core::kRows), first = Pick(1, core::kColumns - 10);
    return core::ColumnName(first) + std::to_string(row) + ":" +
           core::ColumnName(first + Pick(1, 10)) + std::to_string(row);
}

inline std::string Term() {
    switch (Pick(0, 9)) {
        case 0:
            return "SQRT(ABS(" + Ref() + "))";
        case 1:
            return "ROUND(" + Ref() + "/7)";
        case 2:
            return "LN(1+ABS(" + Ref() + "))";
        case 3:
            return "SIN(" + Ref() + ")";
        case 4:
            return "(" + Range() + ")/20";
        case 5:
            return "(" + Range() + ")/30";
        case 6:
            return "SIN(" + Ref() + ")^2";
        case 7:
            return "1.25E-2*" + Ref();
        case 8:
            return "ATAN(" + Ref() + "-3.5)";
        default:
            return Ref();
    }
}

// Terms joined by + - * until the next one would pass 79 characters.
inline std::string Formula() {
    static const char* const kOperators[] = {"+", "-", "*0.5+", "-0.2*"};
    std::string text = Term();
    for (;;) {
        std::string next = std::string(kOperators[Pick(0, 3)]) + Term();
        if (text.size() + next.size() > core::kMaxTextLength) return text;
        text += next;
    }
}

// A formula for every position of the sheet, made once: position (column, row) has the one at
// (column - 1) * kRows + row - 1.
inline const std::vector<std::string>& SheetFormulas() {
    static const std::vector<std::string> formulas = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < core::kColumns * core::kRows; ++i) texts.push_back(Formula());
        return texts;
    }();
    return formulas;
}

// A number of one decimal from 0.1 to 99.9 that ends a formula, so that the sheet's values
// differ from cell to cell even where every cell starts at 0.
inline std::string ConstantTerm() {
    const int tenths = Pick(1, 999);
    return "+" + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}
constexpr std::size_t kConstantTermLength = 5;  // the longest, "+99.9"

// Formulas of 40 to 79 characters of row and column ranges, ABS and SQRT and a constant last,
// whose values stay in range from pass to pass.
inline std::string RangeAbsSqrtFormula() {
    for (;;) {
        std::string text = "SQRT(ABS(" + Ref() + "))";
        for (;;) {
            std::string next;
            switch (Pick(0, 3)) {
                case 0:
                    next = "+(" + Range() + ")/40";
                    break;
                case 1:
                    next = "-ABS(" + Ref() + ")/9";
                    break;
                case 2:
                    next = "+SQRT(ABS(" + Ref() + "))";
                    break;
                default:
                    next = "-" + Ref() + "/3";
                    break;
            }
            if (text.size() + next.size() + kConstantTermLength > core::kMaxTextLength) break;
            text += next;
        }
        if (text.size() >= 40) return text + ConstantTerm();
    }
}

// ---- sheets of a column of numbers (A) and 4,900 formulas over it

// The numbers of column A: 100 different ones (7919 and 1000 have no common factor).
inline int ColumnANumber(int row) {
    return row * 7919 % 1000;
}

// A row of column A a cell's formula reads: another for each column and each row.
inline int ShiftedRow(int column, int row, int shift) {
    return (row - 1 + column * shift) % core::kRows + 1;
}

// One reference to column A.
inline std::string SimpleReferenceFormula(int column, int row) {
    return "A" + std::to_string(ShiftedRow(column, row, 7));
}

// The sum of a stretch of 50 cells of column A, from a row that differs from cell to cell.
inline std::string ColumnSumFormula(int column, int row) {
    const int first = (ShiftedRow(column, row, 17) - 1) % 51 + 1;
    return "A" + std::to_string(first) + ":A" + std::to_string(first + 49);
}

// ---- a sheet made by copying: column A's numbers, then blocks of ten columns (the last of
// nine), each filled with one formula copied right and down (as the copy commands do it), so
// that neighbouring cells of a block differ only in the references the copy moved along. Each
// formula ends by adding column A's number in its own row: the rows differ.

inline constexpr int kBlockColumns = 10;

// A reference of a block's formula: a relative column is `column` columns on from the cell's own,
// a relative row is the cell's own row; otherwise the column or row is fixed.
struct BlockRef {
    bool relativeColumn = false;
    int column = 1;
    bool relativeRow = false;
    int row = 1;
};

// Text and references in the order they are written.
struct BlockPiece {
    std::string text;
    bool isRef = false;
    BlockRef ref;
};
using BlockFormula = std::vector<BlockPiece>;

inline std::string BlockText(const BlockFormula& formula, int column, int row) {
    std::string text;
    for (const BlockPiece& piece : formula) {
        if (!piece.isRef) {
            text += piece.text;
            continue;
        }
        const BlockRef& ref = piece.ref;
        text += core::ColumnName(ref.relativeColumn ? column + ref.column : ref.column);
        text += std::to_string(ref.relativeRow ? row : ref.row);
    }
    return text;
}

// The longest text the formula takes anywhere in the block whose first column is `first` (the
// rows with the most digits are the last).
inline std::size_t LongestBlockText(const BlockFormula& formula, int first) {
    std::size_t longest = 0;
    for (int column = first; column < first + kBlockColumns; ++column)
        longest = std::max(longest, BlockText(formula, column, core::kRows).size());
    return longest;
}

// A reference that stays inside the sheet wherever the block's copies take it.
inline BlockRef BlockReference(int first) {
    BlockRef ref;
    ref.relativeColumn = Pick(0, 1) == 0;
    ref.column = ref.relativeColumn ? Pick(1 - first, core::kColumns - first - kBlockColumns + 1)
                                    : Pick(1, core::kColumns);
    ref.relativeRow = Pick(0, 1) == 0;
    ref.row = Pick(1, core::kRows);
    return ref;
}

inline void AddText(BlockFormula& formula, const std::string& text) {
    formula.push_back({text, false, {}});
}
inline void AddRef(BlockFormula& formula, const BlockRef& ref) {
    formula.push_back({"", true, ref});
}

// A column stretch (fixed rows, the column copied along) or a stretch of the cell's own row.
inline void AddBlockRange(BlockFormula& formula, int first) {
    BlockRef from = BlockReference(first), to = from;
    if (Pick(0, 1) == 0) {
        from.relativeRow = to.relativeRow = false;
        from.row = Pick(1, core::kRows - 20);
        to.row = from.row + Pick(1, 20);
    } else {
        from.relativeColumn = to.relativeColumn = false;
        from.column = Pick(1, core::kColumns - 10);
        to.column = from.column + Pick(1, 10);
        from.relativeRow = to.relativeRow = true;
    }
    AddRef(formula, from);
    AddText(formula, ":");
    AddRef(formula, to);
}

inline BlockFormula BlockTerm(int first) {
    BlockFormula term;
    auto wrapped = [&](const char* before, const char* after) {
        AddText(term, before);
        AddRef(term, BlockReference(first));
        AddText(term, after);
    };
    switch (Pick(0, 9)) {
        case 0: wrapped("SQRT(ABS(", "))"); break;
        case 1: wrapped("ROUND(", "/7)"); break;
        case 2: wrapped("LN(1+ABS(", "))"); break;
        case 3: wrapped("SIN(", ")"); break;
        case 4:
            AddText(term, "(");
            AddBlockRange(term, first);
            AddText(term, ")/20");
            break;
        case 5:
            AddText(term, "(");
            AddBlockRange(term, first);
            AddText(term, ")/30");
            break;
        case 6: wrapped("SIN(", ")^2"); break;
        case 7: wrapped("1.25E-2*", ""); break;
        case 8: wrapped("ATAN(", "-3.5)"); break;
        default: wrapped("", ""); break;
    }
    return term;
}

// The formula of the block whose first column is `first`: terms joined by + - * until the next
// one would pass 79 characters somewhere in the block, and column A's number of the row last.
inline BlockFormula BlockFormulaFor(int first) {
    static const char* const kOperators[] = {"+", "-", "*0.5+", "-0.2*"};
    constexpr std::size_t kRowNumberLength = 5;  // "+A100"
    BlockFormula formula = BlockTerm(first);
    for (;;) {
        BlockFormula next = formula;
        AddText(next, kOperators[Pick(0, 3)]);
        for (BlockPiece& piece : BlockTerm(first)) next.push_back(std::move(piece));
        if (LongestBlockText(next, first) + kRowNumberLength > core::kMaxTextLength) {
            AddText(formula, "+");
            AddRef(formula, {false, 1, true, 0});
            return formula;
        }
        formula = std::move(next);
    }
}

// Calls number(row, value) for column A and formula(column, row, text) for every other cell
// of the sheet made by copying.
template <class Number, class Formula>
void ForEachCopiedCell(Number number, Formula formula) {
    for (int row = 1; row <= core::kRows; ++row) number(row, ColumnANumber(row));
    for (int first = 2; first <= core::kColumns; first += kBlockColumns) {
        const BlockFormula block = BlockFormulaFor(first);
        for (int column = first; column < first + kBlockColumns && column <= core::kColumns;
             ++column)
            for (int row = 1; row <= core::kRows; ++row)
                formula(column, row, BlockText(block, column, row));
    }
}

}  // namespace bench_formulas
