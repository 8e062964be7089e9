// The compiler: the parser's rules turned into the steps of a compiled formula, with the
// commonest sequences folded into single steps.
#include <cstdint>
#include <new>

#include "formula/evaluator_internals.h"

namespace formula::engine {

CompiledFormula* compiling = nullptr;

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

}  // namespace formula::engine

using namespace formula::engine;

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
