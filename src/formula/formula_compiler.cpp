// The compiler: the parser's rules turned into the steps of a compiled formula, with the
// commonest sequences folded into single steps.
#include <array>
#include <cstdint>
#include <cstring>

#include "formula/formula_parser.h"

namespace formula {

namespace engine {

FormulaBuilder* compiling = nullptr;

namespace {

// The leaf a value read and then divided by a constant is, where that is one; else Top.
constexpr Leaf OverConstant(Leaf leaf) {
    switch (leaf) {
        case Leaf::Cell:
            return Leaf::CellOverConstant;
        case Leaf::RowRange:
            return Leaf::RowRangeOverConstant;
        case Leaf::ColumnRange:
            return Leaf::ColumnRangeOverConstant;
        case Leaf::FunctionOfCell:
            return Leaf::FunctionOfCellOverConstant;
        default:
            return Leaf::Top;
    }
}

CompiledStep Step(Action action, Leaf leaf, int a = 0, int b = 0, int c = 0) {
    return {OpOf(action, leaf), static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
            static_cast<std::uint8_t>(c), 0};
}

// For each action and operation, the step the operation becomes when the action takes the value
// it pushes as its right side: that pair of the action and the push's leaf, where the list has
// it; for an operation that pushes nothing, the operation with the action after it; else
// kCount.
constexpr std::array<std::array<CompiledOp, static_cast<std::size_t>(CompiledOp::kCount)>,
                     kActions>
    kFolded = [] {
        std::array<std::array<CompiledOp, static_cast<std::size_t>(CompiledOp::kCount)>, kActions>
            t{};
        for (int action = 0; action < kActions; ++action)
            for (std::size_t op = 0; op < t[action].size(); ++op) {
                const StepKind kind = kStepKinds[op];
                const auto taking = static_cast<Action>(action);
                t[action][op] = kind.action == Action::Push ? OpOf(taking, kind.leaf)
                                : kind.then == kNothingAfter && taking != kNothingAfter
                                    ? OpOf(kind.action, kind.leaf, taking)
                                    : CompiledOp::kCount;
            }
        return t;
    }();
// For each push of a value read from the cells, the push of that value divided by a constant;
// else kCount.
constexpr std::array<CompiledOp, static_cast<std::size_t>(CompiledOp::kCount)> kOverConstant =
    [] {
        std::array<CompiledOp, static_cast<std::size_t>(CompiledOp::kCount)> t{};
        for (std::size_t op = 0; op < t.size(); ++op) {
            const StepKind kind = kStepKinds[op];
            const Leaf over = OverConstant(kind.leaf);
            t[op] = kind.action == Action::Push && over != Leaf::Top ? OpOf(Action::Push, over)
                                                                   : CompiledOp::kCount;
        }
        return t;
    }();

// A binary action. The operand pushed last is its right side: where the list has the pair of
// the action and that operand's leaf, the push becomes that step, which reads the operand
// itself, in the same order.
void Fold(FormulaBuilder& program, Action action) {
    CompiledStep& last = program.ops[program.opCount - 1];
    const CompiledOp folded = kFolded[static_cast<std::size_t>(action)][static_cast<std::size_t>(last.op)];
    if (folded == CompiledOp::kCount) {
        program.Append(Step(action, Leaf::Top));
        return;
    }
    last.op = folded;
    // A value read from the cells and then divided by a constant: one step.
    if (folded != CompiledOp::DivideConstant || program.opCount < 2) return;
    CompiledStep& value = program.ops[program.opCount - 2];
    const CompiledOp over = kOverConstant[static_cast<std::size_t>(value.op)];
    if (over == CompiledOp::kCount) return;
    value.op = over;
    value.d = last.a;
    --program.opCount;
}

// The operations of the rules that append one.
void EmitNegate(FormulaBuilder& program) {
    program.Append(Step(Action::Negate, Leaf::Top));
}
void EmitCell(FormulaBuilder& program, int column, int row) {
    program.Append(Step(Action::Push, Leaf::Cell, column, row));
}
// False for the ranges RangeSum refuses: neither a stretch of a row nor of a column, or one
// written last cell first.
bool EmitRange(FormulaBuilder& program, int column, int row, int lastColumn, int lastRow) {
    if (row == lastRow && lastColumn >= column) {
        program.Append(Step(Action::Push, Leaf::RowRange, column, row, lastColumn));
        return true;
    }
    if (row != lastRow && column == lastColumn && lastRow >= row) {
        program.Append(Step(Action::Push, Leaf::ColumnRange, column, row, lastRow));
        return true;
    }
    return false;
}
void EmitFunction(FormulaBuilder& program, int function) {
    // A cell's function, and a function of that, are read as one step.
    CompiledStep& last = program.ops[program.opCount - 1];
    if (last.op == CompiledOp::PushCell) {
        last.op = CompiledOp::PushFunctionOfCell;
        last.c = static_cast<std::uint8_t>(function);
        return;
    }
    if (last.op == CompiledOp::PushFunctionOfCell) {
        last.op = CompiledOp::PushFunctionOfFunctionOfCell;
        last.d = static_cast<std::uint8_t>(function);
        return;
    }
    program.Append(Step(Action::Function, Leaf::Top, 0, 0, function));
}

// In place of a rule's value, the compiler appends the operation that computes it; the
// operations come out in the order in which the parser computes the values.
void EmitRule(int rule, const StackEntry* s) {
    FormulaBuilder& program = *compiling;
    if (OnBinaryRule(rule, [&](auto action) { Fold(program, decltype(action)::value); })) return;
    switch (rule) {
        case 9:
            return EmitNegate(program);
        case 11:
            if (!EmitRange(program, s[-2].column, s[-2].row, s[0].column, s[0].row))
                evaluator.syntaxError = true;
            return;
        case 13:
            return EmitCell(program, s[0].column, s[0].row);
        case 16:
            return EmitFunction(program, s[-3].function);
        default:
            return;  // the value is handed on
    }
}

core::Real80 CompileRule(int rule, const StackEntry* s) {
    EmitRule(rule, s);
    return 0;
}

// The classes of the text's own characters for the direct compiler: the single-character
// tokens by their kind, then the characters that begin a number, the letters A..Z and a..z, the
// blank and the NUL that ends the text. Every other character (the Danish letters too) is one
// no formula takes where the compiler reads it, so the parser is left to report it.
constexpr std::uint8_t kNumberStart = RightParenToken + 1;
constexpr std::uint8_t kAsciiLetter = kNumberStart + 1;
constexpr std::uint8_t kBlank = kAsciiLetter + 1;
constexpr std::uint8_t kTextEnd = kBlank + 1;
constexpr std::uint8_t kOtherCharacter = kTextEnd + 1;
constexpr std::array<std::uint8_t, 256> kRawClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t charClass = kCharClass[c];
        t[c] = charClass <= RightParenToken ? charClass : kOtherCharacter;
    }
    for (int c = '0'; c <= '9'; ++c) t[c] = kNumberStart;
    t['.'] = kNumberStart;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 'a' - 'A'] = kAsciiLetter;
    t[' '] = kBlank;
    t[0] = kTextEnd;
    return t;
}();

