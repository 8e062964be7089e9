// The formula engine: a scanner over the formula text in place and a table-driven
// shift-reduce parser that computes each value as it reduces. Nothing is allocated per
// evaluation; the whole state lives in one module-wide record.
#include "formula/evaluator.h"

#include <locale.h>
#include <stdlib.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "console/cp865.h"

namespace {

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
    Real80 value;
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
    Real80 number;
};

struct EvaluatorState {
    char text[kMaxFormulaLength];  // the upper-cased formula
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

EvaluatorState evaluator;

// The program being compiled, while the parser runs to compile instead of to compute.
CompiledFormula* compiling = nullptr;

// ---- Parser tables ----
//
// The grammar; the rule numbers are those of kAction's reductions, kLeftSide and kRightLength,
// and RuleValue computes each rule's value:
//
//    1  Expression -> Expression "+" Term           left + right
//    2  Expression -> Expression "-" Term           left - right
//    3  Expression -> Term
//    4  Term       -> Term "*" Factor               left * right
//    5  Term       -> Term "/" Factor               left / right (a right side of 0: error)
//    6  Term       -> Factor
//    7  Factor     -> Signed "^" Factor             power, grouping from the right
//    8  Factor     -> Signed
//    9  Signed     -> "-" Operand                   the minus binds tighter than "^"
//   10  Signed     -> Operand
//   11  Operand    -> reference ":" reference       the sum of a row or column stretch
//   12  Operand    -> Primary
//   13  Primary    -> reference                     the cell's value
//   14  Primary    -> "(" Expression ")"
//   15  Primary    -> number
//   16  Primary    -> function "(" Expression ")"   the function of the value
//
// The states, by what the parser has read when it is in them. "operand" stands for the five
// tokens that may start an operand: number -> 10, reference -> 7, function -> 11, "-" -> 5,
// "(" -> 9. A state shifts (->) or accepts on the tokens listed; any other token gets the
// last column: a reduction, or a syntax error.
//
//   state  after                                  on                          otherwise
//   0      the start                              operand                     error
//   1      Expression at the start                "+" -> 12, "-" -> 13,       error
//                                                 end: accept
//   2      Term (after 0, 9 or 20)                "*" -> 14, "/" -> 15        reduce 3
//   3      Factor (after 0, 9, 12, 13 or 20)                                  reduce 6
//   4      Signed                                 "^" -> 16                   reduce 8
//   5      "-" where an operand may start         operand except "-"          error
//   6      Operand without a minus                                            reduce 10
//   7      reference                              ":" -> 18                   reduce 13
//   8      Primary                                                            reduce 12
//   9      "("                                    operand                     error
//   10     number                                                             reduce 15
//   11     function                               "(" -> 20                   error
//   12     Expression "+"                         operand                     error
//   13     Expression "-"                         operand                     error
//   14     Term "*"                               operand                     error
//   15     Term "/"                               operand                     error
//   16     Signed "^"                             operand                     error
//   17     "-" Operand                                                        reduce 9
//   18     reference ":"                          reference -> 26             error
//   19     "(" Expression                         "+" -> 12, "-" -> 13,       error
//                                                 ")" -> 27
//   20     function "("                           operand                     error
//   21     Expression "+" Term                    "*" -> 14, "/" -> 15        reduce 1
//   22     Expression "-" Term                    "*" -> 14, "/" -> 15        reduce 2
//   23     Term "*" Factor                                                    reduce 4
//   24     Term "/" Factor                                                    reduce 5
//   25     Signed "^" Factor                                                  reduce 7
//   26     reference ":" reference                                            reduce 11
//   27     "(" Expression ")"                                                 reduce 14
//   28     function "(" Expression                "+" -> 12, "-" -> 13,       error
//                                                 ")" -> 29
//   29     function "(" Expression ")"                                        reduce 16
//
// A reduction pops the rule's right side and pushes its left side, in the state kGoto gives
// for that left side and the state now on top:
//
//   Expression  0 -> 1, 9 -> 19, 20 -> 28
//   Term        0, 9, 20 -> 2; 12 -> 21, 13 -> 22
//   Factor      0, 9, 12, 13, 20 -> 3; 14 -> 23, 15 -> 24, 16 -> 25
//   Signed      0, 9, 12, 13, 14, 15, 16, 20 -> 4
//   Operand     0, 9, 12, 13, 14, 15, 16, 20 -> 6; 5 -> 17
//   Primary     0, 5, 9, 12, 13, 14, 15, 16, 20 -> 8
//
// A reducing state reduces on any token, a bad one included: the error shows in the state
// reached afterwards. Only state 1 accepts, on the end, so the whole text must be read.

// Action encoding: 0 error, 1..29 shift to that state, -1..-16 reduce by that rule, kAccept.
constexpr std::int8_t kError = 0;
constexpr std::int8_t kAccept = 100;
constexpr std::int8_t Reduce(int rule) {
    return static_cast<std::int8_t>(-rule);
}

using ActionRow = std::array<std::int8_t, kTokenKinds>;

constexpr ActionRow OperandStart() {
    ActionRow row{};
    row[NumberToken] = 10;
    row[ReferenceToken] = 7;
    row[FunctionToken] = 11;
    row[MinusToken] = 5;
    row[LeftParenToken] = 9;
    return row;
}

constexpr ActionRow Default(std::int8_t action) {
    ActionRow row{};
    row.fill(action);
    return row;
}

constexpr std::array<ActionRow, 30> kAction = [] {
    std::array<ActionRow, 30> t{};
    for (int s : {0, 9, 12, 13, 14, 15, 16, 20}) t[s] = OperandStart();
    t[1][PlusToken] = 12;
    t[1][MinusToken] = 13;
    t[1][EndToken] = kAccept;
    t[2] = Default(Reduce(3));
    t[2][TimesToken] = 14;
    t[2][DivideToken] = 15;
    t[3] = Default(Reduce(6));
    t[4] = Default(Reduce(8));
    t[4][PowerToken] = 16;
    t[5] = OperandStart();
    t[5][MinusToken] = kError;  // no doubled minus
    t[6] = Default(Reduce(10));
    t[7] = Default(Reduce(13));
    t[7][ColonToken] = 18;
    t[8] = Default(Reduce(12));
    t[10] = Default(Reduce(15));
    t[11][LeftParenToken] = 20;
    t[17] = Default(Reduce(9));
    t[18][ReferenceToken] = 26;
    t[19][PlusToken] = 12;
    t[19][MinusToken] = 13;
    t[19][RightParenToken] = 27;
    t[21] = Default(Reduce(1));
    t[21][TimesToken] = 14;
    t[21][DivideToken] = 15;
    t[22] = Default(Reduce(2));
    t[22][TimesToken] = 14;
    t[22][DivideToken] = 15;
    t[23] = Default(Reduce(4));
    t[24] = Default(Reduce(5));
    t[25] = Default(Reduce(7));
    t[26] = Default(Reduce(11));
    t[27] = Default(Reduce(14));
    t[28][PlusToken] = 12;
    t[28][MinusToken] = 13;
    t[28][RightParenToken] = 29;
    t[29] = Default(Reduce(16));
    return t;
}();

enum Nonterminal : std::uint8_t { Expression, Term, Factor, Signed, Operand, Primary };

// Per rule (index 1..16): its left side and the number of entries its right side occupies.
constexpr Nonterminal kLeftSide[17] = {
    Expression, Expression, Expression, Expression, Term,    Term,    Term,    Factor, Factor,
    Signed,     Signed,     Operand,    Operand,    Primary, Primary, Primary, Primary};
constexpr std::uint8_t kRightLength[17] = {0, 3, 3, 1, 3, 3, 1, 3, 1, 2, 1, 3, 1, 1, 3, 1, 4};

// Goto: the new state by left side and the state now on top; -1 where none exists.
constexpr std::array<std::array<std::int8_t, 30>, 6> kGoto = [] {
    std::array<std::array<std::int8_t, 30>, 6> t{};
    for (auto& row : t) row.fill(-1);
    t[Expression][0] = 1;
    t[Expression][9] = 19;
    t[Expression][20] = 28;
    for (int s : {0, 9, 20}) t[Term][s] = 2;
    t[Term][12] = 21;
    t[Term][13] = 22;
    for (int s : {0, 9, 12, 13, 20}) t[Factor][s] = 3;
    t[Factor][14] = 23;
    t[Factor][15] = 24;
    t[Factor][16] = 25;
    for (int s : {0, 9, 12, 13, 14, 15, 16, 20}) t[Signed][s] = 4;
    for (int s : {0, 9, 12, 13, 14, 15, 16, 20}) t[Operand][s] = 6;
    t[Operand][5] = 17;
    for (int s : {0, 5, 9, 12, 13, 14, 15, 16, 20}) t[Primary][s] = 8;
    return t;
}();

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
inline bool IsLetter(char c) {
    return CharClass(c) == kLetterClass;
}

// The cell reference at the front of the text, if one begins there.
CellRefMatch ReadReference(const char* text, std::size_t size) {
    constexpr CellRefMatch kNone{false, 0, 0, 0};
    if (size == 0 || !IsLetter(text[0])) return kNone;
    int column = LetterValue(static_cast<unsigned char>(text[0]));
    std::size_t letters = 1;
    if (size > 1 && IsLetter(text[1])) {
        column = column * 26 + LetterValue(static_cast<unsigned char>(text[1]));
        letters = 2;
    }
    if (column > kColumns) return kNone;
    constexpr std::size_t kRowDigits = 3;  // DigitCount(kRows)
    std::size_t end = letters + kRowDigits < size ? letters + kRowDigits : size;
    std::size_t d = letters;
    int row = 0;
    for (; d < end && IsDigit(text[d]); ++d) row = row * 10 + (text[d] - '0');
    if (d == letters || row == 0 || row > kRows) return kNone;
    return {true, column, row, static_cast<int>(d)};
}

// ---- Numbers ----

// Numeric error: the value cannot be computed. Infinities and NaNs count as errors too, so
// neither ever leaves the evaluator.
Real80 NumericError() {
    evaluator.numericError = true;
    return 0;
}

Real80 Checked(Real80 value) {
    return std::isfinite(value) ? value : NumericError();
}

// Powers of ten that are exact in Real80 (5^27 < 2^64).
constexpr int kExactPowers = 27;
constexpr std::array<Real80, kExactPowers + 1> kPowersOfTen = [] {
    std::array<Real80, kExactPowers + 1> t{};
    Real80 p = 1;
    for (auto& v : t) {
        v = p;
        p *= 10;
    }
    return t;
}();

locale_t CLocale() {
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Converts a literal of the form digits [. digits] [E [sign] digits] (it may begin with a
// point) to the nearest Real80. False when the exponent is missing or out of range, or the
// value is too large.
bool ConvertNumber(const char* text, int length, Real80& value) {
    int i = 0;
    std::uint64_t mantissa = 0;
    int significant = 0;  // digits in mantissa, leading zeros not counted
    int scale = 0;        // decimal exponent correction from the fraction digits
    bool inFraction = false;
    for (; i < length && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            inFraction = true;
            continue;
        }
        if (significant > 0 || text[i] != '0') {
            if (significant < 19) mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
            ++significant;
        }
        if (inFraction) --scale;
    }
    int exponent = 0;
    if (i < length) {  // "E"
        ++i;
        bool negative = false;
        if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == length) return false;
        for (; i < length; ++i) exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
        if (exponent <= -4999 || exponent >= 4999) return false;
    }
    if (significant == 0) {
        value = 0;
        return true;
    }
    // Exact operands and one correctly rounded operation give the nearest value.
    int decimalExponent = exponent + scale;
    if (significant <= 19 && decimalExponent >= -kExactPowers && decimalExponent <= kExactPowers) {
        auto m = static_cast<Real80>(mantissa);
        value = decimalExponent >= 0 ? m * kPowersOfTen[decimalExponent]
                                     : m / kPowersOfTen[-decimalExponent];
        return true;
    }
    char buffer[kMaxFormulaLength + 2];
    int n = 0;
    if (text[0] == '.') buffer[n++] = '0';
    std::memcpy(buffer + n, text, static_cast<std::size_t>(length));
    buffer[n + length] = '\0';
    char* end = nullptr;
    locale_t c = CLocale();
    Real80 converted = c != nullptr ? strtold_l(buffer, &end, c) : std::strtold(buffer, &end);
    if (end != buffer + n + length || !std::isfinite(converted)) return false;
    value = converted;
    return true;
}

// ---- Scanner ----

[[gnu::noinline]] void ScanNumber() {
    const char* text = evaluator.text;
    int start = evaluator.position;
    int p = start;
    bool point = false;
    while (p < evaluator.length && (IsDigit(text[p]) || (text[p] == '.' && !point))) {
        if (text[p] == '.') point = true;
        ++p;
    }
    if (p - start == 1 && text[start] == '.') {
        evaluator.token.kind = BadToken;
        return;
    }
    if (p < evaluator.length && text[p] == 'E') {
        ++p;
        if (p < evaluator.length && (text[p] == '+' || text[p] == '-')) ++p;
        for (int digits = 0; digits < 4 && p < evaluator.length && IsDigit(text[p]); ++digits) ++p;
    }
    Real80 value = 0;
    if (!ConvertNumber(text + start, p - start, value)) {
        evaluator.numericError = true;
        value = 0;
    }
    evaluator.token.kind = NumberToken;
    evaluator.token.number = value;
    evaluator.position = p;
}

// The first function name, in the order of kFunctions, that the text begins with, or -1.
// The names with one initial follow each other in that order; this is where each initial's
// names begin (10 for none).
constexpr std::array<std::uint8_t, 256> kFirstFunction = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(10);
    for (int f = 9; f >= 0; --f)
        t[static_cast<unsigned char>(kFunctions[f].name[0])] = static_cast<std::uint8_t>(f);
    return t;
}();

