// The compiler: formulas turned into the steps of compiled forms, with the commonest sequences
// folded into single steps. A direct compiler reads the text's characters once; the texts it
// does not take go to the parser, whose rules append the same steps.
#include <array>
#include <bit>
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

constexpr CompiledStep Step(Action action, Leaf leaf, int a = 0, int b = 0, int c = 0) {
    return {OpOf(action, leaf), static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
            static_cast<std::uint8_t>(c), 0};
}

constexpr std::size_t kOps = static_cast<std::size_t>(CompiledOp::kCount);

// For each action and operation, the step the operation becomes when the action takes the value
// it pushes as its right side: that pair of the action and the push's leaf, where the list has
// it; for an operation that pushes nothing, the operation with the action after it; else
// kCount.
constexpr std::array<std::array<CompiledOp, kOps>, kActions> kFolded = [] {
    std::array<std::array<CompiledOp, kOps>, kActions> t{};
    for (int action = 0; action < kActions; ++action)
        for (std::size_t op = 0; op < kOps; ++op) {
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
constexpr std::array<CompiledOp, kOps> kOverConstant = [] {
    std::array<CompiledOp, kOps> t{};
    for (std::size_t op = 0; op < kOps; ++op) {
        const StepKind kind = kStepKinds[op];
        const Leaf over = OverConstant(kind.leaf);
        t[op] = kind.action == Action::Push && over != Leaf::Top ? OpOf(Action::Push, over)
                                                               : CompiledOp::kCount;
    }
    return t;
}();

// The steps appended so far, [first, end). Each rule and token appends one at most, so the
// builder's room, a step for each character, always holds them.
struct Steps {
    CompiledStep* first;
    CompiledStep* end;
};

// A binary action. The operand pushed last is its right side: where the list has the pair of
// the action and that operand's leaf, the push becomes that step, which reads the operand
// itself, in the same order.
[[gnu::always_inline]] inline void Fold(Steps& steps, Action action) {
    CompiledStep& last = steps.end[-1];
    const CompiledOp folded =
        kFolded[static_cast<std::size_t>(action)][static_cast<std::size_t>(last.op)];
    if (folded == CompiledOp::kCount) {
        *steps.end++ = Step(action, Leaf::Top);
        return;
    }
    last.op = folded;
    // A value read from the cells and then divided by a constant: one step.
    if (folded != CompiledOp::DivideConstant || steps.end - steps.first < 2) return;
    CompiledStep& value = steps.end[-2];
    const CompiledOp over = kOverConstant[static_cast<std::size_t>(value.op)];
    if (over == CompiledOp::kCount) return;
    value.op = over;
    value.d = last.a;
    --steps.end;
}

// The operations of the rules that append one.
inline void EmitNegate(Steps& steps) {
    *steps.end++ = Step(Action::Negate, Leaf::Top);
}
inline void EmitCell(Steps& steps, int column, int row) {
    *steps.end++ = Step(Action::Push, Leaf::Cell, column, row);
}
// False for the ranges RangeSum refuses: neither a stretch of a row nor of a column, or one
// written last cell first.
inline bool EmitRange(Steps& steps, int column, int row, int lastColumn, int lastRow) {
    if (row == lastRow && lastColumn >= column) {
        *steps.end++ = Step(Action::Push, Leaf::RowRange, column, row, lastColumn);
        return true;
    }
    if (row != lastRow && column == lastColumn && lastRow >= row) {
        *steps.end++ = Step(Action::Push, Leaf::ColumnRange, column, row, lastRow);
        return true;
    }
    return false;
}
[[gnu::always_inline]] inline void EmitFunction(Steps& steps, int function) {
    // A cell's function, and a function of that, are read as one step.
    CompiledStep& last = steps.end[-1];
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
    *steps.end++ = Step(Action::Function, Leaf::Top, 0, 0, function);
}

// In place of a rule's value, the compiler appends the operation that computes it; the
// operations come out in the order in which the parser computes the values.
void EmitRule(int rule, const StackEntry* s) {
    FormulaBuilder& program = *compiling;
    if (program.opCount == FormulaBuilder::kRoom) {  // never: one step a token at most
        program.full = true;
        return;
    }
    Steps steps{program.ops, program.ops + program.opCount};
    if (!OnBinaryRule(rule, [&](auto action) { Fold(steps, decltype(action)::value); })) {
        switch (rule) {
            case 9:
                EmitNegate(steps);
                break;
            case 11:
                if (!EmitRange(steps, s[-2].column, s[-2].row, s[0].column, s[0].row))
                    evaluator.syntaxError = true;
                break;
            case 13:
                EmitCell(steps, s[0].column, s[0].row);
                break;
            case 16:
                EmitFunction(steps, s[-3].function);
                break;
            default:
                break;  // the value is handed on
        }
    }
    program.opCount = static_cast<int>(steps.end - steps.first);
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
// The scanner's classes with the Danish letters left out, since no reference or name takes them.
constexpr std::array<std::uint8_t, 256> kRawClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t charClass = kCharClass[c];
        t[c] = charClass <= RightParenToken                          ? charClass
               : charClass == kDigitClass || charClass == kPointClass ? kNumberStart
               : charClass == kLetterClass && c < 128                 ? kAsciiLetter
               : charClass == kBlankClass                             ? kBlank
                                                                      : kOtherCharacter;
    }
    t[0] = kTextEnd;
    return t;
}();

inline std::uint8_t RawClass(char c) {
    return kRawClass[static_cast<unsigned char>(c)];
}
inline unsigned DigitAt(const char* p) {
    return static_cast<unsigned char>(*p) - unsigned{'0'};  // 10 or more for any other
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
    unsigned r = DigitAt(p);
    if (r >= 10) return nullptr;
    ++p;
    if (const unsigned digit = DigitAt(p); digit < 10) {
        r = r * 10 + digit;
        ++p;
        if (const unsigned third = DigitAt(p); third < 10) {
            r = r * 10 + third;
            ++p;
        }
    }
    if (c > core::kColumns || r - 1 >= core::kRows) return nullptr;  // row 0 too
    column = static_cast<int>(c);
    row = static_cast<int>(r);
    return p;
}

// A number of up to 18 digits and an exponent of up to two digits, whose power of ten is exact,
// read as ReadNumber reads it with the NUL after the text as its end: the digits are exact in
// the mantissa, and one correctly rounded operation with an exact power of ten gives the
// nearest value. Null where ReadNumber must read it (more digits, a longer or missing exponent,
// a power beyond the exact ones, a point alone).
[[gnu::always_inline]] inline const char* ReadShortNumber(const char* p, core::Real80& value) {
    const char* q = p;
    std::uint64_t mantissa = 0;
    for (unsigned digit; (digit = DigitAt(q)) < 10; ++q) mantissa = mantissa * 10 + digit;
    int digits = static_cast<int>(q - p);
    int fraction = 0;
    if (*q == '.') {
        const char* const first = ++q;
        for (unsigned digit; (digit = DigitAt(q)) < 10; ++q) mantissa = mantissa * 10 + digit;
        fraction = static_cast<int>(q - first);
        digits += fraction;
    }
    if (digits - 1u >= 18u) return nullptr;
    // Below 10^18, so the mantissa converts as a signed number, exactly.
    const core::Real80 m = static_cast<std::int64_t>(mantissa);
    if ((static_cast<unsigned char>(*q) | 0x20u) != 'e') {
        value = fraction == 0 ? m : m / kPowersOfTen[fraction];
        return q;
    }
    ++q;
    const bool negative = *q == '-';
    if (*q == '-' || *q == '+') ++q;
    const unsigned firstDigit = DigitAt(q);
    if (firstDigit >= 10) return nullptr;
    int exponent = static_cast<int>(firstDigit);
    ++q;
    if (const unsigned digit = DigitAt(q); digit < 10) {
        exponent = exponent * 10 + static_cast<int>(digit);
        ++q;
        if (DigitAt(q) < 10) return nullptr;
    }
    const int decimalExponent = (negative ? -exponent : exponent) - fraction;
    if (decimalExponent < -kExactPowers || decimalExponent > kExactPowers) return nullptr;
    value = decimalExponent >= 0 ? m * kPowersOfTen[decimalExponent]
                                 : m / kPowersOfTen[-decimalExponent];
    return q;
}

// The function name at p (an ASCII letter), as MatchFunction finds it, with the NUL after the
// text and the cleared room past it for the end: no name matches across them.
[[gnu::always_inline]] inline int MatchRawFunction(const char* p) {
    constexpr unsigned kFold = 0xDF;
    const unsigned second = static_cast<unsigned char>(p[1]) & kFold;
    if (second - 'A' >= 26) return -1;
    const int f = kFirstOfPair[LetterPair(static_cast<unsigned char>(p[0]) & kFold, second)];
    if (f == 10) return -1;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    word &= 0xDFDFDFDFDFDFDFDFu;
    if ((word & kFunctionWords[f].mask) == kFunctionWords[f].letters) return f;
    // SQR follows SQRT, the one other name of the same two letters.
    static_assert(Sqr == Sqrt + 1 && kFirstOfPair[LetterPair('S', 'Q')] == Sqrt);
    if (f == Sqrt && (word & kFunctionWords[Sqr].mask) == kFunctionWords[Sqr].letters)
        return Sqr;
    return -1;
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

// The parser's stack holds kStackSize - 1 symbols. The compiler keeps those under the operand
// it reads to kMostBelow, so that the deepest it comes, a range's second reference three
// symbols on, stays a margin short of the limit, near which the parser alone decides.
constexpr int kMostBelow = kStackSize - 5 - 3;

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
    // Each entry above the bottom adds a symbol at least.
    Waiting waiting[kMostBelow + 1];
    Waiting* top = waiting;
    *top = {kBottom, 0, false, 0};
    int below = 0;        // the symbols on the parser's stack under the operand read next
    bool negate = false;  // a minus waits for the operand (and is counted in below)
    Steps steps{program.ops, program.ops};
    unsigned constants = 0;  // read so far
    const auto foldWaiting = [&] {
        Fold(steps, static_cast<Action>(top->kind));
        below = top->below;
        --top;
    };
    for (;;) {
        // An operand, after any brackets, function names and a minus that open it.
        for (;;) {
            const std::uint8_t charClass = RawClass(*p);
            if (charClass == kAsciiLetter) {
                int column, row;
                const char* const after = ReadRawReference(p, column, row);
                if (after != nullptr) {
                    hasReference = true;
                    p = after;
                    if (*p == ' ') p = SkipBlanks(p);
                    if (*p != ':') {
                        EmitCell(steps, column, row);
                        break;
                    }
                    p = SkipBlanks(p + 1);
                    int lastColumn, lastRow;
                    if (RawClass(*p) != kAsciiLetter ||
                        (p = ReadRawReference(p, lastColumn, lastRow)) == nullptr ||
                        !EmitRange(steps, column, row, lastColumn, lastRow))
                        return false;
                    break;
                }
                const int f = MatchRawFunction(p);
                if (f < 0) return false;
                p += kFunctions[f].length;
                if (*p == ' ') p = SkipBlanks(p);
                if (*p != '(' || below + 2 > kMostBelow) return false;
                *++top = {kFunctionBracket, static_cast<std::uint8_t>(f), negate,
                          static_cast<std::uint8_t>(below - negate)};
                below += 2;
                negate = false;
                ++p;
                continue;
            }
            if (charClass == kNumberStart) {
                core::Real80& number = program.constants[constants];
                const char* const after = ReadShortNumber(p, number);
                p = after != nullptr ? after : ReadNumber(p, end, number);
                if (p == nullptr) return false;  // a point alone
                *steps.end++ = {CompiledOp::PushConstant, static_cast<std::uint8_t>(constants), 0,
                                0, 0};
                ++constants;
                break;
            }
            if (charClass == LeftParenToken) {
                if (below + 1 > kMostBelow) return false;
                *++top = {kBracket, 0, negate, static_cast<std::uint8_t>(below - negate)};
                ++below;
                negate = false;
                ++p;
                continue;
            }
            if (charClass == kBlank) {
                ++p;
                continue;
            }
            // A minus, but no doubled minus.
            if (charClass != MinusToken || negate || below + 1 > kMostBelow) return false;
            ++below;
            negate = true;
            ++p;
        }
        // After the operand: its minus, closing brackets, then an operator or the end.
        if (negate) {
            EmitNegate(steps);
            --below;
            negate = false;
        }
        for (;;) {
            const std::uint8_t charClass = RawClass(*p);
            if (charClass <= PowerToken) {
                // The token kinds of the operators follow the actions' order from Add.
                const std::uint8_t action = charClass + 1;
                const int binding = kBinding[action];
                if (action != static_cast<std::uint8_t>(Action::Power))  // ^ groups from the right
                    while (kBinding[top->kind] >= binding) foldWaiting();
                if (below + 2 > kMostBelow) return false;
                ++top;  // a binary action's entry needs no function nor minus
                top->kind = action;
                top->below = static_cast<std::uint8_t>(below);
                below += 2;
                ++p;
                break;
            }
            if (charClass == RightParenToken) {
                while (kBinding[top->kind] != 0) foldWaiting();
                if (top->kind < kFunctionBracket) return false;
                if (top->kind == kFunctionBracket) EmitFunction(steps, top->function);
                if (top->negate) EmitNegate(steps);
                below = top->below;
                --top;
                ++p;
                continue;
            }
            if (charClass == kBlank) {
                ++p;
                continue;
            }
            if (charClass != kTextEnd || p != end) return false;
            while (kBinding[top->kind] != 0) foldWaiting();
            program.opCount = static_cast<int>(steps.end - steps.first);
            program.constantCount = static_cast<int>(constants);
            return top == waiting;
        }
    }
}

static_assert(PlusToken == 0 && MinusToken == 1 && TimesToken == 2 && DivideToken == 3 &&
              PowerToken == 4 && static_cast<int>(Action::Add) == 1 &&
              static_cast<int>(Action::Subtract) == 2 && static_cast<int>(Action::Multiply) == 3 &&
              static_cast<int>(Action::Divide) == 4 && static_cast<int>(Action::Power) == 5);
static_assert(FormulaBuilder::kRoom > kMaxFormulaLength, "a step for each character");

// Copies a text of up to 80 characters. From 16 on, five pieces of 16 bytes do, the later ones
// drawn back to end with the text: no branch on the length, which varies from text to text.
inline void CopyText(char* to, const char* from, std::size_t length) {
    static_assert(kMaxFormulaLength <= 5 * 16);
    if (length >= 16) [[likely]] {
        const std::size_t last = length - 16;
        const auto piece = [&](std::size_t at) {
            at = at < last ? at : last;
            std::memcpy(to + at, from + at, 16);
        };
        piece(0);
        piece(16);
        piece(32);
        piece(48);
        piece(64);
    } else if (length != 0) {
        std::memcpy(to, from, length);
    }
}

}  // namespace

