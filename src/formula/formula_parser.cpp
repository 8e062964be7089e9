// The parser: a table-driven shift-reduce parser over the scanner's tokens that computes each
// value as it reduces, or hands each rule to the compiler.
#include <array>
#include <cstdint>

#include "formula/evaluator_internals.h"

namespace formula::engine {

EvaluatorState evaluator;

namespace {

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

}  // namespace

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

template void RunParser<false>();
template void RunParser<true>();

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

}  // namespace formula::engine

using namespace formula::engine;

Evaluation EvaluateFormula(std::string_view text) {
    StartEvaluation(text);
    RunParser<false>();
    if (evaluator.syntaxError) return {0, 0, evaluator.stackOverflow};
    EvalCode code = evaluator.hasReference ? 2 : 1;
    if (evaluator.numericError) return {0, code + 4};
    return {evaluator.stack[evaluator.top].value, code};
}