// For each initial, the letters that follow it in some name (bit 0 for A): most references
// are turned away by this one test.
constexpr std::array<std::uint32_t, 256> kSecondLetters = [] {
    std::array<std::uint32_t, 256> t{};
    for (const FunctionSpelling& spelling : kFunctions)
        t[static_cast<unsigned char>(spelling.name[0])] |= std::uint32_t{1}
                                                           << (spelling.name[1] - 'A');
    return t;
}();

int MatchFunction(const char* text, int remaining) {
    if (remaining < 2) return -1;  // every name has two letters at least
    unsigned second = static_cast<unsigned char>(text[1]) - 'A';
    if (second >= 26 || (kSecondLetters[static_cast<unsigned char>(text[0])] >> second & 1) == 0)
        return -1;
    for (int f = kFirstFunction[static_cast<unsigned char>(text[0])];
         f < 10 && kFunctions[f].name[0] == text[0]; ++f) {
        const FunctionSpelling& spelling = kFunctions[f];
        if (spelling.length > remaining) continue;
        int i = 1;
        while (i < spelling.length && spelling.name[i] == text[i]) ++i;
        if (i == spelling.length) return f;
    }
    return -1;
}

// Removes one token from the front of the remaining text.
[[gnu::always_inline]] inline TokenKind ScanToken() {
    Token& token = evaluator.token;
    const char* text = evaluator.text;
    int position = evaluator.position;
    while (position < evaluator.length && text[position] == ' ') ++position;
    evaluator.position = position;
    if (position >= evaluator.length) {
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
    int remaining = evaluator.length - position;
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
bool Unusable(const std::uint8_t* bytes, Real80& value) {
    if (bytes[0] == 1 || (bytes[1] != NumberCell && bytes[1] != FormulaCell)) return true;
    value = Real80FromBytes(bytes + 2);
    return !std::isfinite(value);
}

Real80 ReferencedValue(int column, int row) {
    const CellRecord* record = sheet.cells[column][row];
    if (record == nullptr) return 0;
    Real80 value = 0;
    if (Unusable(RecordBytes(record), value)) return NumericError();
    return value;
}

Real80 RangeSum(const StackEntry& first, const StackEntry& last) {
    Real80 sum = 0;
    if (first.row == last.row) {
        if (last.column < first.column) {
            evaluator.syntaxError = true;
            return 0;
        }
        for (int c = first.column; c <= last.column; ++c)
            sum = Checked(sum + ReferencedValue(c, first.row));
    } else if (first.column == last.column) {
        if (last.row < first.row) {
            evaluator.syntaxError = true;
            return 0;
        }
        for (int r = first.row; r <= last.row; ++r)
            sum = Checked(sum + ReferencedValue(first.column, r));
    } else {
        evaluator.syntaxError = true;
    }
    return sum;
}

// x^n for a whole n >= 0 by repeated squaring; every product that overflows is an error,
// the squaring after the last exponent bit included.
Real80 IntegerPower(Real80 x, Real80 n) {
    Real80 result = 1;
    // Above 2^64 a whole Real80 is even, and halving it is exact.
    constexpr Real80 kTwo64 = 18446744073709551616.0L;
    while (n >= kTwo64) {
        n /= 2;
        x = x * x;
        if (!std::isfinite(x)) return NumericError();
    }
    // n is whole and below 2^64: converted in the current rounding mode, which leaves it exact
    // (a plain cast would switch the rounding mode twice).
    constexpr Real80 kTwo63 = 9223372036854775808.0L;
    std::uint64_t k =
        n < kTwo63 ? static_cast<std::uint64_t>(std::llrint(n))
                   : static_cast<std::uint64_t>(std::llrint(n - kTwo63)) + (std::uint64_t{1} << 63);
    while (k > 0) {
        if (k & 1) {
            result = result * x;
            if (!std::isfinite(result)) return NumericError();
        }
        k /= 2;
        x = x * x;
        if (!std::isfinite(x)) return NumericError();
    }
    return result;
}

Real80 RaiseToPower(Real80 a, Real80 b) {
    if (a != 0) {
        Real80 t = b * std::log(std::fabs(a));
        if (!(t >= -11356 && t <= 11356)) return NumericError();
    }
    if (std::trunc(b) == b) {
        if (b >= 0) return IntegerPower(a, b);
        if (a == 0) return NumericError();
        return Checked(1 / IntegerPower(a, -b));
    }
    if (a > 0) return Checked(std::exp(b * std::log(a)));
    return NumericError();
}

Real80 ApplyFunction(int function, Real80 x) {
    switch (function) {
        case Abs:
            return std::fabs(x);
        case Atan:
            return Checked(std::atan(x));
        case Cos:
            return Checked(std::cos(x));
        case Exp:
            if (x < -11356 || x > 11356) return NumericError();
            return Checked(std::exp(x));
        case Ln:
            if (x <= 0) return NumericError();
            return Checked(std::log(x));
        case Round: {
            if (x < -1000000000 || x > 1000000000) return NumericError();
            // Adding and removing 2^63 leaves no fraction bits in the 64-bit significand, so
            // the sum is rounded to a whole number, ties to even (and a zero result is +0, as
            // for every whole number the function gives).
            constexpr Real80 kTwo63 = 9223372036854775808.0L;
            return x >= 0 ? (x + kTwo63) - kTwo63 : (x - kTwo63) + kTwo63;
        }
        case Sin:
            return Checked(std::sin(x));
        case Sqrt:
            if (x < 0) return NumericError();
            return std::sqrt(x);
        case Sqr:
            if (x < -1E2466L || x > 1E2466L) return NumericError();
            return Checked(x * x);
        case Trunc:
            if (x < -1000000000 || x > 1000000000) return NumericError();
            return std::trunc(x) + 0.0L;  // TRUNC(-0.5) is 0, not -0
        default:
            return NumericError();
    }
}

// Applies a rule whose right side ends in the entry s[0] and returns the left side's value.
Real80 RuleValue(int rule, const StackEntry* s) {
    switch (rule) {
        case 1:
            return Checked(s[-2].value + s[0].value);
        case 2:
            return Checked(s[-2].value - s[0].value);
        case 4:
            return Checked(s[-2].value * s[0].value);
        case 5:
            if (s[0].value == 0) return NumericError();
            return Checked(s[-2].value / s[0].value);
        case 7:
            return RaiseToPower(s[-2].value, s[0].value);
        case 9:
            return -s[0].value;
        case 11:
            return RangeSum(s[-2], s[0]);
        case 13:
            return ReferencedValue(s[0].column, s[0].row);
        case 14:
            return s[-1].value;
        case 16:
            return ApplyFunction(s[-3].function, s[-1].value);
        default:
            return s[0].value;
    }
}

// Rules with one symbol on the right that hand its value on unchanged: reducing them only
// changes the state of the top entry.
constexpr bool kPassesValue[17] = {false, false, false, true, false, false, true, false, true,
                                   false, true,  false, true, false, false, true, false};

// The state that a run of such reductions ends in, by the state below the top entry, the top
// state and the current token, worked out from the action and goto tables above: the entry
// below does not change during the run, so the whole run is one look-up. kNoState where a goto
// is missing (which the tables never lead to).
constexpr std::uint8_t kNoState = 0xFF;
using UnitRunTable = std::array<std::array<std::array<std::uint8_t, kTokenKinds>, 30>, 30>;
constexpr UnitRunTable kUnitRun = [] {
    UnitRunTable t{};
    for (int below = 0; below < 30; ++below)
        for (int top = 0; top < 30; ++top)
            for (int token = 0; token < kTokenKinds; ++token) {
                int state = top;
                for (;;) {
                    int action = kAction[state][token];
                    if (action >= 0 || !kPassesValue[-action]) break;
                    state = kGoto[kLeftSide[-action]][below];
                    if (state < 0) {
                        state = kNoState;
                        break;
                    }
                }
                t[below][top][token] = static_cast<std::uint8_t>(state);
            }
    return t;
}();

// In place of a rule's value, the compiler appends the operation that computes it; the
// operations come out in the order in which the parser computes the values.
void EmitRule(int rule, const StackEntry* s) {
    CompiledFormula& program = *compiling;
    auto emit = [&program](CompiledOp op, int a = 0, int b = 0, int c = 0) {
        program.ops.push_back({op, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                               static_cast<std::uint8_t>(c), 0});
    };
    // A constant or a cell pushed last is the right operand (or the argument): it is folded into
    // the operation, which then reads it itself, in the same order.
    // The forms follow each other in the enumeration: the operation, +5 with a constant, +10
    // with a cell.
    auto fold = [&program](CompiledOp op) {
        CompiledStep& last = program.ops.back();
        const auto base = static_cast<int>(op);
        if (last.op == CompiledOp::Constant)
            last.op = static_cast<CompiledOp>(base + 5);
        else if (last.op == CompiledOp::Reference)
            last.op = static_cast<CompiledOp>(base + 10);
        else if ((op == CompiledOp::Add || op == CompiledOp::Subtract) &&
                 last.op >= CompiledOp::ReferenceDivideConstant &&
                 last.op <= CompiledOp::FunctionOfFunctionOfCell)
            last.op = static_cast<CompiledOp>(
                static_cast<int>(CompiledOp::AddReferenceDivideConstant) +
                2 * (static_cast<int>(last.op) -
                     static_cast<int>(CompiledOp::ReferenceDivideConstant)) +
                (op == CompiledOp::Subtract));
        else
            program.ops.push_back({op, 0, 0, 0, 0});
        // A value read from the cells and then divided by a constant: one step.
        if (op != CompiledOp::Divide || program.ops.size() < 2) return;
        CompiledStep& divide = program.ops.back();
        CompiledStep& value = program.ops[program.ops.size() - 2];
        if (divide.op != CompiledOp::DivideConstant) return;
        CompiledOp merged;
        switch (value.op) {
            case CompiledOp::Reference:
                merged = CompiledOp::ReferenceDivideConstant;
                break;
            case CompiledOp::RowRange:
                merged = CompiledOp::RowRangeDivideConstant;
                break;
            case CompiledOp::ColumnRange:
                merged = CompiledOp::ColumnRangeDivideConstant;
                break;
            case CompiledOp::FunctionOfCell:
                merged = CompiledOp::FunctionOfCellDivideConstant;
                break;
            default:
                return;
        }
        value.op = merged;
        value.d = divide.a;
        program.ops.pop_back();
    };
    switch (rule) {
        case 1:
            return fold(CompiledOp::Add);
        case 2:
            return fold(CompiledOp::Subtract);
        case 4:
            return fold(CompiledOp::Multiply);
        case 5:
            return fold(CompiledOp::Divide);
        case 7:
            return fold(CompiledOp::Power);
        case 9:
            return emit(CompiledOp::Negate);
        case 11: {
            const StackEntry& first = s[-2];
            const StackEntry& last = s[0];
            if (first.row == last.row && last.column >= first.column)
                return emit(CompiledOp::RowRange, first.column, first.row, last.column);
            if (first.row != last.row && first.column == last.column && last.row >= first.row)
                return emit(CompiledOp::ColumnRange, first.column, first.row, last.row);
            evaluator.syntaxError = true;  // the same ranges RangeSum refuses
            return;
        }
        case 13:
            return emit(CompiledOp::Reference, s[0].column, s[0].row);
        case 16:
            if (program.ops.back().op == CompiledOp::Reference) {  // a cell's function
                program.ops.back().op = CompiledOp::FunctionOfCell;
                program.ops.back().c = s[-3].function;
                return;
            }
            if (program.ops.back().op == CompiledOp::FunctionOfCell) {
                program.ops.back().op = CompiledOp::FunctionOfFunctionOfCell;
                program.ops.back().d = s[-3].function;
                return;
            }
            return emit(CompiledOp::Function, 0, 0, s[-3].function);
        default:
            return;  // the value is handed on
    }
}

// Runs from the current token until accept or an error. The top state and the token kind
// are kept in locals beside their copies in the stack and the token. Compiling, the values
// are not computed: the operations that compute them are appended to the program.
template <bool kCompile>
void RunParser() {
    StackEntry* const bottom = evaluator.stack;
    StackEntry* top = bottom + evaluator.top;
    const Token& token = evaluator.token;
    TokenKind kind = token.kind;
    int state = top->state;
    for (;;) {
        int action = kAction[state][kind];
        if (action == kAccept) break;
        if (action > 0) {  // shift
            if (top == bottom + kStackSize - 1) {
                evaluator.stackOverflow = true;
                evaluator.syntaxError = true;
                break;
            }
            ++top;
            state = action;
            top->state = static_cast<std::uint8_t>(state);
            top->column = token.column;
            top->row = token.row;
            top->function = token.function;
            if (kind == NumberToken) {
                top->value = token.number;
                if constexpr (kCompile) {
                    compiling->ops.push_back(
                        {CompiledOp::Constant,
                         static_cast<std::uint8_t>(compiling->constants.size()), 0, 0, 0});
                    compiling->constants.push_back(token.number);
                }
            }
            kind = ScanToken();
            continue;
        }
        if (action == kError) {
            evaluator.syntaxError = true;
            break;
        }
        int rule = -action;
        if (kPassesValue[rule]) {
            state = kUnitRun[top[-1].state][state][kind];
            if (state == kNoState) state = -1;
        } else {
            Real80 value = 0;
            if constexpr (kCompile)
                EmitRule(rule, top);
            else
                value = RuleValue(rule, top);
            if (evaluator.syntaxError) break;
            top -= kRightLength[rule] - 1;
            top->value = value;
            // The entry below the right side decides the new state.
            state = kGoto[kLeftSide[rule]][top[-1].state];
        }
        if (state < 0) {  // unreachable with these tables; kept as a guard
            evaluator.syntaxError = true;
            break;
        }
        top->state = static_cast<std::uint8_t>(state);
    }
    evaluator.top = static_cast<int>(top - bottom);
}

}  // namespace

void InitFormulaEngine() {
    CLocale();
}

namespace {

// Upper-cases the text into the evaluator and reads the first token.
void StartEvaluation(std::string_view text) {
    evaluator.syntaxError = false;
    evaluator.stackOverflow = false;
    evaluator.numericError = false;
    evaluator.hasReference = false;
    int length =
        static_cast<int>(text.size() < kMaxFormulaLength ? text.size() : kMaxFormulaLength);
    for (int i = 0; i < length; ++i)
        evaluator.text[i] = static_cast<char>(
            UpperCaseLetter(static_cast<unsigned char>(text[static_cast<std::size_t>(i)])));
    evaluator.length = length;
    evaluator.position = 0;
    evaluator.top = 0;
    evaluator.stack[0] = StackEntry{0, 0, 0, 0, 0};
    evaluator.token = Token{EndToken, 0, 0, 0, 0};
    ScanToken();
}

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
        cells.memo[(step.a * 31u + step.b * 7u + step.c * 13u + static_cast<unsigned>(op)) &
                   255u];
    const std::uint32_t written =
        columnWise ? cells.columnWritten[step.a] : cells.rowWritten[step.b];
    if (memo.valid && memo.op == op && memo.a == step.a && memo.b == step.b &&
        memo.c == step.c && memo.stamp >= written)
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
[[gnu::always_inline]] inline Real80 RunProgram(const CompiledFormula& program,
                                                CellValues& cells) {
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
                if (!LeafValue<CompiledOp::ReferenceDivideConstant>(step, cells, constants, leaf)) return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddReferenceDivideConstant:
                if (!LeafValue<CompiledOp::ReferenceDivideConstant>(step, cells, constants, leaf)) return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractReferenceDivideConstant:
                if (!LeafValue<CompiledOp::ReferenceDivideConstant>(step, cells, constants, leaf)) return NumericError();
                top = top - leaf;
                break;
            case CompiledOp::RowRangeDivideConstant:
                if (!LeafValue<CompiledOp::RowRangeDivideConstant>(step, cells, constants, leaf)) return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddRowRangeDivideConstant:
                if (!LeafValue<CompiledOp::RowRangeDivideConstant>(step, cells, constants, leaf)) return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractRowRangeDivideConstant:
                if (!LeafValue<CompiledOp::RowRangeDivideConstant>(step, cells, constants, leaf)) return NumericError();
                top = top - leaf;
                break;
            case CompiledOp::ColumnRangeDivideConstant:
                if (!LeafValue<CompiledOp::ColumnRangeDivideConstant>(step, cells, constants, leaf)) return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddColumnRangeDivideConstant:
                if (!LeafValue<CompiledOp::ColumnRangeDivideConstant>(step, cells, constants, leaf)) return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractColumnRangeDivideConstant:
                if (!LeafValue<CompiledOp::ColumnRangeDivideConstant>(step, cells, constants, leaf)) return NumericError();
                top = top - leaf;
                break;
            case CompiledOp::FunctionOfCellDivideConstant:
                if (!LeafValue<CompiledOp::FunctionOfCellDivideConstant>(step, cells, constants, leaf)) return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddFunctionOfCellDivideConstant:
                if (!LeafValue<CompiledOp::FunctionOfCellDivideConstant>(step, cells, constants, leaf)) return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractFunctionOfCellDivideConstant:
                if (!LeafValue<CompiledOp::FunctionOfCellDivideConstant>(step, cells, constants, leaf)) return NumericError();
                top = top - leaf;
                break;
            case CompiledOp::FunctionOfFunctionOfCell:
                if (!LeafValue<CompiledOp::FunctionOfFunctionOfCell>(step, cells, constants, leaf)) return NumericError();
                below[depth++] = top;
                top = leaf;
                continue;
            case CompiledOp::AddFunctionOfFunctionOfCell:
                if (!LeafValue<CompiledOp::FunctionOfFunctionOfCell>(step, cells, constants, leaf)) return NumericError();
                top = top + leaf;
                break;
            case CompiledOp::SubtractFunctionOfFunctionOfCell:
                if (!LeafValue<CompiledOp::FunctionOfFunctionOfCell>(step, cells, constants, leaf)) return NumericError();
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

Evaluation EvaluateFormula(std::string_view text) {
    StartEvaluation(text);
    RunParser<false>();
    if (evaluator.syntaxError) return {0, 0, evaluator.stackOverflow};
    EvalCode code = evaluator.hasReference ? 2 : 1;
    if (evaluator.numericError) return {0, code + 4};
    return {evaluator.stack[evaluator.top].value, code};
}

bool CompileFormula(std::string_view text, CompiledFormula& program) try {
    program.ops.clear();
    program.constants.clear();
    program.text.assign(text.substr(0, kMaxFormulaLength));
    compiling = &program;
    StartEvaluation(text);
    RunParser<true>();
    compiling = nullptr;
    program.code = evaluator.syntaxError ? 0 : evaluator.hasReference ? 2 : 1;
    program.stackOverflow = evaluator.stackOverflow;
    // A literal out of range is an error whatever the cells hold.
    program.literalError = !evaluator.syntaxError && evaluator.numericError;
    return true;
} catch (const std::bad_alloc&) {
    compiling = nullptr;
    program.code = 0;
    program.text.clear();  // matches no formula: it is made anew next time
    return false;
}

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

CellRefMatch ParseCellRef(std::string_view text, int position) {
    if (position < 1 || static_cast<std::size_t>(position) > text.size()) return {false, 0, 0, 0};
    std::size_t start = static_cast<std::size_t>(position) - 1;
    return ReadReference(text.data() + start, text.size() - start);
}

int DigitCount(unsigned value) {
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

std::string UpperCaseText(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(UpperCaseLetter(static_cast<unsigned char>(c)));
    return s;
}