inline std::uint8_t RawClass(char c) {
    return kRawClass[static_cast<unsigned char>(c)];
}
inline const char* SkipBlanks(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

// The cell reference at p (an ASCII letter): one or two column letters of either case and one
// to three digits of the row. Gives where it ends, or null where the cell is past the sheet or
// there is no reference. A function name never reads as a reference: its second letter is
// followed by a letter, or it is LN, a column far past the last.
[[gnu::always_inline]] inline const char* ReadRawReference(const char* p, int& column, int& row) {
    unsigned c = (static_cast<unsigned char>(p[0]) & 0xDFu) - 64;
    ++p;
    if (RawClass(*p) == kAsciiLetter) c = c * 26 + (static_cast<unsigned char>(*p++) & 0xDFu) - 64;
    unsigned r = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (r >= 10) return nullptr;
    ++p;
    for (int more = 0; more < 2; ++more) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit >= 10) break;
        r = r * 10 + digit;
        ++p;
    }
    if (c > core::kColumns || r == 0 || r > core::kRows) return nullptr;
    column = static_cast<int>(c);
    row = static_cast<int>(r);
    return p;
}

// A number of up to 19 digits and no exponent, read as ReadNumber reads it, with the NUL after
// the text as its end; null where ReadNumber must read it (more digits, an exponent, a point
// alone).
[[gnu::always_inline]] inline const char* ReadShortNumber(const char* p, core::Real80& value) {
    const char* q = p;
    std::uint64_t mantissa = 0;
    for (unsigned digit; (digit = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10; ++q)
        mantissa = mantissa * 10 + digit;
    int digits = static_cast<int>(q - p);
    int fraction = 0;
    if (*q == '.') {
        const char* const first = ++q;
        for (unsigned digit; (digit = static_cast<unsigned char>(*q) - unsigned{'0'}) < 10; ++q)
            mantissa = mantissa * 10 + digit;
        fraction = static_cast<int>(q - first);
        digits += fraction;
    }
    if (digits == 0 || digits > 19 || *q == 'E' || *q == 'e') return nullptr;
    const auto m = static_cast<core::Real80>(mantissa);
    const int decimalExponent = -fraction;
    value = decimalExponent >= 0 ? m * kPowersOfTen[decimalExponent]
                                 : m / kPowersOfTen[-decimalExponent];
    return q;
}

// What waits on the compiler's stack for its right side: a binary action (Add..Power), a
// function's bracket (Function) or a bracket, above the bottom's entry (Push).
constexpr std::uint8_t kBottom = static_cast<std::uint8_t>(Action::Push);
constexpr std::uint8_t kFunctionBracket = static_cast<std::uint8_t>(Action::Function);
constexpr std::uint8_t kBracket = kFunctionBracket + 1;
// How tightly each waiting entry binds; 0 for those a closing bracket or the end must meet.
constexpr std::array<std::uint8_t, kBracket + 1> kBinding = [] {
    std::array<std::uint8_t, kBracket + 1> t{};
    t[static_cast<int>(Action::Add)] = t[static_cast<int>(Action::Subtract)] = 1;
    t[static_cast<int>(Action::Multiply)] = t[static_cast<int>(Action::Divide)] = 2;
    t[static_cast<int>(Action::Power)] = 3;
    return t;
}();

// The deepest the parser's stack may come: it holds kStackSize - 1 symbols, and the compiler
// leaves a margin, so that near the limit the parser alone decides.
constexpr int kMostSymbols = kStackSize - 5;

// Compiles the text [p, end) straight from its characters, by operator precedence with the
// grammar's bindings: the operations come out in the order the parser's rules append them, and
// fold in the same way. End holds a NUL and eight readable bytes follow it. It follows how many
// symbols the parser's stack would hold and gives up (false), leaving the text to the parser,
// at anything the grammar does not take and once that count comes near the stack's size, so
// that the parser alone decides every error and overflow.
bool CompileDirectly(const char* p, const char* const end, FormulaBuilder& program,
                     bool& hasReference) {
    struct Waiting {
        std::uint8_t kind;
        std::uint8_t function;
        bool negate;         // a minus before the bracket
        std::uint8_t below;  // the symbols under it (and under its minus)
    };
    // Each entry above the bottom adds a symbol at least, and there are kMostSymbols at most.
    Waiting waiting[kMostSymbols + 1];
    Waiting* top = waiting;
    *top = {kBottom, 0, false, 0};
    int below = 0;        // the symbols on the parser's stack under the operand read next
    bool negate = false;  // a minus waits for the operand (and is counted in below)
    const auto foldWaiting = [&] {
        Fold(program, static_cast<Action>(top->kind));
        below = top->below;
        --top;
    };
    for (;;) {
        // An operand, after any brackets, function names and a minus that open it.
        for (;;) {
            p = SkipBlanks(p);
            const std::uint8_t charClass = RawClass(*p);
            if (charClass == kAsciiLetter) {
                int column, row;
                const char* const after = ReadRawReference(p, column, row);
                if (after != nullptr) {
                    hasReference = true;
                    if (below + 1 > kMostSymbols) return false;
                    p = SkipBlanks(after);
                    if (*p != ':') {
                        EmitCell(program, column, row);
                        break;
                    }
                    p = SkipBlanks(p + 1);
                    int lastColumn, lastRow;
                    if (RawClass(*p) != kAsciiLetter ||
                        (p = ReadRawReference(p, lastColumn, lastRow)) == nullptr ||
                        below + 3 > kMostSymbols ||
                        !EmitRange(program, column, row, lastColumn, lastRow))
                        return false;
                    break;
                }
                const int f = MatchFunction(p, static_cast<int>(end - p));
                if (f < 0) return false;
                p = SkipBlanks(p + kFunctions[f].length);
                if (*p != '(' || below + 2 > kMostSymbols) return false;
                *++top = {kFunctionBracket, static_cast<std::uint8_t>(f), negate,
                          static_cast<std::uint8_t>(below - negate)};
                below += 2;
                negate = false;
                ++p;
                continue;
            }
            if (charClass == kNumberStart) {
                if (below + 1 > kMostSymbols) return false;
                core::Real80 number;
                const char* const after = ReadShortNumber(p, number);
                p = after != nullptr ? after : ReadNumber(p, end, number);
                if (p == nullptr) return false;  // a point alone
                program.AppendConstant(number);
                break;
            }
            if (charClass == LeftParenToken) {
                if (below + 1 > kMostSymbols) return false;
                *++top = {kBracket, 0, negate, static_cast<std::uint8_t>(below - negate)};
                ++below;
                negate = false;
                ++p;
                continue;
            }
            // A minus, but no doubled minus.
            if (charClass != MinusToken || negate || below + 1 > kMostSymbols) return false;
            ++below;
            negate = true;
            ++p;
        }
        // After the operand: its minus, closing brackets, then an operator or the end.
        if (negate) {
            EmitNegate(program);
            --below;
            negate = false;
        }
        for (;;) {
            p = SkipBlanks(p);
            const std::uint8_t charClass = RawClass(*p);
            if (charClass <= PowerToken) {
                // The token kinds of the operators follow the actions' order from Add.
                const std::uint8_t action = charClass + 1;
                const int binding = kBinding[action];
                if (action != static_cast<std::uint8_t>(Action::Power))  // ^ groups from the right
                    while (kBinding[top->kind] >= binding) foldWaiting();
                if (below + 2 > kMostSymbols) return false;
                *++top = {action, 0, false, static_cast<std::uint8_t>(below)};
                below += 2;
                ++p;
                break;
            }
            if (charClass == RightParenToken) {
                while (kBinding[top->kind] != 0) foldWaiting();
                if (top->kind < kFunctionBracket || below + 2 > kMostSymbols) return false;
                if (top->kind == kFunctionBracket) EmitFunction(program, top->function);
                if (top->negate) EmitNegate(program);
                below = top->below;
                --top;
                ++p;
                continue;
            }
            if (charClass != kTextEnd || p != end) return false;
            while (kBinding[top->kind] != 0) foldWaiting();
            return top == waiting;
        }
    }
}

static_assert(PlusToken == 0 && MinusToken == 1 && TimesToken == 2 && DivideToken == 3 &&
              PowerToken == 4 && static_cast<int>(Action::Add) == 1 &&
              static_cast<int>(Action::Subtract) == 2 && static_cast<int>(Action::Multiply) == 3 &&
              static_cast<int>(Action::Divide) == 4 && static_cast<int>(Action::Power) == 5);

}  // namespace

