// The machine that runs compiled formulas over the cells' values during a recalculation pass.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "formula/evaluator_internals.h"

using namespace formula::engine;

namespace {

// Reads a position's value from its record the first time the pass needs it; true when a
// reference to it is a numeric error.
[[gnu::noinline]] void LoadCellValue(CellValues& cells, int column, int row) {
    const CellRecord* record = sheet.cells[column][row];
    Real80 value = 0;
    const bool unusable = record != nullptr && Unusable(RecordBytes(record), value);
    cells.unusable[column][row] = unusable;
    cells.value[column][row] = unusable ? 0 : value;
    cells.loaded[column][row] = cells.pass;
}

inline bool UnusableCell(CellValues& cells, int column, int row) {
    if (cells.loaded[column][row] != cells.pass) LoadCellValue(cells, column, row);
    return cells.unusable[column][row];
}

// The sum of a row or column range over the values, from the memo while none of its column's
// (or row's) values changed since it was made. A sum that stops being finite stays so, so it
// is tested once at its end.
const RangeMemo& RangeSum(CellValues& cells, bool columnWise, const CompiledStep& step) {
    const CompiledOp op = columnWise ? CompiledOp::ColumnRange : CompiledOp::RowRange;
    RangeMemo& memo =
        cells.memo[(step.a * 31u + step.b * 7u + step.c * 13u + static_cast<unsigned>(op)) & 255u];
    const std::uint32_t written =
        columnWise ? cells.columnWritten[step.a] : cells.rowWritten[step.b];
    if (memo.valid && memo.op == op && memo.a == step.a && memo.b == step.b && memo.c == step.c &&
        memo.stamp >= written)
        return memo;
    Real80 sum = 0;
    bool error = false;
    if (columnWise) {
        const Real80* value = cells.value[step.a];
        for (int r = step.b; r <= step.c && !error; ++r) {
            error = UnusableCell(cells, step.a, r);
            sum += value[r];
        }
    } else {
        for (int c = step.a; c <= step.c && !error; ++c) {
            error = UnusableCell(cells, c, step.b);
            sum += cells.value[c][step.b];
        }
    }
    memo = {op, step.a, step.b, step.c, true, error || !std::isfinite(sum), cells.writes, sum};
    return memo;
}

// A function's value as ApplyFunction gives it, the two commonest here inline.
inline Real80 Function(int function, Real80 x) {
    if (function == Abs) return std::fabs(x);
    if (function == Sqrt) return x < 0 ? NumericError() : std::sqrt(x);
    return ApplyFunction(function, x);
}

// The value of a folded step that reads cells (and is then pushed, added or subtracted);
// false on a numeric error.
template <CompiledOp kLeaf>
inline bool LeafValue(const CompiledStep& step, CellValues& cells, const Real80* constants,
                      Real80& v) {
    if constexpr (kLeaf == CompiledOp::RowRangeDivideConstant ||
                  kLeaf == CompiledOp::ColumnRangeDivideConstant) {
        const RangeMemo& sum =
            RangeSum(cells, kLeaf == CompiledOp::ColumnRangeDivideConstant, step);
        if (sum.error || constants[step.d] == 0) return false;
        v = sum.sum / constants[step.d];
        return std::isfinite(v);
    } else {
        if (UnusableCell(cells, step.a, step.b)) return false;
        const Real80 cell = cells.value[step.a][step.b];
        if constexpr (kLeaf == CompiledOp::ReferenceDivideConstant) {
            if (constants[step.d] == 0) return false;
            v = cell / constants[step.d];
            return std::isfinite(v);
        } else if constexpr (kLeaf == CompiledOp::FunctionOfCellDivideConstant) {
            v = Function(step.c, cell);
            if (evaluator.numericError || constants[step.d] == 0) return false;
            v = v / constants[step.d];
            return std::isfinite(v);
        } else {
            static_assert(kLeaf == CompiledOp::FunctionOfFunctionOfCell);
            v = Function(step.d, Function(step.c, cell));
            return !evaluator.numericError;
        }
    }
}

// The values a compiled program computes, on a stack as deep as the parser's, reading the
// referenced cells from the values given. A numeric error makes the whole result an error, so
// the program stops at the first; a range's sum is tested once at its end, since a sum that
// stops being finite stays so. Arithmetic is tested where it is done; the functions and powers
// report through the evaluator's mark.
[[gnu::always_inline]] inline Real80 RunProgram(const CompiledFormula& program, CellValues& cells) {
    // The top of the stack is kept apart from the entries below it, so that most operations
    // work on a value in a register.
    Real80 below[kStackSize + 1];
    int depth = 0;  // entries below the top
    Real80 top = 0;
    Real80 leaf = 0;
    const Real80* constants = program.constants.data();
    for (const CompiledStep& step : program.ops) {
        switch (step.op) {
            case CompiledOp::Constant:
                below[depth++] = top;
                top = constants[step.a];
                continue;
            case CompiledOp::Reference:
                if (UnusableCell(cells, step.a, step.b)) return NumericError();
                below[depth++] = top;
                top = cells.value[step.a][step.b];
                continue;
            case CompiledOp::RowRange:
            case CompiledOp::ColumnRange: {
                const RangeMemo& sum = RangeSum(cells, step.op == CompiledOp::ColumnRange, step);
                if (sum.error) return NumericError();
                below[depth++] = top;
                top = sum.sum;
                continue;
            }
            case CompiledOp::Add:
                --depth;
                top = below[depth] + top;
                break;
            case CompiledOp::Subtract:
                --depth;
                top = below[depth] - top;
                break;
            case CompiledOp::Multiply:
                --depth;
                top = below[depth] * top;
                break;
            case CompiledOp::Divide:
                --depth;
                if (top == 0) return NumericError();
                top = below[depth] / top;
                break;
            case CompiledOp::Power: {
                const Real80 left = below[--depth];
                top = RaiseToPower(left, top);
                if (evaluator.numericError) return 0;
                continue;
            }
            case CompiledOp::AddConstant:
                top = top + constants[step.a];
                break;
            case CompiledOp::SubtractConstant:
                top = top - constants[step.a];
                break;
            case CompiledOp::MultiplyConstant:
                top = top * constants[step.a];
                break;
            case CompiledOp::DivideConstant:
                if (constants[step.a] == 0) return NumericError();
                top = top / constants[step.a];
                break;
            case CompiledOp::PowerConstant:
                top = RaiseToPower(top, constants[step.a]);
                if (evaluator.numericError) return 0;
                continue;
            case CompiledOp::AddCell:
                if (UnusableCell(cells, step.a, step.b)) return NumericError();
                top = top + cells.value[step.a][step.b];
                break;
            case CompiledOp::SubtractCell:
                if (UnusableCell(cells, step.a, step.b)) return NumericError();
                top = top - cells.value[step.a][step.b];
                break;
            case CompiledOp::MultiplyCell:
                if (UnusableCell(cells, step.a, step.b)) return NumericError();
                top = top * cells.value[step.a][step.b];
                break;
            case CompiledOp::DivideCell: {
                if (UnusableCell(cells, step.a, step.b)) return NumericError();
                const Real80 right = cells.value[step.a][step.b];
                if (right == 0) return NumericError();
                top = top / right;
                break;
            }
            case CompiledOp::PowerCell:
                if (UnusableCell(cells, step.a, step.b)) return NumericError();
                top = RaiseToPower(top, cells.value[step.a][step.b]);
                if (evaluator.numericError) return 0;
                continue;
            case CompiledOp::Negate:
                top = -top;
                continue;
            case CompiledOp::FunctionOfCell:
                if (UnusableCell(cells, step.a, step.b)) return NumericError();
                below[depth++] = top;
                top = Function(step.c, cells.value[step.a][step.b]);
                if (evaluator.numericError) return 0;
                continue;
            case CompiledOp::ReferenceDivideConstant:
                if (!LeafValue<CompiledOp::ReferenceDivideConstant>(step, cells, constants, leaf))
                    return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddReferenceDivideConstant:
                if (!LeafValue<CompiledOp::ReferenceDivideConstant>(step, cells, constants, leaf))
                    return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractReferenceDivideConstant:
                if (!LeafValue<CompiledOp::ReferenceDivideConstant>(step, cells, constants, leaf))
                    return NumericError();
                top = top - leaf;
                break;
            case CompiledOp::RowRangeDivideConstant:
                if (!LeafValue<CompiledOp::RowRangeDivideConstant>(step, cells, constants, leaf))
                    return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddRowRangeDivideConstant:
                if (!LeafValue<CompiledOp::RowRangeDivideConstant>(step, cells, constants, leaf))
                    return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractRowRangeDivideConstant:
                if (!LeafValue<CompiledOp::RowRangeDivideConstant>(step, cells, constants, leaf))
                    return NumericError();
                top = top - leaf;
                break;
            case CompiledOp::ColumnRangeDivideConstant:
                if (!LeafValue<CompiledOp::ColumnRangeDivideConstant>(step, cells, constants, leaf))
                    return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddColumnRangeDivideConstant:
                if (!LeafValue<CompiledOp::ColumnRangeDivideConstant>(step, cells, constants, leaf))
                    return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractColumnRangeDivideConstant:
                if (!LeafValue<CompiledOp::ColumnRangeDivideConstant>(step, cells, constants, leaf))
                    return NumericError();
                top = top - leaf;
                break;
            case CompiledOp::FunctionOfCellDivideConstant:
                if (!LeafValue<CompiledOp::FunctionOfCellDivideConstant>(step, cells, constants,
                                                                         leaf))
                    return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddFunctionOfCellDivideConstant:
                if (!LeafValue<CompiledOp::FunctionOfCellDivideConstant>(step, cells, constants,
                                                                         leaf))
                    return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractFunctionOfCellDivideConstant:
                if (!LeafValue<CompiledOp::FunctionOfCellDivideConstant>(step, cells, constants,
                                                                         leaf))
                    return NumericError();
                top = top - leaf;
                break;
            case CompiledOp::FunctionOfFunctionOfCell:
                if (!LeafValue<CompiledOp::FunctionOfFunctionOfCell>(step, cells, constants, leaf))
                    return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddFunctionOfFunctionOfCell:
                if (!LeafValue<CompiledOp::FunctionOfFunctionOfCell>(step, cells, constants, leaf))
                    return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractFunctionOfFunctionOfCell:
                if (!LeafValue<CompiledOp::FunctionOfFunctionOfCell>(step, cells, constants, leaf))
                    return NumericError();
                top = top - leaf;
                break;
            case CompiledOp::Function:
                top = Function(step.c, top);
                if (evaluator.numericError) return 0;
                continue;
        }
        // The arithmetic steps: a result that is not finite is an error.
        if (!std::isfinite(top)) return NumericError();
    }
    return depth == 1 ? top : 0;
}

}  // namespace

