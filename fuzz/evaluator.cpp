// Random formula texts over a random sheet: EvaluateFormula, ParseCellRef and a recalculation
// pass must never crash, and never yield an infinity, a NaN or an impossible code. Every result
// is also compared with a plain recursive-descent evaluator of the same grammar, which counts
// the symbols an LR parser would hold to know where the 20-entry stack overflows.
#include "formula/evaluator.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "commands/insert_delete.h"
#include "console/console.h"
#include "console/cp865.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/real80_math.h"
#include "core/sheet.h"
#include "formula/evaluator_internals.h"
#include "formula/recalc.h"
#include "screen/grid_display.h"
#include "support/real80_literal.h"

using console::operator""_cp;

namespace memory_console = console::memory_console;

using formula::Evaluation;
using formula::UpperCaseText;

using core::CellRecord;
using core::kColumns;
using core::kMaxTextLength;
using core::kRows;
using core::Real80;
using core::RecordKind;
using core::sheet;

namespace {

// The trap kills the process at once, so the fuzzer keeps the input that broke the rule. Unlike
// assert, it does not depend on NDEBUG.
void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Values that make interesting neighbours for formulas.
const Real80 kValues[] = {0,
                          1,
                          -1,
                          2,
                          0.5_r80,
                          1E9_r80,
                          1E2466_r80,
                          -1E2466_r80,
                          1E4000_r80,
                          1E-4000_r80,
                          11356,
                          core::kReal80Max,
                          -core::kReal80Max,
                          core::kReal80MinNormal,
                          core::kReal80TrueMin};

// Values go through Identical, not ==, because the compiled form has to give the same bytes and
// not merely an equal number.
void SameResult(const Evaluation& a, const Evaluation& b) {
    Check(a.code == b.code);
    Check(a.stackOverflow == b.stackOverflow);
    Check(core::Identical(a.value, b.value));
}

// Runs its body once per process. What a single input changes in the sheet is undone at the end of
// LLVMFuzzerTestOneInput, not here.
void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    console::InitConsole(memory_console::Install());
    // An error message waits for a key: there is always one.
    memory_console::state.onEmptyQueue = [] { memory_console::QueueKey(13); };
    core::InitCellStore();
    core::ResetSheet();
    screen::LayoutColumnsFromFirst();
    formula::InitFormulaEngine();
}

// The reference evaluator: straightforward, slow, and written apart from the engine.
namespace reference {

enum Kind {
    Plus,
    Minus,
    Times,
    Divide,
    Power,
    Colon,
    Open,
    Close,
    Number,
    Ref,
    Function,
    End,
    Bad
};

// number counts only for Number, column and row only for Ref, name only for Function. The default
// kind is End, which is what Scan leaves when the text is used up.
struct Token {
    Kind kind = End;
    Real80 number = 0;
    int column = 0, row = 0;
    std::string name;
};

// Holds one token of lookahead: Scan must run once before Expression, and from then on Shift
// consumes token and scans the next. Each level, from Expression down to PrimaryValue, leaves its
// finished value as one symbol in depth. After a syntax error the callers return at once, so depth
// no longer matters then.
struct Parser {
    std::string text;
    std::size_t pos = 0;
    Token token;
    int depth = 0;  // symbols an LR parser would hold above its start entry
    // syntax ends the parse, while numeric lets it run on, because a syntax error further along
    // still decides the result. overflow is set only together with syntax.
    bool syntax = false, numeric = false, hasRef = false, overflow = false;

