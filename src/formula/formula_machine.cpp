// The machine that runs compiled formulas over the cells' values during a recalculation pass.
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "formula/evaluator_internals.h"

namespace formula {

using core::Real80;
using core::sheet;

using namespace engine;

namespace {

// The sum of a row or column range over the values, first cell first. An unusable cell's NaN
// stays in the sum.
template <bool kColumnWise>
[[gnu::always_inline]] inline Real80 AddUp(const CellValues& cells, const CompiledStep& step) {
    Real80 sum = 0;
    if constexpr (kColumnWise) {
        const Real80* value = cells.value[step.a];
#pragma GCC unroll 4
        for (int r = step.b; r <= step.c; ++r) sum += value[r];
    } else {
        const Real80* value = &cells.value[0][step.b];
#pragma GCC unroll 4
        for (int c = step.a; c <= step.c; ++c) sum += value[c * kValueRows];
    }
    return sum;
}

// The same from the memo while none of its column's (or row's) values changed since it was
// made. A range shorter than this is added up again rather than looked for, which costs less.
constexpr int kShortestRemembered = 12;
template <bool kColumnWise>
[[gnu::always_inline]] inline Real80 RangeSum(CellValues& cells, const CompiledStep& step) {
    if (step.c - (kColumnWise ? step.b : step.a) + 1 < kShortestRemembered)
        return AddUp<kColumnWise>(cells, step);
    const std::uint32_t key = (kColumnWise ? 1u << 24 : 0u) | step.a << 16 | step.b << 8 | step.c;
    RangeMemo& memo = cells.memo[(key * 0x9E3779B1u) >> 24];
    const std::uint32_t written =
        kColumnWise ? cells.columnWritten[step.a] : cells.rowWritten[step.b];
    if (memo.key == key && memo.stamp >= written) return memo.sum;
    const Real80 sum = AddUp<kColumnWise>(cells, step);
    memo.key = key;
    memo.stamp = cells.writes;
    memo.sum = sum;
    return sum;
}

// How the machine finds numeric errors: a value that is not finite stays so through addition,
// subtraction, multiplication, negation, ABS and SQRT, and as a dividend, so a value is tested
// only where it could stop being so (as a divisor, a power's operand, another function's
// argument) and at the end. The result is an error exactly where testing every value on the way
// finds one, and is otherwise the same. An unusable cell's value is a NaN and is tested the
// same way. A function's or a power's numeric error is only marked, and told at the end: the
// steps after it compute on with its value 0, which changes no mark, and the result is then
// an error whatever they give.

// A function's value as ApplyFunction gives it, SQRT and ABS (the commonest outer functions
// of a function of a cell) here inline, the others called straight for their finite argument.
[[gnu::always_inline]] inline Real80 Function(int function, Real80 x) {
    if (function == Sqrt) return x < 0 ? NumericError() : core::Sqrt(x);
    if (function == Abs) return core::Abs(x);
    if (!core::IsFinite(x)) return NumericError();
    return kFunctionsOfFinite[function](x);
}
// The same of a cell's value, which is finite unless the cell is unusable: its sign and
// exponent tell. ABS, the commonest, is inline.
[[gnu::always_inline]] inline Real80 FunctionOfCell(int function, const Real80& cell) {
    if (function == Abs) return core::Abs(cell);
    if (IsUnusableValue(cell)) return NumericError();
    return kFunctionsOfFinite[function](cell);
}

// The leaves whose value may be infinite (a range's sum, a quotient, a computed value), which
// a divisor's test must tell; every other leaf is finite or an unusable cell's NaN.
constexpr bool MayBeInfinite(Leaf leaf) {
    return leaf == Leaf::Top || leaf == Leaf::RowRange || leaf == Leaf::ColumnRange ||
           leaf == Leaf::CellOverConstant || leaf == Leaf::RowRangeOverConstant ||
           leaf == Leaf::ColumnRangeOverConstant || leaf == Leaf::FunctionOfCellOverConstant;
}

// The value of a step's leaf other than the top of the stack; false on a numeric error.
template <Leaf kLeaf>
[[gnu::always_inline]] inline bool LeafValue(const CompiledStep& step, CellValues& cells,
                                             const Real80* constants, Real80& v) {
    if constexpr (kLeaf == Leaf::Constant) {
        v = constants[step.a];
        return true;
    } else if constexpr (kLeaf == Leaf::RowRange || kLeaf == Leaf::ColumnRange) {
        v = RangeSum<kLeaf == Leaf::ColumnRange>(cells, step);
        return true;
    } else if constexpr (kLeaf == Leaf::RowRangeOverConstant ||
                         kLeaf == Leaf::ColumnRangeOverConstant) {
        if (constants[step.d] == 0) return false;
        v = RangeSum<kLeaf == Leaf::ColumnRangeOverConstant>(cells, step) / constants[step.d];
        return true;
    } else {
        const Real80& cell = cells.value[step.a][step.b];
        if constexpr (kLeaf == Leaf::Cell) {
            v = cell;
            return true;
        } else if constexpr (kLeaf == Leaf::CellOverConstant) {
            if (constants[step.d] == 0) return false;
            v = cell / constants[step.d];
            return true;
        } else if constexpr (kLeaf == Leaf::FunctionOfCell) {
            v = FunctionOfCell(step.c, cell);
            return true;
        } else if constexpr (kLeaf == Leaf::FunctionOfCellOverConstant) {
            if (constants[step.d] == 0) return false;
            v = FunctionOfCell(step.c, cell) / constants[step.d];
            return true;
        } else {
            static_assert(kLeaf == Leaf::FunctionOfFunctionOfCell);
            v = Function(step.d, FunctionOfCell(step.c, cell));
            return true;
        }
    }
}

// A binary action on the left side and a right side of the leaf's kind; false on a numeric
// error, which a result that is not finite need not be yet.
template <Action kOp, Leaf kLeaf>
[[gnu::always_inline]] inline bool Combine(Real80 left, Real80 right, Real80& result) {
    if constexpr (kOp == Action::Power) {
        if (!core::IsFinite(left) || !core::IsFinite(right)) return false;
        result = RaiseToPower(left, right);
    } else {
        if (kOp == Action::Divide &&
            (right == 0 || (MayBeInfinite(kLeaf) && !core::IsFinite(right))))
            return false;
        result = Operate<kOp>(left, right);
    }
    return true;
}

// One step over the stack, whose top is kept apart from the entries below it; false on a
// numeric error.
template <Action kOp, Leaf kLeaf>
[[gnu::always_inline]] inline bool RunStep(const CompiledStep& step, CellValues& cells,
                                           const Real80* constants, Real80*& below, Real80& top) {
    if constexpr (kOp == Action::Negate) {
        top = -top;
        return true;
    } else if constexpr (kOp == Action::Function) {
        // Of a computed value, ABS and SQRT are rarer than elsewhere, and called as the rest.
        top = core::IsFinite(top) ? kFunctionsOfFinite[step.c](top) : NumericError();
        return true;
    } else if constexpr (kLeaf == Leaf::Top) {
        const Real80 left = *--below;
        return Combine<kOp, kLeaf>(left, top, top);
    } else if constexpr (kOp == Action::Power && kLeaf == Leaf::Constant) {
        // A square of a value well inside the range is its product with itself, as the power
        // computes it, with no error possible; other powers take the whole computation.
        constexpr Real80 kSmall = Real80::FromEncoding(16383 - 4000, 0x8000000000000000ull);
        constexpr Real80 kLarge = Real80::FromEncoding(16383 + 4000, 0x8000000000000000ull);
        const Real80 size = core::Abs(top);
        if (constants[step.a] == 2 && (top == 0 || (size >= kSmall && size <= kLarge))) {
            top = top * top;
            return true;
        }
        return Combine<kOp, kLeaf>(top, constants[step.a], top);
    } else {
        Real80 value = 0;
        if (!LeafValue<kLeaf>(step, cells, constants, value)) return false;
        if constexpr (kOp == Action::Push) {
            *below++ = top;
            top = value;
            return true;
        } else {
            return Combine<kOp, kLeaf>(top, value, top);
        }
    }
}

// The unsigned number of the little-endian bytes.
template <typename T>
[[gnu::always_inline]] inline T LittleEndian(const std::uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        T swapped = 0;
        for (std::size_t i = 0; i < sizeof value; ++i)
            swapped |= static_cast<T>(bytes[i]) << (8 * i);
        value = swapped;
    }
    return value;
}

// The value of an unusable position (a NaN, which no constant expression builds).
inline Real80 UnusableValue() {
    return Real80::FromEncoding(kUnusableSignExponent, 0xC000000000000000ull);
}

// Records a result in the values (and in its cell's record, `inRecord`), and where its bits
// change, the write that changed them, so that the sums made before it over its column or row
// are made again.
[[gnu::always_inline]] inline void StoreValue(CellValues& cells, int column, int row,
                                              Real80 result, bool unusable, bool inRecord) {
    Real80& value = cells.value[column][row];
    // The old bits are read before the new value is stored over them and compared after, so
    // that the value goes to memory once.
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &value, 8);
    std::memcpy(&signExponent, reinterpret_cast<const std::uint8_t*>(&value) + 8, 2);
    value = unusable ? UnusableValue() : result;
    std::uint64_t newSignificand;
    std::uint16_t newSignExponent;
    std::memcpy(&newSignificand, &value, 8);
    std::memcpy(&newSignExponent, reinterpret_cast<const std::uint8_t*>(&value) + 8, 2);
    if (inRecord)
        WriteResultRecord(sheet.cells[column][row], unusable, newSignificand, newSignExponent);
    if (newSignificand == significand && newSignExponent == signExponent) return;
    ++cells.writes;
    cells.columnWritten[column] = cells.rowWritten[row] = cells.writes;
}

}  // namespace