// The text's steps as the parser's rules append them, with its marks in the evaluator.
void CompileWithParser(std::string_view text, FormulaBuilder& program) {
    program.Clear();
    compiling = &program;
    StartEvaluation(text);
    RunParser<true, CompileRule>();
    compiling = nullptr;
}

}  // namespace engine

using namespace engine;

bool CompileFormula(std::string_view text, CompiledFormula& program, FormulaStore& store) {
    // The steps are gathered in lists kept from one formula to the next and then copied into
    // the store at their size.
    static FormulaBuilder scratch;
    scratch.Clear();
    const std::size_t length = text.size() < kMaxFormulaLength ? text.size() : kMaxFormulaLength;
    // The text with a NUL after it and cleared room past that, read by MatchFunction's word.
    char room[kMaxFormulaLength + 9];
    if (length != 0) std::memcpy(room, text.data(), length);
    std::memset(room + length, 0, 9);
    evaluator.numericError = false;
    bool hasReference = false;
    bool syntaxError = false, stackOverflow = false;
    if (!CompileDirectly(room, room + length, scratch, hasReference)) {
        CompileWithParser(text, scratch);
        syntaxError = evaluator.syntaxError;
        stackOverflow = evaluator.stackOverflow;
        hasReference = evaluator.hasReference;
    }
    const bool numericError = evaluator.numericError;
    program.code = 0;
    if (scratch.full) return false;
    // The constants first, where the store's alignment suits them, then the steps.
    const std::size_t constantBytes =
        static_cast<std::size_t>(scratch.constantCount) * sizeof(core::Real80);
    const std::size_t stepBytes = static_cast<std::size_t>(scratch.opCount) * sizeof(CompiledStep);
    auto* const kept = static_cast<unsigned char*>(store.Allocate(constantBytes + stepBytes));
    if (kept == nullptr) return false;
    auto* const constants = reinterpret_cast<core::Real80*>(kept);
    auto* const steps = reinterpret_cast<CompiledStep*>(kept + constantBytes);
    std::memcpy(constants, scratch.constants, constantBytes);
    std::memcpy(steps, scratch.ops, stepBytes);
    program.constants.Set(constants, static_cast<std::size_t>(scratch.constantCount));
    program.ops.Set(steps, static_cast<std::size_t>(scratch.opCount));
    program.code = syntaxError ? 0 : hasReference ? 2 : 1;
    program.stackOverflow = stackOverflow;
    // A literal out of range is an error whatever the cells hold.
    program.literalError = !syntaxError && numericError;
    program.singleCell =
        program.code == 2 && scratch.opCount == 1 && scratch.ops[0].op == CompiledOp::PushCell;
    return true;
}

}  // namespace formula