    static bool Letter(unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               "æøåÆØÅ"_cp.find(static_cast<char>(c)) != std::string_view::npos;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // The 0 stands in for the failed value, so that the rest of the text can still be parsed with
    // finite numbers.
    Real80 Error() {
        numeric = true;
        return 0;
    }
    Real80 Finite(Real80 v) { return core::IsFinite(v) ? v : Error(); }

    // Gets the characters Scan took for a number. Every failure here is a numeric error, not a
    // syntax error: "1E" and "1E+" are well-formed tokens without a value.
    Real80 Literal(const std::string& digits) {
        std::size_t e = digits.find('E');
        if (e != std::string::npos) {
            std::string exponent = digits.substr(e + 1);
            if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
                exponent.erase(0, 1);
            if (exponent.empty()) return Error();
            // Scan takes at most four exponent digits, so stol cannot overflow. It reads the sign
            // itself; the copy above lost its sign only for the test for missing digits.
            long value = std::stol(digits.substr(e + 1));
            if (value <= -4999 || value >= 4999) return Error();
        }
        std::string full = digits[0] == '.' ? "0" + digits : digits;
        Real80 v;
        if (!core::ParseDecimal(full, v) || !core::IsFinite(v)) return Error();
        return v;
    }

    // Reads the token at pos into token and moves pos behind it. A lone point or a bad reference
    // gives Bad and leaves pos where it was, which is harmless because no rule accepts Bad.
    void Scan() {
        token = Token{};
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) return;
        char c = text[pos];
        if (Digit(c) || c == '.') {
            std::size_t start = pos;
            bool point = false;
            // A second point ends the number: "1.2.3" gives 1.2 and then .3, two numbers side by
            // side, which the grammar refuses.
            while (pos < text.size() && (Digit(text[pos]) || (text[pos] == '.' && !point))) {
                point = point || text[pos] == '.';
                ++pos;
            }
            if (pos - start == 1 && text[start] == '.') {
                pos = start;
                token.kind = Bad;
                return;
            }
            // Only a capital E is looked for, since Evaluate has already put the text in upper
            // case. The E belongs to the number even when no digit follows.
            if (pos < text.size() && text[pos] == 'E') {
                ++pos;
                if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
                // A fifth exponent digit is left for the next token: "1E12345" gives 1E1234 and
                // then 5, hence a syntax error.
                for (int n = 0; n < 4 && pos < text.size() && Digit(text[pos]); ++n) ++pos;
            }
            token.kind = Number;
            token.number = Literal(text.substr(start, pos - start));
            return;
        }
        if (Letter(static_cast<unsigned char>(c))) {
            // Names are matched as prefixes and the first hit wins, so SQRT has to stand before
            // SQR; otherwise "SQRT(4)" would read as SQR followed by a stray T. Whether a
            // parenthesis follows is checked in PrimaryValue.
            for (const char* name :
                 {"ABS", "ATAN", "COS", "EXP", "LN", "ROUND", "SIN", "SQRT", "SQR", "TRUNC"})
                if (text.compare(pos, std::strlen(name), name) == 0) {
                    pos += std::strlen(name);
                    token.kind = Function;
                    token.name = name;
                    return;
                }
            // A reference: one or two letters, one to three digits, column <= 50, row 1..100.
            std::size_t p = pos;
            // 'A' is 65 and gives 1; a second letter makes it base 26, so "AX" is 1 * 26 + 24 =
            // 50, the last column. The letters æ, ø and å have codes above 127 in code page 865
            // and so always land beyond it.
            int column = static_cast<unsigned char>(text[p++]) - 64;
            if (p < text.size() && Letter(static_cast<unsigned char>(text[p])))
                column = column * 26 + static_cast<unsigned char>(text[p++]) - 64;
            std::size_t digitsStart = p;
            while (p < text.size() && p - digitsStart < 3 && Digit(text[p])) ++p;
            // Without digits the row is 0 and the reference is refused below. Three digits at most
            // are read: "A1005" is A100 followed by the number 5.
            int row = p > digitsStart ? std::stoi(text.substr(digitsStart, p - digitsStart)) : 0;
            if (column > kColumns || row < 1 || row > kRows) {
                token.kind = Bad;
                return;
            }
            pos = p;
            hasRef = true;
            token.kind = Ref;
            token.column = column;
            token.row = row;
            return;
        }
        ++pos;
        const char* kinds = "+-*/^:()";
        const char* at = std::strchr(kinds, c);
        // strchr also finds the terminating zero of kinds, at index 8, which would turn a zero
        // byte in the text into Number. The test for '\0' prevents that.
        token.kind = c != '\0' && at != nullptr ? static_cast<Kind>(at - kinds) : Bad;
    }

    // Shifting a token: the LR stack holds the start entry and at most 19 symbols.
    bool Shift() {
        // The start entry and 19 symbols fill the 20 entries. Overflow counts as a syntax error as
        // well, so the formula gets code 0.
        if (depth == 19) {
            overflow = syntax = true;
            return false;
        }
        ++depth;
        Scan();
        return true;
    }
    Real80 Fail() {
        syntax = true;
        return 0;
    }