// Runs a compiled program on a stack as deep as the parser's, reading the referenced cells
// from the values given, and records its result at the position as StoreValue does. A numeric
// error makes the whole result an error, so the program stops at the first it finds. The one
// copy of its table of steps.
EvalCode RunCompiledMachine(const CompiledFormula& program, CellValues& cells, int column,
                            int row) {
    // Each step's code goes on to the next step's itself, through a table of their addresses
    // (a compiler extension, for one jump a step instead of two).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#ifdef __clang__
#pragma clang diagnostic ignored "-Wgnu-label-as-value"
#endif
#define TAVLEKALK_STEP_LABEL(action, leaf) &&run##action##leaf,
#define TAVLEKALK_STEP_THEN_LABEL(action, leaf, then) &&run##action##leaf##Then##then,
    static void* const kSteps[] = {TAVLEKALK_COMPILED_STEPS(TAVLEKALK_STEP_LABEL)
                                       TAVLEKALK_STEPS_WITH_AN_ACTION_AFTER(
                                           TAVLEKALK_STEP_THEN_LABEL) && finish};
    static_assert(std::size(kSteps) == static_cast<std::size_t>(kEndStep.op) + 1);
#undef TAVLEKALK_STEP_THEN_LABEL
#undef TAVLEKALK_STEP_LABEL
    EvalCode code = program.code;
    Real80 result = 0;
    // The top of the stack is kept apart from the entries below it, so that most operations
    // work on a value in a register. The first push puts the 0 below, which is no value.
    Real80 stack[kStackSize + 1];
    Real80* below = stack;  // past the entries below the top
    Real80 top = 0;
    const Real80* constants = program.constants.data();
    // The end step after the last goes to the finish.
    const CompiledStep* step = program.ops.data();
    if (code == 0) goto done;
    if (program.literalError) goto error;
    evaluator.numericError = false;
    goto* kSteps[static_cast<std::size_t>(step->op)];
#define TAVLEKALK_RUN_STEP(action, leaf)                                                      \
    run##action##leaf:                                                                        \
    if (!RunStep<Action::action, Leaf::leaf>(*step, cells, constants, below, top))            \
        goto error;                                                                           \
    ++step;                                                                                   \
    goto* kSteps[static_cast<std::size_t>(step->op)];
    TAVLEKALK_COMPILED_STEPS(TAVLEKALK_RUN_STEP)
#undef TAVLEKALK_RUN_STEP
#define TAVLEKALK_RUN_STEP_THEN(action, leaf, then)                                           \
    run##action##leaf##Then##then:                                                            \
    if (!RunStep<Action::action, Leaf::leaf>(*step, cells, constants, below, top) ||          \
        !Combine<Action::then, Leaf::Top>(*--below, top, top))                                \
        goto error;                                                                           \
    ++step;                                                                                   \
    goto* kSteps[static_cast<std::size_t>(step->op)];
    TAVLEKALK_STEPS_WITH_AN_ACTION_AFTER(TAVLEKALK_RUN_STEP_THEN)
#undef TAVLEKALK_RUN_STEP_THEN
#pragma GCC diagnostic pop
finish:
    if (evaluator.numericError || !core::IsFinite(top)) goto error;
    for (const Real80* entry = stack + 1; entry < below; ++entry)
        if (!core::IsFinite(*entry)) goto error;
    if (below == stack + 1) result = top;
    goto done;
error:
    code += 4;
done:
    // Position 0, 0 (an evaluation alone) holds no cell.
    StoreValue(cells, column, row, result, code >= 4, column != 0);
    return code;
}

