// The compiler: the parser's rules turned into the steps of a compiled formula, with the
// commonest sequences folded into single steps.
#include <cstdint>
#include <new>

#include "formula/formula_parser.h"

namespace formula {

namespace engine {

CompiledFormula* compiling = nullptr;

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

// A binary action. The operand pushed last is its right side: where the list has the pair of
// the action and that operand's leaf, the push becomes that step, which reads the operand
// itself, in the same order.
template <Action kAction>
void Fold(CompiledFormula& program) {
    CompiledStep& last = program.ops.back();
    const StepKind kind = KindOf(last.op);
    const CompiledOp folded =
        kind.action == Action::Push ? OpOf(kAction, kind.leaf) : CompiledOp::kCount;
    if (folded != CompiledOp::kCount)
        last.op = folded;
    else
        program.ops.push_back(Step(kAction, Leaf::Top));
    // A value read from the cells and then divided by a constant: one step.
    if (kAction != Action::Divide || program.ops.size() < 2) return;
    const CompiledStep& divide = program.ops.back();
    CompiledStep& value = program.ops[program.ops.size() - 2];
    if (divide.op != CompiledOp::DivideConstant || KindOf(value.op).action != Action::Push) return;
    const Leaf over = OverConstant(KindOf(value.op).leaf);
    if (over == Leaf::Top) return;
    value.op = OpOf(Action::Push, over);
    value.d = divide.a;
    program.ops.pop_back();
}

// In place of a rule's value, the compiler appends the operation that computes it; the
// operations come out in the order in which the parser computes the values.
void EmitRule(int rule, const StackEntry* s) {
    CompiledFormula& program = *compiling;
    if (OnBinaryRule(rule, [&](auto action) { Fold<decltype(action)::value>(program); })) return;
    switch (rule) {
        case 9:
            return program.ops.push_back(Step(Action::Negate, Leaf::Top));
        case 11: {
            const StackEntry& first = s[-2];
            const StackEntry& last = s[0];
            if (first.row == last.row && last.column >= first.column)
                return program.ops.push_back(
                    Step(Action::Push, Leaf::RowRange, first.column, first.row, last.column));
            if (first.row != last.row && first.column == last.column && last.row >= first.row)
                return program.ops.push_back(
                    Step(Action::Push, Leaf::ColumnRange, first.column, first.row, last.row));
            evaluator.syntaxError = true;  // the same ranges RangeSum refuses
            return;
        }
        case 13:
            return program.ops.push_back(Step(Action::Push, Leaf::Cell, s[0].column, s[0].row));
        case 16: {
            // A cell's function, and a function of that, are read as one step.
            CompiledStep& last = program.ops.back();
            if (last.op == CompiledOp::PushCell) {
                last.op = CompiledOp::PushFunctionOfCell;
                last.c = s[-3].function;
                return;
            }
            if (last.op == CompiledOp::PushFunctionOfCell) {
                last.op = CompiledOp::PushFunctionOfFunctionOfCell;
                last.d = s[-3].function;
                return;
            }
            return program.ops.push_back(Step(Action::Function, Leaf::Top, 0, 0, s[-3].function));
        }
        default:
            return;  // the value is handed on
    }
}

core::Real80 CompileRule(int rule, const StackEntry* s) {
    EmitRule(rule, s);
    return 0;
}

// A recursive descent over the same grammar that hands the compiler the same rules in the same
// order, without the parser's tables and stack. It follows how many entries the parser's stack
// would hold and gives up, leaving the formula to the parser, at any syntax error or once that
// count comes near the stack's size, so that the parser alone decides every error and overflow.
class Descent {
public:
    // True when the whole text was compiled.
    bool Run() {
        kind_ = evaluator.token.kind;
        Expression(0);
        return !failed_ && kind_ == EndToken;
    }

private:
    // The deepest stack the descent takes on; the parser's holds kStackSize - 1 symbols.
    static constexpr int kMostSymbols = kStackSize - 5;

    // A token shifted, with `symbols` on the parser's stack afterwards.
    bool Shift(int symbols) {
        if (symbols > kMostSymbols) failed_ = true;
        return !failed_;
    }
    void Next() { kind_ = ScanToken(); }
    void Emit(int rule, const StackEntry* s) {
        EmitRule(rule, s);
        if (evaluator.syntaxError) failed_ = true;
    }
    // A rule whose operands the compiler does not read.
    void Emit(int rule) { Emit(rule, nullptr); }