void LoadCellValues(CellValues& cells) {
    if (++cells.pass == 0) {  // after 2^32 passes the marks start again
        for (auto& column : cells.loaded)
            for (auto& mark : column) mark = 0;
        cells.pass = 1;
    }
    cells.writes = 0;
    for (auto& w : cells.columnWritten) w = 0;
    for (auto& w : cells.rowWritten) w = 0;
    for (RangeMemo& memo : cells.memo) memo.valid = false;
}

namespace {

inline void StoreValue(CellValues& cells, int column, int row, Real80 result, bool unusable) {
    Real80& value = cells.value[column][row];
    if (cells.loaded[column][row] != cells.pass) {
        // Not read in this pass, so no sum holds it yet.
        cells.loaded[column][row] = cells.pass;
        cells.unusable[column][row] = unusable;
        value = result;
        return;
    }
    if (cells.unusable[column][row] == unusable && std::memcmp(&value, &result, 10) == 0)
        return;  // unchanged: the sums over it still hold
    cells.unusable[column][row] = unusable;
    value = result;
    ++cells.writes;
    cells.columnWritten[column] = cells.rowWritten[row] = cells.writes;
}

}  // namespace

void StoreCellValue(CellValues& cells, int column, int row, const Evaluation& result) {
    StoreValue(cells, column, row, result.value, result.code >= 4);
}

EvalCode RunCompiledCell(const CompiledFormula& program, CellValues& cells, int column, int row) {
    EvalCode code = program.code;
    Real80 value = 0;
    if (code != 0) {
        if (program.literalError) {
            code += 4;
        } else {
            evaluator.numericError = false;
            value = RunProgram(program, cells);
            if (evaluator.numericError) {
                code += 4;
                value = 0;
            }
        }
    }
    StoreValue(cells, column, row, value, code >= 4);
    return code;
}

Evaluation EvaluateCompiled(const CompiledFormula& program, CellValues& cells) {
    if (program.code == 0) return {0, 0, program.stackOverflow};
    if (program.literalError) return {0, program.code + 4};
    evaluator.numericError = false;
    const Real80 value = RunProgram(program, cells);
    if (evaluator.numericError) return {0, program.code + 4};
    return {value, program.code};
}