void CompileWithParser(std::string_view text, FormulaBuilder& program) {
    program.Clear();
    compiling = &program;
    StartEvaluation(text);
    RunParser<true, CompileRule>();
    compiling = nullptr;
}

}  // namespace engine

using namespace engine;

namespace {

std::size_t ListBytes(std::size_t constantCount, std::size_t stepCount) {
    return constantCount * sizeof(core::Real80) + (stepCount + 1) * sizeof(CompiledStep);
}

// PlaceLists itself, inline in the compiler; the lists given are never null.
[[gnu::always_inline]] inline bool Place(FormulaStore& store, const core::Real80* constants,
                                         std::size_t constantCount, const CompiledStep* steps,
                                         std::size_t stepCount, CompiledFormula& program) {
    auto* const room =
        static_cast<unsigned char*>(store.Allocate(ListBytes(constantCount, stepCount)));
    if (room == nullptr) return false;
    const std::size_t constantBytes = constantCount * sizeof(core::Real80);
    auto* const placedSteps = reinterpret_cast<CompiledStep*>(room + constantBytes);
    std::memcpy(room, constants, constantBytes);
    std::memcpy(placedSteps, steps, stepCount * sizeof(CompiledStep));
    placedSteps[stepCount] = kEndStep;
    program.constants.Set(reinterpret_cast<const core::Real80*>(room), constantCount);
    program.ops.Set(placedSteps, stepCount);
    return true;
}

}  // namespace