    // Each of these reads its symbol with `below` symbols on the stack under it.
    void Expression(int below) {
        Term(below);
        while (!failed_ && (kind_ == PlusToken || kind_ == MinusToken)) {
            const int rule = kind_ == PlusToken ? 1 : 2;
            if (!Shift(below + 2)) return;
            Next();
            Term(below + 2);
            if (!failed_) Emit(rule);
        }
    }
    void Term(int below) {
        Factor(below);
        while (!failed_ && (kind_ == TimesToken || kind_ == DivideToken)) {
            const int rule = kind_ == TimesToken ? 4 : 5;
            if (!Shift(below + 2)) return;
            Next();
            Factor(below + 2);
            if (!failed_) Emit(rule);
        }
    }
    void Factor(int below) {
        Signed(below);
        if (failed_ || kind_ != PowerToken || !Shift(below + 2)) return;
        Next();
        Factor(below + 2);
        if (!failed_) Emit(7);
    }
    void Signed(int below) {
        if (kind_ != MinusToken) return Operand(below);
        if (!Shift(below + 1)) return;
        Next();
        if (kind_ == MinusToken) {  // no doubled minus
            failed_ = true;
            return;
        }
        Operand(below + 1);
        if (!failed_) Emit(9);
    }
    void Operand(int below) {
        if (kind_ != ReferenceToken) return Primary(below);
        StackEntry s[3]{};
        s[0].column = evaluator.token.column;
        s[0].row = evaluator.token.row;
        if (!Shift(below + 1)) return;
        Next();
        if (kind_ != ColonToken) return Emit(13, &s[0]);
        if (!Shift(below + 2)) return;
        Next();
        if (kind_ != ReferenceToken) {
            failed_ = true;
            return;
        }
        s[2].column = evaluator.token.column;
        s[2].row = evaluator.token.row;
        if (!Shift(below + 3)) return;
        Next();
        Emit(11, &s[2]);
    }
    void Primary(int below) {
        if (kind_ == NumberToken) {
            if (!Shift(below + 1)) return;
            CompiledFormula& program = *compiling;
            program.ops.push_back({CompiledOp::PushConstant,
                                   static_cast<std::uint8_t>(program.constants.size()), 0, 0, 0});
            program.constants.push_back(evaluator.token.number);
            return Next();
        }
        // "(" Expression ")" and function "(" Expression ")".
        StackEntry s[4]{};
        int symbols = 1;
        if (kind_ == FunctionToken) {
            s[0].function = evaluator.token.function;
            if (!Shift(below + 1)) return;
            Next();
            symbols = 2;
        }
        if (kind_ != LeftParenToken || !Shift(below + symbols)) {
            failed_ = true;
            return;
        }
        Next();
        Expression(below + symbols);
        if (failed_ || kind_ != RightParenToken) {
            failed_ = true;
            return;
        }
        if (!Shift(below + symbols + 2)) return;
        Next();
        if (symbols == 2) Emit(16, &s[3]);
    }

    TokenKind kind_ = EndToken;
    bool failed_ = false;
};

}  // namespace

}  // namespace engine

using namespace engine;

bool CompileFormula(std::string_view text, CompiledFormula& program) try {
    // The steps are gathered in lists kept from one formula to the next and then copied at
    // their size: one allocation a list instead of one for each time a list grows.
    static CompiledFormula scratch;
    scratch.ops.clear();
    scratch.constants.clear();
    compiling = &scratch;
    StartEvaluation(text);
    if (!Descent().Run()) {
        scratch.ops.clear();
        scratch.constants.clear();
        StartEvaluation(text);
        RunParser<true, CompileRule>();
    }
    compiling = nullptr;
    program.ops.assign(scratch.ops.begin(), scratch.ops.end());
    program.constants.assign(scratch.constants.begin(), scratch.constants.end());
    program.code = evaluator.syntaxError ? 0 : evaluator.hasReference ? 2 : 1;
    program.stackOverflow = evaluator.stackOverflow;
    // A literal out of range is an error whatever the cells hold.
    program.literalError = !evaluator.syntaxError && evaluator.numericError;
    program.singleCell =
        program.code == 2 && program.ops.size() == 1 && program.ops[0].op == CompiledOp::PushCell;
    return true;
} catch (const std::bad_alloc&) {
    compiling = nullptr;
    program.code = 0;
    return false;
}

}  // namespace formula