    // An empty cell counts as 0, but a text cell or one whose status is 1 is a numeric error. The
    // stored value passes through Finite because the fuzzer may have built it from arbitrary
    // bytes.
    Real80 Cell(int column, int row) {
        const CellRecord* r = sheet.cells[column][row];
        if (r == nullptr) return 0;
        if (core::RecordStatus(r) == 1 ||
            (RecordKind(r) != core::NumberCell && RecordKind(r) != core::FormulaCell))
            return Error();
        return Finite(core::RecordValue(r));
    }

    // Squares and multiplies, for a whole n that is not negative. For 2^5 the result goes 1, 2, 2,
    // 32 while x goes 2, 4, 16, 256. With n = 0 the loop is skipped and the result is 1, also for
    // 0^0.
    Real80 IntegerPower(Real80 x, Real80 n) {
        Real80 result = 1;
        while (n > 0) {
            // From 2^64 on, an 80-bit number with its 64-bit mantissa can only hold even whole
            // numbers, so the remainder need not be taken.
            bool odd = n < 18446744073709551616.0_r80 && n - 2 * core::Trunc(n / 2) == 1;
            if (odd) result = Finite(result * x);
            n = core::Trunc(n / 2);
            // x is squared once more after the last bit of n has been used. 1E3000^1 is therefore
            // a numeric error although the result itself is finite, and the expected code depends
            // on this.
            x = Finite(x * x);
            if (numeric) return 0;
        }
        return result;
    }

    // Whole exponents go through multiplication, which allows a negative base: (-2)^3 is -8. Other
    // exponents need a > 0 for the logarithm.
    Real80 Raise(Real80 a, Real80 b) {
        if (a != 0) {
            Real80 t = b * core::Ln(core::Abs(a));
            // Written as a negation so that a NaN, for which both comparisons are false, is
            // refused too.
            if (!(t >= -11356 && t <= 11356)) return Error();
        }
        if (core::Trunc(b) == b) {
            if (b >= 0) return IntegerPower(a, b);
            if (a == 0) return Error();
            Real80 p = IntegerPower(a, -b);
            return numeric ? 0 : Finite(1 / p);
        }
        return a > 0 ? Finite(core::Exp(b * core::Ln(a))) : Error();
    }

    // The whole number nearest to x, ties to even; a zero is +0.
    static Real80 Nearest(Real80 x) {
        Real80 whole = core::Trunc(x);
        const Real80 rest = core::Abs(x - whole);
        // Compared with 0 and not with 1, because the remainder of a negative odd number is -1.
        const bool odd = whole - 2 * core::Trunc(whole / 2) != 0;
        // The direction comes from x, since whole has lost the sign for small values: -0.7 has
        // whole 0 and must become -1. Ties: 2.5 stays 2, 3.5 becomes 4, -1.5 becomes -2.
        if (rest > 0.5_r80 || (rest == 0.5_r80 && odd)) whole = x < 0 ? whole - 1 : whole + 1;
        return whole + 0;
    }

    Real80 Apply(const std::string& f, Real80 x) {
        bool big = x < -1000000000 || x > 1000000000;
        if (f == "ABS") return core::Abs(x);
        if (f == "ATAN") return core::Atan(x);
        if (f == "COS") return Finite(core::Cos(x));
        if (f == "SIN") return Finite(core::Sin(x));
        if (f == "EXP") return x < -11356 || x > 11356 ? Error() : Finite(core::Exp(x));
        if (f == "LN") return x <= 0 ? Error() : core::Ln(x);
        if (f == "ROUND") return big ? Error() : Nearest(x);
        if (f == "TRUNC") return big ? Error() : core::Trunc(x) + 0;
        if (f == "SQRT") return x < 0 ? Error() : core::Sqrt(x);
        return x < -1E2466_r80 || x > 1E2466_r80 ? Error() : Finite(x * x);  // SQR
    }