void LoadCellValues(CellValues& cells) {
    // References name columns and rows from 1.
    for (int column = 1; column <= core::kColumns; ++column) {
        core::CellRecord* const* records = sheet.cells[column];
        Real80* values = cells.value[column];
        for (int row = 1; row <= core::kRows; ++row) {
            // The value's encoding as the record holds it: the significand, then the sign and
            // exponent, both little-endian.
            std::uint64_t significand = 0;
            std::uint16_t signExponent = 0;
            if (records[row] != nullptr) {
                // What Unusable tells, read from the bytes: the status and the kind, then the
                // class of the encoding, which only numbers and formulas hold.
                const std::uint8_t* bytes = core::RecordBytes(records[row]);
                bool usable = bytes[0] != 1 && static_cast<unsigned>(bytes[1] - 1) <= 1;
                static_assert(core::NumberCell == 1 && core::FormulaCell == 2);
                if (usable) {
                    significand = LittleEndian<std::uint64_t>(bytes + 2);
                    signExponent = LittleEndian<std::uint16_t>(bytes + 10);
                    const unsigned exponent = signExponent & 0x7FFFu;
                    usable = exponent - 1 < 0x7FFE ? (significand >> 63) != 0 : exponent == 0;
                }
                if (!usable) {
                    significand = 0xC000000000000000ull;
                    signExponent = kUnusableSignExponent;
                }
            }
            // Both kinds of Real80 hold the significand in their first eight bytes and the sign
            // and exponent in the next two, as numbers of the machine.
            std::memcpy(static_cast<void*>(&values[row]), &significand, 8);
            std::memcpy(reinterpret_cast<std::uint8_t*>(&values[row]) + 8, &signExponent, 2);
        }
    }
    cells.writes = 0;
    for (auto& w : cells.columnWritten) w = 0;
    for (auto& w : cells.rowWritten) w = 0;
    for (RangeMemo& memo : cells.memo) memo.key = 0;
}

void StoreCellValue(CellValues& cells, int column, int row, const Evaluation& result) {
    StoreValue(cells, column, row, result.value, result.code >= 4, false);
}

Evaluation EvaluateCompiled(const CompiledFormula& program, CellValues& cells) {
    Evaluation result{0, 0, program.stackOverflow};
    if (program.singleCell) {
        const CompiledStep& step = program.ops[0];
        const bool error = IsUnusableValue(cells.value[step.a][step.b]);
        result.code = error ? 2 + 4 : 2;
        if (!error) result.value = cells.value[step.a][step.b];
        return result;
    }
    // Position 0, 0 holds no cell and no reference reads it: the result goes there.
    result.code = RunCompiledMachine(program, cells, 0, 0);
    if (result.code < 4) result.value = cells.value[0][0];
    if (result.code != 0) result.stackOverflow = false;
    return result;
}

}  // namespace formula
