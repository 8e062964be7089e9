#pragma once
// The formula engine's shared internals: a scanner over the formula text in place, a
// table-driven shift-reduce parser that computes each value as it reduces (or, compiling,
// appends the operation that computes it), and the machine that runs compiled formulas.
// Nothing is allocated per evaluation; the whole state lives in one module-wide record.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/cp865.h"
#include "formula/evaluator.h"

namespace formula {

namespace engine {

using console::operator""_cp;

constexpr int kMaxFormulaLength = 79;
constexpr int kStackSize = 20;

enum TokenKind : std::uint8_t {
    PlusToken,
    MinusToken,
    TimesToken,
    DivideToken,
    PowerToken,
    ColonToken,
    LeftParenToken,
    RightParenToken,
    NumberToken,
    ReferenceToken,
    FunctionToken,
    EndToken,
    BadToken,
    kTokenKinds
};

enum FunctionName : std::uint8_t { Abs, Atan, Cos, Exp, Ln, Round, Sin, Sqrt, Sqr, Trunc };

struct FunctionSpelling {
    const char* name;
    int length;
};

// Tried in this order: SQRT before SQR, so SQRT( is the square root.
constexpr FunctionSpelling kFunctions[] = {{"ABS", 3}, {"ATAN", 4},  {"COS", 3}, {"EXP", 3},
                                           {"LN", 2},  {"ROUND", 5}, {"SIN", 3}, {"SQRT", 4},
                                           {"SQR", 3}, {"TRUNC", 5}};

// One parser stack entry: an LR state and the value of the symbol it stands for.
struct StackEntry {
    core::Real80 value;
    std::uint8_t state;
    std::uint8_t column;    // cell reference
    std::uint8_t row;       // cell reference
    std::uint8_t function;  // function name
};

struct Token {
    TokenKind kind;
    std::uint8_t column;
    std::uint8_t row;
    std::uint8_t function;
    core::Real80 number;
};

struct EvaluatorState {
    // The upper-cased formula in the first `length` characters. The room reaches eight
    // characters past the longest text, for the function names' comparison a word at a time,
    // and is a whole number of 16-byte blocks, for the upper-casing in blocks.
    char text[96];
    int length;
    int position;  // the remaining text is text[position, length)
    Token token;
    StackEntry stack[kStackSize];
    int top;  // index of the top entry
    bool syntaxError;
    bool stackOverflow;  // the syntax error was a full parser stack
    bool numericError;
    bool hasReference;
};

static_assert(sizeof(EvaluatorState::text) % 16 == 0 &&
              sizeof(EvaluatorState::text) >= kMaxFormulaLength + 8);

extern EvaluatorState evaluator;


// ---- Characters and cell references ----

// Character classes of the scanner: the single-character tokens map to their kind; digits,
// the point, letters (A..Z, a..z and the six Danish letters of code page 865) and the blank to
// the classes below; anything else is a bad token.
constexpr std::uint8_t kDigitClass = kTokenKinds + 1;
constexpr std::uint8_t kPointClass = kTokenKinds + 2;
constexpr std::uint8_t kLetterClass = kTokenKinds + 3;
constexpr std::uint8_t kBlankClass = kTokenKinds + 4;

constexpr std::array<std::uint8_t, 256> kCharClass = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(BadToken);
    for (int c = '0'; c <= '9'; ++c) t[c] = kDigitClass;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = t[c + 'a' - 'A'] = kLetterClass;
    for (char c : "æøåÆØÅ"_cp) t[static_cast<unsigned char>(c)] = kLetterClass;
    t['.'] = kPointClass;
    t[' '] = kBlankClass;
    t['+'] = PlusToken;
    t['-'] = MinusToken;
    t['*'] = TimesToken;
    t['/'] = DivideToken;
    t['^'] = PowerToken;
    t[':'] = ColonToken;
    t['('] = LeftParenToken;
    t[')'] = RightParenToken;
    return t;
}();

inline std::uint8_t CharClass(char c) {
    return kCharClass[static_cast<unsigned char>(c)];
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The cell reference at the front of the text, if one begins there.
CellRefMatch ReadReference(const char* text, std::size_t size);

// ---- Numbers ----

// Numeric error: the value cannot be computed. Infinities and NaNs count as errors too, so
// neither ever leaves the evaluator.
inline core::Real80 NumericError() {
    evaluator.numericError = true;
    return 0;
}

inline core::Real80 Checked(core::Real80 value) {
    return core::IsFinite(value) ? value : NumericError();
}

// ---- Scanner ----

// Powers of ten that are exact in Real80 (5^27 < 2^64), from 10^0.
constexpr int kExactPowers = 27;
extern const std::array<core::Real80, kExactPowers + 1> kPowersOfTen;

// Reads digits [. digits] [E or e [sign] up to four digits] (it may begin with the point) from p
// as the nearest value, and gives where the number ends; null for a point alone (a bad token).
// A missing exponent, one out of range or a value too large is a numeric error, and 0.
const char* ReadNumber(const char* p, const char* end, core::Real80& value);
// Reads a number token at the current position.
void ScanNumber();
// Each name's letters as a word, the first in the lowest byte, and the mask of its bytes.
struct FunctionWord {
    std::uint64_t letters;
    std::uint64_t mask;
    int length;
};
inline constexpr std::array<FunctionWord, 10> kFunctionWords = [] {
    std::array<FunctionWord, 10> t{};
    for (int f = 0; f < 10; ++f) {
        const FunctionSpelling& spelling = kFunctions[f];
        t[f].length = spelling.length;
        for (int i = 0; i < spelling.length; ++i) {
            t[f].letters |= std::uint64_t{static_cast<unsigned char>(spelling.name[i])} << (8 * i);
            t[f].mask |= std::uint64_t{0xFF} << (8 * i);
        }
    }
    return t;
}();

// The names that begin with the same two letters follow each other in kFunctions; for each
// pair of letters (A = 0), the first of them, or 10 for none.
constexpr unsigned LetterPair(unsigned first, unsigned second) {
    return (first - 'A') * 26 + (second - 'A');
}
inline constexpr std::array<std::uint8_t, 26 * 26> kFirstOfPair = [] {
    std::array<std::uint8_t, 26 * 26> t{};
    t.fill(10);
    for (int f = 9; f >= 0; --f)
        t[LetterPair(static_cast<unsigned char>(kFunctions[f].name[0]),
                     static_cast<unsigned char>(kFunctions[f].name[1]))] =
            static_cast<std::uint8_t>(f);
    return t;
}();

// The first function name, in the order of kFunctions, that the text begins with in either
// case, or -1; eight characters are read from where it begins.
[[gnu::always_inline]] inline int MatchFunctionInline(const char* text, int remaining) {
    if (remaining < 2) return -1;  // every name has two letters at least
    // Either case: clearing bit 5 turns a..z into A..Z, and nothing else into a letter.
    constexpr unsigned kFold = 0xDF;
    const unsigned first = static_cast<unsigned char>(text[0]) & kFold;
    const unsigned second = static_cast<unsigned char>(text[1]) & kFold;
    if (first - 'A' >= 26 || second - 'A' >= 26) return -1;
    int f = kFirstOfPair[LetterPair(first, second)];
    if (f == 10) return -1;
    // The first eight characters as one word (the text's room reaches past them), compared
    // with each candidate's letters at once.
    std::uint64_t word;
    std::memcpy(&word, text, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    word &= 0xDFDFDFDFDFDFDFDFu;
    for (; f < 10 && (kFunctionWords[f].letters & 0xFFFF) == (word & 0xFFFF); ++f) {
        const FunctionWord& name = kFunctionWords[f];
        if (name.length <= remaining && (word & name.mask) == name.letters) return f;
    }
    return -1;
}
int MatchFunction(const char* text, int remaining);

// Removes one token from the front of the remaining text.
[[gnu::always_inline]] inline TokenKind ScanToken() {
    Token& token = evaluator.token;
    const char* text = evaluator.text;
    const int length = evaluator.length;  // read once: the byte stores below may alias it
    int position = evaluator.position;
    while (position < length && text[position] == ' ') ++position;
    evaluator.position = position;
    if (position >= length) {
        return token.kind = EndToken;
    }
    std::uint8_t charClass = CharClass(text[position]);
    if (charClass < kTokenKinds) {  // a single-character token, or a bad character
        evaluator.position = position + 1;
        return token.kind = static_cast<TokenKind>(charClass);
    }
    if (charClass != kLetterClass) {
        ScanNumber();
        return token.kind;
    }
    int remaining = length - position;
    int f = MatchFunction(text + position, remaining);
    if (f >= 0) {
        evaluator.position = position + kFunctions[f].length;
        token.function = static_cast<std::uint8_t>(f);
        return token.kind = FunctionToken;
    }
    CellRefMatch ref = ReadReference(text + position, static_cast<std::size_t>(remaining));
    if (!ref.found) {
        return token.kind = BadToken;  // nothing is removed
    }
    evaluator.position = position + ref.length;
    evaluator.hasReference = true;
    token.column = static_cast<std::uint8_t>(ref.column);
    token.row = static_cast<std::uint8_t>(ref.row);
    return token.kind = ReferenceToken;
}

// ---- Values ----

// Whether a reference to the record is a numeric error: an error mark, a text, or a stored
// infinity or NaN (from a damaged file), which is as unusable as an error mark.
inline bool Unusable(const std::uint8_t* bytes, core::Real80& value) {
    if (bytes[0] == 1 || (bytes[1] != core::NumberCell && bytes[1] != core::FormulaCell))
        return true;
    value = core::Real80FromBytes(bytes + 2);
    return !core::IsFinite(value);
}

// The value a reference to the cell reads during an evaluation of the text.
core::Real80 ReferencedValue(int column, int row);
core::Real80 RaiseToPower(core::Real80 a, core::Real80 b);
core::Real80 ApplyFunction(int function, core::Real80 x);
// The functions' values for a finite argument, by FunctionName: what ApplyFunction gives then.
extern core::Real80 (*const kFunctionsOfFinite[])(core::Real80);

// ---- Compiled steps ----

// What a step does: pushes its operand, or combines it (the right side) with the value on
// the stack (the left side), or changes the top value.
enum class Action : std::uint8_t { Push, Add, Subtract, Multiply, Divide, Power, Negate, Function };
// What a step reads: the value on the stack (the top as the right side, the entry below as the
// left), a constant (a), a cell (a, b), a row or column range's sum (a, b, c), those three
// divided by the constant d, a function (c) of a cell, that divided by the constant d, or
// a function (d) of that.
enum class Leaf : std::uint8_t {
    Top,
    Constant,
    Cell,
    RowRange,
    ColumnRange,
    FunctionOfCell,
    CellOverConstant,
    RowRangeOverConstant,
    ColumnRangeOverConstant,
    FunctionOfCellOverConstant,
    FunctionOfFunctionOfCell,
};
constexpr int kActions = 8, kLeaves = 11;

// The operations of the compiled formulas, each one pair of an action and a leaf, and those
// that do not push a value also with an action after them that combines their result with the
// entry below (the right side with its left): the enumeration, the machine's dispatch and the
// compiler's folding all come from these lists. The steps with an action after them are named
// for both, AddCellThenSubtract.
// clang-format off
#define TAVLEKALK_ARITHMETIC_STEPS(X, leaf, ...)                                         \
    X(Add, leaf __VA_OPT__(,) __VA_ARGS__) X(Subtract, leaf __VA_OPT__(,) __VA_ARGS__)   \
    X(Multiply, leaf __VA_OPT__(,) __VA_ARGS__) X(Divide, leaf __VA_OPT__(,) __VA_ARGS__) \
    X(Power, leaf __VA_OPT__(,) __VA_ARGS__)
#define TAVLEKALK_SUM_STEPS(X, leaf, ...)                                                \
    X(Add, leaf __VA_OPT__(,) __VA_ARGS__) X(Subtract, leaf __VA_OPT__(,) __VA_ARGS__)   \
    X(Multiply, leaf __VA_OPT__(,) __VA_ARGS__)
// The steps that combine with the top of the stack or change it.
#define TAVLEKALK_COMBINING_STEPS(X, ...)                                                \
    TAVLEKALK_ARITHMETIC_STEPS(X, Top __VA_OPT__(,) __VA_ARGS__)                         \
    TAVLEKALK_ARITHMETIC_STEPS(X, Constant __VA_OPT__(,) __VA_ARGS__)                    \
    TAVLEKALK_ARITHMETIC_STEPS(X, Cell __VA_OPT__(,) __VA_ARGS__)                        \
    TAVLEKALK_ARITHMETIC_STEPS(X, FunctionOfCell __VA_OPT__(,) __VA_ARGS__)              \
    X(Negate, Top __VA_OPT__(,) __VA_ARGS__) X(Function, Top __VA_OPT__(,) __VA_ARGS__)  \
    TAVLEKALK_SUM_STEPS(X, CellOverConstant __VA_OPT__(,) __VA_ARGS__)                   \
    TAVLEKALK_SUM_STEPS(X, RowRangeOverConstant __VA_OPT__(,) __VA_ARGS__)               \
    TAVLEKALK_SUM_STEPS(X, ColumnRangeOverConstant __VA_OPT__(,) __VA_ARGS__)            \
    TAVLEKALK_SUM_STEPS(X, FunctionOfCellOverConstant __VA_OPT__(,) __VA_ARGS__)         \
    TAVLEKALK_SUM_STEPS(X, FunctionOfFunctionOfCell __VA_OPT__(,) __VA_ARGS__)
// X(action, leaf) for each step without an action after it.
#define TAVLEKALK_COMPILED_STEPS(X)                                                      \
    X(Push, Constant) X(Push, Cell) X(Push, RowRange) X(Push, ColumnRange)               \
    X(Push, FunctionOfCell) X(Push, CellOverConstant) X(Push, RowRangeOverConstant)      \
    X(Push, ColumnRangeOverConstant) X(Push, FunctionOfCellOverConstant)                 \
    X(Push, FunctionOfFunctionOfCell)                                                    \
    TAVLEKALK_COMBINING_STEPS(X)
// X(action, leaf, then) for each step with the action `then` after it.
#define TAVLEKALK_STEPS_WITH_AN_ACTION_AFTER(X)                                          \
    TAVLEKALK_COMBINING_STEPS(X, Add) TAVLEKALK_COMBINING_STEPS(X, Subtract)             \
    TAVLEKALK_COMBINING_STEPS(X, Multiply) TAVLEKALK_COMBINING_STEPS(X, Divide)
// clang-format on

}  // namespace engine

#define TAVLEKALK_OP_NAME(action, leaf) action##leaf,
#define TAVLEKALK_OP_THEN_NAME(action, leaf, then) action##leaf##Then##then,
enum class CompiledOp : std::uint8_t {
    TAVLEKALK_COMPILED_STEPS(TAVLEKALK_OP_NAME)
    TAVLEKALK_STEPS_WITH_AN_ACTION_AFTER(TAVLEKALK_OP_THEN_NAME) kCount
};
#undef TAVLEKALK_OP_THEN_NAME
#undef TAVLEKALK_OP_NAME

// The step after a compiled formula's last, where the machine stops.
inline constexpr CompiledStep kEndStep{CompiledOp::kCount, 0, 0, 0, 0};

namespace engine {

// A step's action and leaf, and the action after it; Push there for none.
struct StepKind {
    Action action;
    Leaf leaf;
    Action then = Action::Push;
};
constexpr Action kNothingAfter = Action::Push;
#define TAVLEKALK_STEP_KIND(action, leaf) {Action::action, Leaf::leaf, kNothingAfter},
#define TAVLEKALK_STEP_THEN_KIND(action, leaf, then) {Action::action, Leaf::leaf, Action::then},
constexpr StepKind kStepKinds[] = {
    TAVLEKALK_COMPILED_STEPS(TAVLEKALK_STEP_KIND)
    TAVLEKALK_STEPS_WITH_AN_ACTION_AFTER(TAVLEKALK_STEP_THEN_KIND)};
#undef TAVLEKALK_STEP_THEN_KIND
#undef TAVLEKALK_STEP_KIND
static_assert(std::size(kStepKinds) == static_cast<std::size_t>(CompiledOp::kCount));
static_assert(static_cast<std::size_t>(CompiledOp::kCount) <= 255);

constexpr StepKind KindOf(CompiledOp op) {
    return kStepKinds[static_cast<std::size_t>(op)];
}

// The operation of an action and a leaf (and the action after them); kCount where there is none.
constexpr auto kOpOf = [] {
    std::array<std::array<std::array<CompiledOp, kActions>, kLeaves>, kActions> t{};
    for (auto& leaves : t)
        for (auto& thens : leaves) thens.fill(CompiledOp::kCount);
    for (std::size_t op = 0; op < std::size(kStepKinds); ++op)
        t[static_cast<std::size_t>(kStepKinds[op].action)]
         [static_cast<std::size_t>(kStepKinds[op].leaf)]
         [static_cast<std::size_t>(kStepKinds[op].then)] = static_cast<CompiledOp>(op);
    return t;
}();
constexpr CompiledOp OpOf(Action action, Leaf leaf, Action then = kNothingAfter) {
    return kOpOf[static_cast<std::size_t>(action)][static_cast<std::size_t>(leaf)]
                [static_cast<std::size_t>(then)];
}

// The steps and constants of the formula being compiled, gathered before they are kept. Each
// token of the text appends one step at most, and a constant only with its step.
struct FormulaBuilder {
    static constexpr int kRoom = kMaxFormulaLength + 1;
    CompiledStep ops[kRoom];
    core::Real80 constants[kRoom];
    int opCount;
    int constantCount;
    bool full;  // more than the room, which no text reaches: the formula is left uncompiled

    void Clear() {
        opCount = constantCount = 0;
        full = false;
    }
    void Append(CompiledStep step) {
        if (opCount == kRoom) {
            full = true;
            return;
        }
        ops[opCount++] = step;
    }
    void AppendConstant(const core::Real80& number) {
        if (opCount == kRoom) {
            full = true;
            return;
        }
        ops[opCount++] = {CompiledOp::PushConstant, static_cast<std::uint8_t>(constantCount), 0,
                          0, 0};
        constants[constantCount++] = number;
    }
};

// The formula being compiled, while the parser runs to compile instead of to compute.
extern FormulaBuilder* compiling;

// Addition, subtraction, multiplication or division, with no test.
template <Action kOp>
[[gnu::always_inline]] inline core::Real80 Operate(core::Real80 left, core::Real80 right) {
    static_assert(kOp != Action::Power);
    if constexpr (kOp == Action::Add) return left + right;
    if constexpr (kOp == Action::Subtract) return left - right;
    if constexpr (kOp == Action::Multiply) return left * right;
    if constexpr (kOp == Action::Divide) return left / right;
}

// A binary action's result, as the parser and the machine both compute it; false on a numeric
// error: a zero divisor, a result that is not finite, or a power that cannot be computed (the
// power reports through the evaluator's mark).
template <Action kOp>
[[gnu::always_inline]] inline bool Arithmetic(core::Real80 left, core::Real80 right,
                                              core::Real80& result) {
    if constexpr (kOp == Action::Power) {
        result = RaiseToPower(left, right);
        return !evaluator.numericError;
    } else {
        if (kOp == Action::Divide && right == 0) return false;
        result = Operate<kOp>(left, right);
        return core::IsFinite(result);
    }
}

// ---- Parser ----

// The text's steps as the parser's rules append them, with its marks in the evaluator.
void CompileWithParser(std::string_view text, FormulaBuilder& program);

// Upper-cases the text into the evaluator and clears its marks and stack.
void PrepareEvaluation(std::string_view text);
// That, and reads the first token.
void StartEvaluation(std::string_view text);

}  // namespace engine

}  // namespace formula