    // The loop makes + and - group from the left. A reduction turns value, operator and value into
    // one symbol, hence depth -= 2: in "1+2" depth goes 1, 2, 3 and back to 1.
    Real80 Expression() {
        Real80 v = TermValue();
        while (!syntax && (token.kind == Plus || token.kind == Minus)) {
            bool plus = token.kind == Plus;
            if (!Shift()) return 0;
            Real80 t = TermValue();
            if (syntax) return 0;
            v = Finite(plus ? v + t : v - t);
            depth -= 2;
        }
        return v;
    }
    Real80 TermValue() {
        Real80 v = FactorValue();
        while (!syntax && (token.kind == Times || token.kind == Divide)) {
            bool times = token.kind == Times;
            if (!Shift()) return 0;
            Real80 f = FactorValue();
            if (syntax) return 0;
            // Division by zero is a numeric error, so parsing goes on: "1/0" gives code 5, but
            // "1/0)" gives code 0.
            v = times ? Finite(v * f) : f == 0 ? Error() : Finite(v / f);
            depth -= 2;
        }
        return v;
    }
    Real80 FactorValue() {
        Real80 s = SignedValue();
        if (syntax || token.kind != Power) return s;
        if (!Shift()) return 0;
        // The recursion makes powers group from the right: 2^3^2 is 2^9 = 512. Nothing is reduced
        // until the chain ends, so ten operands with nine operators just fill the 19 symbols, and
        // one more ^ overflows.
        Real80 f = FactorValue();
        if (syntax) return 0;
        depth -= 2;
        return Raise(s, f);
    }
    // The minus binds tighter than ^, so -2^2 is 4. Only one sign is accepted: after it comes an
    // operand, and "--1" is a syntax error.
    Real80 SignedValue() {
        if (token.kind != Minus) return OperandValue();
        if (!Shift()) return 0;
        Real80 v = OperandValue();
        depth -= 1;
        return -v;
    }
    Real80 OperandValue() {
        if (token.kind != Ref) return PrimaryValue();
        // A copy, because Shift overwrites token.
        Token first = token;
        if (!Shift()) return 0;
        if (token.kind != Colon) return Cell(first.column, first.row);
        if (!Shift()) return 0;
        if (token.kind != Ref) return Fail();
        Token last = token;
        if (!Shift()) return 0;
        depth -= 2;
        Real80 sum = 0;
        // A range must run forward along one row or down one column. A1:A1 passes here as a single
        // cell, while B1:A1 and A1:B2 are syntax errors. Cells are added in order from the first,
        // since rounding depends on the order.
        if (first.row == last.row && last.column >= first.column) {
            for (int c = first.column; c <= last.column; ++c)
                sum = Finite(sum + Cell(c, first.row));
        } else if (first.row != last.row && first.column == last.column && last.row >= first.row) {
            for (int r = first.row; r <= last.row; ++r) sum = Finite(sum + Cell(first.column, r));
        } else {
            return Fail();
        }
        return sum;
    }
    Real80 PrimaryValue() {
        if (token.kind == Number) {
            Real80 v = token.number;
            // The result can be ignored: on overflow Shift has set syntax, and the callers test
            // that before they use the value.
            Shift();
            return v;
        }
        std::string function;
        if (token.kind == Function) {
            function = token.name;
            if (!Shift()) return 0;
            if (token.kind != Open) return Fail();
        }
        if (token.kind != Open) return Fail();
        if (!Shift()) return 0;
        Real80 v = Expression();
        if (syntax) return 0;
        if (token.kind != Close) return Fail();
        if (!Shift()) return 0;
        if (function.empty()) {
            depth -= 2;
            return v;
        }
        // Function, parenthesis, value and parenthesis are four symbols that become one; without a
        // function there are three, hence the 2 above.
        depth -= 3;
        return Apply(function, v);
    }
};

// The value and code the engine should give, and whether the stack overflowed.
Evaluation Evaluate(const std::string& formula, bool& overflow) {
    Parser p;
    p.text = UpperCaseText(formula.substr(0, kMaxTextLength));
    p.Scan();
    Real80 v = p.Expression();
    // Anything left after a complete expression is an error, as the 2 in "1 2".
    if (!p.syntax && p.token.kind != End) p.syntax = true;
    overflow = p.overflow;
    // A syntax error outranks a numeric one. Otherwise the code is 1 without and 2 with a
    // reference, plus 4 for a numeric error, which gives 5 or 6.
    if (p.syntax) return {0, 0};
    formula::EvalCode code = p.hasRef ? 2 : 1;
    if (p.numeric) return {0, code + 4};
    return {v, code};
}

}  // namespace reference

void CheckResult(const Evaluation& e) {
    Check(e.code == 0 || e.code == 1 || e.code == 2 || e.code == 5 || e.code == 6);
    Check(core::IsFinite(e.value));
    if (e.code == 0 || e.code >= 4) Check(e.value == 0);
}