bool PlaceLists(FormulaStore& store, const core::Real80* constants, std::size_t constantCount,
                const CompiledStep* steps, std::size_t stepCount, CompiledFormula& program) {
    // A form's empty list has no place of its own: any room will do as its source.
    static const core::Real80 kNoConstant{};
    static const CompiledStep kNoStep{};
    return Place(store, constantCount == 0 ? &kNoConstant : constants, constantCount,
                 stepCount == 0 ? &kNoStep : steps, stepCount, program);
}

std::size_t PlacedBytes(const CompiledFormula& program) {
    return FormulaStore::Footprint(ListBytes(program.constants.size(), program.ops.size()));
}

bool CompileFormula(std::string_view text, CompiledFormula& program, FormulaStore& store) {
    // The steps are gathered in lists kept from one formula to the next and then copied into
    // the store at their size.
    static FormulaBuilder scratch;
    scratch.Clear();
    const std::size_t length = text.size() < kMaxFormulaLength ? text.size() : kMaxFormulaLength;
    // The text with a NUL after it and cleared room past that, read by MatchFunction's word.
    char room[kMaxFormulaLength + 9];
    CopyText(room, text.data(), length);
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
    if (!Place(store, scratch.constants, static_cast<std::size_t>(scratch.constantCount),
                    scratch.ops, static_cast<std::size_t>(scratch.opCount), program))
        return false;
    program.code = syntaxError ? 0 : hasReference ? 2 : 1;
    program.stackOverflow = stackOverflow;
    // A literal out of range is an error whatever the cells hold.
    program.literalError = !syntaxError && numericError;
    program.singleCell =
        program.code == 2 && scratch.opCount == 1 && scratch.ops[0].op == CompiledOp::PushCell;
    return true;
}

}  // namespace formula
