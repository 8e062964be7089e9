// The translation walks the compiled steps with a stack of texts, as the machine walks them
// with a stack of values; every value a step produces is computed by the machine itself (the
// steps up to it, run alone) to find those a double cannot hold.
#include "convert/formula_translation.h"

#include <cstdint>
#include <vector>

#include "convert/number_text.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "formula/evaluator_internals.h"

namespace convert {

using core::Real80;
using namespace formula::engine;

namespace {

// The longest formula spreadsheet programs take.
constexpr std::size_t kMaxFormulaLength = 8192;

constexpr std::string_view kError = "#NUM!";

std::string Reference(int column, int row) {
    return core::ColumnName(column) + std::to_string(row);
}

bool IsText(int column, int row) {
    const core::CellRecord* record = core::CellAt(column, row);
    return record != nullptr && core::RecordKind(record) == core::TextCell;
}

// A cell as an operand: a text there is a numeric error, where a spreadsheet would read a
// text that looks like a number as that number.
std::string CellOperand(int column, int row) {
    const std::string ref = Reference(column, row);
    if (!IsText(column, row)) return ref;
    return "IF(ISTEXT(" + ref + ")," + std::string(kError) + "," + ref + ")";
}

// A row or column stretch: its sum, and an error when it holds a text (which SUM would skip).
std::string RangeOperand(int c1, int r1, int c2, int r2) {
    const std::string range = Reference(c1, r1) + ":" + Reference(c2, r2);
    bool text = false;
    for (int c = c1; c <= c2; ++c)
        for (int r = r1; r <= r2; ++r) text = text || IsText(c, r);
    if (!text) return "SUM(" + range + ")";
    return "IF(COUNTA(" + range + ")>COUNT(" + range + ")," + std::string(kError) + ",SUM(" +
           range + "))";
}

// x is an operand: a reference, a number, a function's call or a parenthesised expression.
std::string FunctionOf(int function, const std::string& x) {
    const std::string error(kError);
    switch (function) {
        case Exp:  // a spreadsheet gives 0 where the evaluator's limit is an error
            return "IF(" + x + "<-11356," + error + ",EXP(" + x + "))";
        case Round:  // ties to the even neighbour, and the evaluator's limits
            return "IF(ABS(" + x + ")>1000000000," + error + ",IF(ABS(" + x + "-TRUNC(" + x +
                   "))=0.5,2*ROUND(" + x + "/2,0),ROUND(" + x + ",0)))";
        case Trunc:
            return "IF(ABS(" + x + ")>1000000000," + error + ",TRUNC(" + x + "))";
        case Sqr:
            return "(" + x + "^2)";
        default:
            return std::string(kFunctions[function].name) + "(" + x + ")";
    }
}

// The power's rules: 0^0 is 1, a whole exponent takes any base, a fraction only a positive one.
std::string PowerOf(const std::string& l, const std::string& r, const Real80* constant) {
    const std::string error(kError);
    if (constant != nullptr) {
        if (core::Trunc(*constant) == *constant) {
            if (*constant == 0) return "IF(" + l + "=0,1," + l + "^0)";
            return "(" + l + "^" + r + ")";
        }
        return "IF(" + l + ">0," + l + "^" + r + "," + error + ")";
    }
    return "IF(" + r + "=INT(" + r + "),IF(" + l + "=0,IF(" + r + "=0,1,IF(" + r + ">0,0," +
           error + "))," + l + "^" + r + "),IF(" + l + ">0," + l + "^" + r + "," + error + "))";
}

struct Node {
    std::string text;
    std::size_t start;  // the first step of the steps that compute it
    const Real80* constant = nullptr;  // a number written in the formula
};

}  // namespace

FormulaTranslator::FormulaTranslator() : values_(std::make_unique<formula::CellValues>()) {
    formula::LoadCellValues(*values_);
}

FormulaTranslator::~FormulaTranslator() = default;

bool FormulaTranslator::Translate(std::string_view text, std::string& translated) {
    formula::CompiledFormula program;
    if (!formula::CompileFormula(text, program) || program.code == 0 || program.literalError)
        return false;

    bool fits = true;  // every value on the way lies in the double range
    bool failed = false;  // a step has a numeric error: so has the whole formula
    // The value of the steps from..to run alone, or of a single step.
    formula::CompiledFormula part;
    part.code = program.code;
    part.constants = program.constants;
    const auto check = [&](std::vector<formula::CompiledStep> steps) {
        if (failed || !fits) return;
        part.ops = std::move(steps);
        const formula::Evaluation e = formula::EvaluateCompiled(part, *values_);
        if (e.code >= 4)
            failed = true;
        else
            fits = InDoubleRange(e.value);
    };
    const auto constantText = [&](int index) {
        const Real80 value = program.constants[static_cast<std::size_t>(index)];
        fits = fits && InDoubleRange(value);
        return ShortestDoubleText(NearestDouble(value));
    };
    // A step's operand other than the stack's top, with the values inside it checked.
    const auto leafText = [&](const formula::CompiledStep& step, Leaf leaf) -> std::string {
        const auto alone = [&](Leaf l) {
            formula::CompiledStep single = step;
            single.op = OpOf(Action::Push, l);
            check({single});
        };
        const auto cells = [&](int c1, int r1, int c2, int r2) {
            for (int c = c1; c <= c2; ++c)
                for (int r = r1; r <= r2; ++r) {
                    formula::CompiledStep single{OpOf(Action::Push, Leaf::Cell),
                                                 static_cast<std::uint8_t>(c),
                                                 static_cast<std::uint8_t>(r), 0, 0};
                    check({single});
                }
        };
        const auto over = [&](const std::string& x) {
            return "(" + x + "/" + constantText(step.d) + ")";
        };
        if (leaf != Leaf::Constant) alone(leaf);
        switch (leaf) {
            case Leaf::Constant:
                return constantText(step.a);
            case Leaf::Cell:
                return CellOperand(step.a, step.b);
            case Leaf::RowRange:
            case Leaf::RowRangeOverConstant:
                cells(step.a, step.b, step.c, step.b);
                if (leaf != Leaf::RowRange) alone(Leaf::RowRange);
                return leaf == Leaf::RowRange ? RangeOperand(step.a, step.b, step.c, step.b)
                                              : over(RangeOperand(step.a, step.b, step.c, step.b));
            case Leaf::ColumnRange:
            case Leaf::ColumnRangeOverConstant:
                cells(step.a, step.b, step.a, step.c);
                if (leaf != Leaf::ColumnRange) alone(Leaf::ColumnRange);
                return leaf == Leaf::ColumnRange ? RangeOperand(step.a, step.b, step.a, step.c)
                                                 : over(RangeOperand(step.a, step.b, step.a, step.c));
            case Leaf::FunctionOfCell:
                alone(Leaf::Cell);
                return FunctionOf(step.c, CellOperand(step.a, step.b));
            case Leaf::CellOverConstant:
                alone(Leaf::Cell);
                return over(CellOperand(step.a, step.b));
            case Leaf::FunctionOfCellOverConstant:
                alone(Leaf::Cell);
                alone(Leaf::FunctionOfCell);
                return over(FunctionOf(step.c, CellOperand(step.a, step.b)));
            case Leaf::FunctionOfFunctionOfCell:
                alone(Leaf::Cell);
                alone(Leaf::FunctionOfCell);
                return FunctionOf(step.d, FunctionOf(step.c, CellOperand(step.a, step.b)));
            case Leaf::Top:
                break;
        }
        return {};
    };
    static constexpr std::string_view kOperators[] = {"", "+", "-", "*", "/"};

    std::vector<Node> stack;
    for (std::size_t i = 0; i < program.ops.size() && fits; ++i) {
        const formula::CompiledStep& step = program.ops[i];
        const StepKind kind = KindOf(step.op);
        if (kind.action == Action::Push) {
            const Real80* constant =
                kind.leaf == Leaf::Constant ? &program.constants[step.a] : nullptr;
            stack.push_back({leafText(step, kind.leaf), i, constant});
        } else if (kind.action == Action::Negate) {
            stack.back() = {"(-" + stack.back().text + ")", stack.back().start};
        } else if (kind.action == Action::Function) {
            stack.back() = {FunctionOf(step.c, stack.back().text), stack.back().start};
        } else {
            Node right;
            if (kind.leaf == Leaf::Top) {
                right = std::move(stack.back());
                stack.pop_back();
            } else {
                right = {leafText(step, kind.leaf), i,
                         kind.leaf == Leaf::Constant ? &program.constants[step.a] : nullptr};
            }
            Node& left = stack.back();
            if (kind.action == Action::Power)
                left.text = PowerOf(left.text, right.text, right.constant);
            else
                left.text = "(" + left.text +
                            std::string(kOperators[static_cast<int>(kind.action)]) + right.text +
                            ")";
            left.constant = nullptr;
        }
        check({program.ops.begin() + static_cast<std::ptrdiff_t>(stack.back().start),
               program.ops.begin() + static_cast<std::ptrdiff_t>(i) + 1});
        if (stack.back().text.size() > kMaxFormulaLength) return false;
    }
    if (!fits || stack.size() != 1) return false;
    translated = std::move(stack.back().text);
    return true;
}

}  // namespace convert
