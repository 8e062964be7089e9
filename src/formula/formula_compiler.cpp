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

// The operations of the rules that append one.
void EmitNegate(CompiledFormula& program) {
    program.ops.push_back(Step(Action::Negate, Leaf::Top));
}
void EmitCell(CompiledFormula& program, int column, int row) {
    program.ops.push_back(Step(Action::Push, Leaf::Cell, column, row));
}
// False for the ranges RangeSum refuses: neither a stretch of a row nor of a column, or one
// written last cell first.
bool EmitRange(CompiledFormula& program, int column, int row, int lastColumn, int lastRow) {
    if (row == lastRow && lastColumn >= column) {
        program.ops.push_back(Step(Action::Push, Leaf::RowRange, column, row, lastColumn));
        return true;
    }
    if (row != lastRow && column == lastColumn && lastRow >= row) {
        program.ops.push_back(Step(Action::Push, Leaf::ColumnRange, column, row, lastRow));
        return true;
    }
    return false;
}
void EmitFunction(CompiledFormula& program, int function) {
    // A cell's function, and a function of that, are read as one step.
    CompiledStep& last = program.ops.back();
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
    program.ops.push_back(Step(Action::Function, Leaf::Top, 0, 0, function));
}
void EmitConstant(CompiledFormula& program, const core::Real80& number) {
    program.ops.push_back({CompiledOp::PushConstant,
                           static_cast<std::uint8_t>(program.constants.size()), 0, 0, 0});
    program.constants.push_back(number);
}

// In place of a rule's value, the compiler appends the operation that computes it; the
// operations come out in the order in which the parser computes the values.
void EmitRule(int rule, const StackEntry* s) {
    CompiledFormula& program = *compiling;
    if (OnBinaryRule(rule, [&](auto action) { Fold<decltype(action)::value>(program); })) return;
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

// A recursive descent over the same grammar that appends the same operations in the same
// order, without the parser's tables and stack, reading its tokens in one pass over the
// upper-cased text with the position in a register. It follows how many entries the parser's
// stack would hold and gives up, leaving the formula to the parser, at any syntax error or once
// that count comes near the stack's size, so that the parser alone decides every error and
// overflow.
class Descent {
public:
    explicit Descent(CompiledFormula& program)
        : program_(program), p_(evaluator.text), end_(evaluator.text + evaluator.length) {}

    // True when the whole text was compiled.
    bool Run() {
        Next();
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
    void Fail() { failed_ = true; }

    // The next token, as the scanner reads it; a text it would call bad ends the descent.
    void Next() {
        while (p_ < end_ && *p_ == ' ') ++p_;
        if (p_ == end_) {
            kind_ = EndToken;
            return;
        }
        const std::uint8_t charClass = CharClass(*p_);
        if (charClass < kTokenKinds) {
            kind_ = static_cast<TokenKind>(charClass);
            ++p_;
            return;
        }
        if (charClass != kLetterClass) {
            const char* const end = ReadNumber(p_, end_, number_);
            kind_ = end == nullptr ? BadToken : NumberToken;
            p_ = end;
            return;
        }
        const int remaining = static_cast<int>(end_ - p_);
        const int f = MatchFunction(p_, remaining);
        if (f >= 0) {
            function_ = f;
            p_ += kFunctions[f].length;
            kind_ = FunctionToken;
            return;
        }
        // A reference: one or two column letters (the text is upper-cased, and a Danish letter
        // gives a column far past the last) and up to three digits of the row.
        int column = static_cast<unsigned char>(p_[0]) - 64;
        const char* q = p_ + 1;
        if (q < end_ && CharClass(*q) == kLetterClass)
            column = column * 26 + static_cast<unsigned char>(*q++) - 64;
        const char* const digitsEnd = end_ - q < 3 ? end_ : q + 3;
        const char* const digits = q;
        int row = 0;
        for (unsigned digit; q < digitsEnd && (digit = static_cast<unsigned char>(*q) - '0') < 10;
             ++q)
            row = row * 10 + static_cast<int>(digit);
        if (column > core::kColumns || q == digits || row == 0 || row > core::kRows) {
            kind_ = BadToken;
            return;
        }
        evaluator.hasReference = true;
        column_ = column;
        row_ = row;
        p_ = q;
        kind_ = ReferenceToken;
    }

    // Each of these reads its symbol with `below` symbols on the stack under it.
    void Expression(int below) {
        Chain<&Descent::Term, PlusToken, Action::Add, MinusToken, Action::Subtract>(below);
    }
    void Term(int below) {
        Chain<&Descent::Factor, TimesToken, Action::Multiply, DivideToken, Action::Divide>(below);
    }
    // Operands joined by either of two operators, grouped from the left.
    template <void (Descent::*kOperand)(int), TokenKind kFirst, Action kFirstAction,
              TokenKind kSecond, Action kSecondAction>
    void Chain(int below) {
        (this->*kOperand)(below);
        while (!failed_ && (kind_ == kFirst || kind_ == kSecond)) {
            const bool first = kind_ == kFirst;
            if (!Shift(below + 2)) return;
            Next();
            (this->*kOperand)(below + 2);
            if (failed_) return;
            if (first)
                Fold<kFirstAction>(program_);
            else
                Fold<kSecondAction>(program_);
        }
    }
    void Factor(int below) {
        Signed(below);
        if (failed_ || kind_ != PowerToken || !Shift(below + 2)) return;
        Next();
        Factor(below + 2);
        if (!failed_) Fold<Action::Power>(program_);
    }
    void Signed(int below) {
        if (kind_ != MinusToken) return Operand(below);
        if (!Shift(below + 1)) return;
        Next();
        if (kind_ == MinusToken) return Fail();  // no doubled minus
        Operand(below + 1);
        if (!failed_) EmitNegate(program_);
    }
    void Operand(int below) {
        if (kind_ != ReferenceToken) return Primary(below);
        const int column = column_, row = row_;
        if (!Shift(below + 1)) return;
        Next();
        if (kind_ != ColonToken) return EmitCell(program_, column, row);
        if (!Shift(below + 2)) return;
        Next();
        if (kind_ != ReferenceToken || !Shift(below + 3)) return Fail();
        if (!EmitRange(program_, column, row, column_, row_)) return Fail();
        Next();
    }
    void Primary(int below) {
        if (kind_ == NumberToken) {
            if (!Shift(below + 1)) return;
            EmitConstant(program_, number_);
            return Next();
        }
        // "(" Expression ")" and function "(" Expression ")".
        int symbols = 1;
        const int function = function_;
        if (kind_ == FunctionToken) {
            if (!Shift(below + 1)) return;
            Next();
            symbols = 2;
        }
        if (kind_ != LeftParenToken || !Shift(below + symbols)) return Fail();
        Next();
        Expression(below + symbols);
        if (failed_ || kind_ != RightParenToken || !Shift(below + symbols + 2)) return Fail();
        Next();
        if (symbols == 2) EmitFunction(program_, function);
    }

    CompiledFormula& program_;
    const char* p_;          // the rest of the text is [p_, end_)
    const char* const end_;
    TokenKind kind_ = EndToken;
    int column_ = 0, row_ = 0;  // the last reference read
    int function_ = 0;          // the last function name read
    core::Real80 number_ = 0;   // the last number read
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
    PrepareEvaluation(text);
    if (!Descent(scratch).Run()) {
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