// A found reference must read back as its column name and row digits.
void CheckReferences(const std::string& text) {
    // Positions count from 1. The loop also tries one position before the text and one behind it,
    // where no reference may be found.
    for (int p = 0; p <= static_cast<int>(text.size()) + 1; ++p) {
        formula::CellRefMatch m = formula::ParseCellRef(text, p);
        if (!m.found) continue;
        Check(p >= 1 && m.column >= 1 && m.column <= kColumns && m.row >= 1 && m.row <= kRows);
        Check(m.length >= 2 && m.length <= 5 && p - 1 + m.length <= static_cast<int>(text.size()));
        std::string name = core::ColumnName(m.column);
        std::string found =
            UpperCaseText(text.substr(static_cast<std::size_t>(p - 1), name.size()));
        Check(found == name);
        Check(std::stoi(text.substr(static_cast<std::size_t>(p - 1) + name.size(),
                                    static_cast<std::size_t>(m.length) - name.size())) == m.row);
    }
}

}  // namespace

// Builds a random sheet, then compares the engine's result for one formula with the reference
// evaluator, the compiled form and the parser's own compilation, and at last compares two ways of
// recalculating the sheet. The order of the Consume calls gives the input bytes their meaning, so
// changing it makes saved inputs test something else.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup();
    FuzzedDataProvider input(data, size);
    std::vector<std::pair<int, int>> placed;
    int cells = input.ConsumeIntegralInRange(0, 24);
    for (int i = 0; i < cells; ++i) {
        int column = input.ConsumeIntegralInRange(1, 4);  // mostly near A1 where formulas look
        if (input.ConsumeBool()) column = input.ConsumeIntegralInRange(1, kColumns);
        int row = input.ConsumeIntegralInRange(1, 5);
        if (input.ConsumeBool()) row = input.ConsumeIntegralInRange(1, kRows);
        // The first record placed in a cell stays; a second draw for the same cell is dropped.
        if (sheet.cells[column][row] != nullptr) continue;
        int kind = input.ConsumeIntegralInRange(0, 3);
        Real80 value =
            kValues[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kValues) - 1)];
        if (input.ConsumeBool()) {  // any ten bytes, as a damaged sheet file may hold
            std::uint8_t raw[10]{};
            std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(10);
            if (!bytes.empty()) std::memcpy(raw, bytes.data(), bytes.size());
            // May well be an infinity or a NaN. Fewer than ten bytes leave the rest of raw zero.
            value = core::Real80FromBytes(raw);
        }
        bool created = false;
        if (kind == 0)
            created = core::NewTextCell(column, row, input.ConsumeRandomLengthString(20));
        if (kind == 1) created = core::NewNumberCell(column, row, value);
        if (kind >= 2) {
            std::string text = UpperCaseText(input.ConsumeRandomLengthString(kMaxTextLength));
            if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
            created = core::NewFormulaCell(column, row, text, value);
        }
        if (!created) continue;
        core::SetRecordStatus(sheet.cells[column][row], input.ConsumeBool() ? 1 : 0);
        placed.emplace_back(column, row);
        if (column > sheet.lastColumn) sheet.lastColumn = static_cast<std::uint16_t>(column);
        if (row > sheet.lastRow) sheet.lastRow = static_cast<std::uint16_t>(row);
    }

    // Sometimes the cells move after a first pass has compiled their formulas: an insert or a
    // delete rewrites texts and moves cells, and the compiled forms must follow.
    const int move = input.ConsumeIntegralInRange(0, 8);
    const int at = input.ConsumeIntegralInRange(1, 6);

    // Takes all that is left, so every other draw has to come before it.
    std::string formula = input.ConsumeRemainingBytesAsString();
    Evaluation first = formula::EvaluateFormula(formula);
    CheckResult(first);
    // Only the first 79 characters count, and the letter case does not.
    Evaluation again = formula::EvaluateFormula(UpperCaseText(formula.substr(0, kMaxTextLength)));
    Check(again.code == first.code);
    Check(core::Identical(again.value, first.value));
    CheckReferences(formula);
    bool overflow = false;
    Evaluation expected = reference::Evaluate(formula, overflow);
    Check(expected.code == first.code);
    // Plain == lets +0 and -0 pass as equal here; the compiled form below is held to the stricter
    // SameResult.
    Check(expected.value == first.value);

    // The compiled form gives the same bytes and code.
    static formula::CellValues values;
    static formula::FormulaStore store;
    static formula::CompiledFormula program;
    // values, store and program are static and outlive an input, so the values are loaded for this
    // sheet and the store is emptied before compiling.
    formula::LoadCellValues(values);
    store.Clear();
    // Compiling has to succeed for every text, even one with a syntax error, which shows only as
    // code 0 in the program.
    Check(formula::CompileFormula(formula, program, store));
    SameResult(formula::EvaluateCompiled(program, values), first);
    // Its steps, constants and marks are the ones the parser's rules give.
    static formula::engine::FormulaBuilder parsed;
    formula::engine::CompileWithParser(formula, parsed);
    const formula::engine::EvaluatorState& marks = formula::engine::evaluator;
    // The program's code is only 0, 1 or 2. A bad literal is kept apart in literalError, and a
    // syntax error hides it.
    Check(program.code == (marks.syntaxError ? 0 : marks.hasReference ? 2 : 1));
    Check(program.stackOverflow == marks.stackOverflow);
    Check(program.literalError == (!marks.syntaxError && marks.numericError));
    Check(program.ops.size() == static_cast<std::size_t>(parsed.opCount));
    for (int i = 0; i < parsed.opCount; ++i)
        Check(std::memcmp(&program.ops[i], &parsed.ops[i], sizeof(parsed.ops[i])) == 0);
    Check(program.constants.size() == static_cast<std::size_t>(parsed.constantCount));
    for (int i = 0; i < parsed.constantCount; ++i)
        Check(core::Identical(program.constants[i], parsed.constants[i]));

    // move is drawn from 0 to 8, so only four of its nine values move cells. The recalculation
    // comes first so that compiled formulas exist when the cells move.
    if (!placed.empty() && move >= 1 && move <= 4) {
        formula::RecalculateSheet();
        using Move = void (*)(int);
        constexpr Move kMoves[] = {commands::InsertColumn, commands::DeleteColumn,
                                   commands::InsertRow, commands::DeleteRow};
        kMoves[move - 1](at);
        // The old positions no longer hold after the move and some cells may be gone, so the list
        // is rebuilt from the sheet.
        placed.clear();
        for (int column = 1; column <= kColumns; ++column)
            for (int row = 1; row <= kRows; ++row)
                if (sheet.cells[column][row] != nullptr) placed.emplace_back(column, row);
    }

    if (!placed.empty()) {
        // A pass through the compiled forms writes what a pass over the texts writes.
        // The first 12 bytes of a number or formula record hold its status and value.
        auto valueBytes = [](int column, int row) {
            const CellRecord* record = sheet.cells[column][row];
            std::array<std::uint8_t, 12> bytes{};
            if (RecordKind(record) != core::TextCell)
                std::memcpy(bytes.data(), core::RecordBytes(record), 12);
            return bytes;
        };
        // Formulas can read the stored values of other formulas, so both passes must start from
        // the same bytes. These are saved here and put back after the first pass.
        std::vector<std::array<std::uint8_t, 12>> before;
        for (auto [column, row] : placed) before.push_back(valueBytes(column, row));
        formula::RecalculateSheet();
        std::vector<std::array<std::uint8_t, 12>> compiledPass;
        for (std::size_t i = 0; i < placed.size(); ++i) {
            auto [column, row] = placed[i];
            compiledPass.push_back(valueBytes(column, row));
            if (RecordKind(sheet.cells[column][row]) != core::TextCell)
                std::memcpy(core::RecordBytes(sheet.cells[column][row]), before[i].data(), 12);
        }
        formula::RecalculateSheetFromTexts();
        for (std::size_t i = 0; i < placed.size(); ++i) {
            auto [column, row] = placed[i];
            const CellRecord* record = sheet.cells[column][row];
            // Number cells are left out: they may rightly hold a NaN or an infinity from the
            // input, while a recalculated formula must be finite.
            if (RecordKind(record) != core::FormulaCell) continue;
            Check(core::IsFinite(core::RecordValue(record)));
            Check(valueBytes(column, row) == compiledPass[i]);
        }
    }

    // Setup does not run again, so cells left here would change the results of the next input, and
    // a saved input would no longer fail by itself.
    core::ReleaseAllCells();
    core::ResetSheet();
    screen::LayoutColumnsFromFirst();
    return 0;
}
