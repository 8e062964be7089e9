#pragma once
// The parser: a table-driven shift-reduce parser over the scanner's tokens. Evaluating, it
// computes each rule's value as it reduces (formula_parser.cpp); compiling, it hands each rule
// to the compiler (formula_compiler.cpp). The loop is a template here so that each of them
// builds its own copy of it, with its step for a rule inline.

#include <array>
#include <cstdint>
#include <type_traits>

#include "formula/evaluator_internals.h"

namespace formula {

namespace engine {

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
inline constexpr std::int8_t kError = 0;
inline constexpr std::int8_t kAccept = 100;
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

inline constexpr std::array<ActionRow, 30> kAction = [] {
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
inline constexpr Nonterminal kLeftSide[17] = {
    Expression, Expression, Expression, Expression, Term,    Term,    Term,    Factor, Factor,
    Signed,     Signed,     Operand,    Operand,    Primary, Primary, Primary, Primary};
inline constexpr std::uint8_t kRightLength[17] = {0, 3, 3, 1, 3, 3, 1, 3, 1,
                                                  2, 1, 3, 1, 1, 3, 1, 4};

// Goto: the new state by left side and the state now on top; -1 where none exists.
inline constexpr std::array<std::array<std::int8_t, 30>, 6> kGoto = [] {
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

// Rules with one symbol on the right that hand its value on unchanged: reducing them only
// changes the state of the top entry.
inline constexpr bool kPassesValue[17] = {false, false, false, true,  false, false,
                                          true,  false, true,  false, true,  false,
                                          true,  false, false, true,  false};

// The state that a run of such reductions ends in, by the state below the top entry, the top
// state and the current token, worked out from the action and goto tables above: the entry
// below does not change during the run, so the whole run is one look-up. kNoState where a goto
// is missing (which the tables never lead to).
inline constexpr std::uint8_t kNoState = 0xFF;
using UnitRunTable = std::array<std::array<std::array<std::uint8_t, kTokenKinds>, 30>, 30>;
inline constexpr UnitRunTable kUnitRun = [] {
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

// The binary rules, 1, 2, 4, 5 and 7 ("+", "-", "*", "/" and "^"), hand their action to f as
// a constant; false for every other rule.
template <class F>
[[gnu::always_inline]] inline bool OnBinaryRule(int rule, F&& f) {
    switch (rule) {
        case 1:
            f(std::integral_constant<Action, Action::Add>{});
            return true;
        case 2:
            f(std::integral_constant<Action, Action::Subtract>{});
            return true;
        case 4:
            f(std::integral_constant<Action, Action::Multiply>{});
            return true;
        case 5:
            f(std::integral_constant<Action, Action::Divide>{});
            return true;
        case 7:
            f(std::integral_constant<Action, Action::Power>{});
            return true;
        default:
            return false;
    }
}

// Runs from the current token until accept or an error. The top state and the token kind
// are kept in locals beside their copies in the stack and the token. Compiling, the values
// are not computed: the operations that compute them are appended to the program.
// kReduce gives a reduced rule's value from the right side ending in the entry it is given
// (compiling, it appends the rule's operation and gives 0).
template <bool kCompile, core::Real80 (*kReduce)(int rule, const StackEntry* s)>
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
                if constexpr (kCompile) compiling->AppendConstant(token.number);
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
            const core::Real80 value = kReduce(rule, top);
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

}  // namespace engine

}  // namespace formula
