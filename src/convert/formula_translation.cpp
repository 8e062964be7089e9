// The translation walks the compiled steps with a stack of texts, as the machine walks them
// with a stack of values; every value a step produces is computed by the machine itself, to
// find those a double cannot hold.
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
    Real80 value;
    const Real80* constant = nullptr;  // a number written in the formula
};

// The values on the way, each computed by the machine itself as one small program over the
// values before it, and whether all of them fit a double. After a numeric error (the whole
// formula's value is then an error) nothing more is computed.
class StepValues {
  public:
    StepValues(formula::CellValues& cells, formula::EvalCode code) : cells_(cells) {
        part_.code = code;
    }
    bool Fits() const { return fits_; }

    // A step's operand read alone: a constant, a cell, a range's sum, a function of a cell...
    Real80 Operand(formula::CompiledStep step, Leaf leaf, const Real80* constants,
                std::size_t count) {
        step.op = OpOf(Action::Push, leaf);
        steps_[0] = step;
        part_.constants.Set(constants, count);
        steps_[1] = formula::kEndStep;
        part_.ops.Set(steps_, 1);
        return Run();
    }
    Real80 Binary(Action action, Real80 left, Real80 right) {
        values_[0] = left;
        values_[1] = right;
        steps_[0] = Step(Action::Push, 0);
        steps_[1] = Step(action, 1);
        steps_[2] = formula::kEndStep;
        part_.constants.Set(values_, 2);
        part_.ops.Set(steps_, 2);
        return Run();
    }
    Real80 Unary(Action action, int function, Real80 x) {
        values_[0] = x;
        steps_[0] = Step(Action::Push, 0);
        steps_[1] = {OpOf(action, Leaf::Top), 0, 0, static_cast<std::uint8_t>(function), 0};
        steps_[2] = formula::kEndStep;
        part_.constants.Set(values_, 1);
        part_.ops.Set(steps_, 2);
        return Run();
    }
    void Note(Real80 value) { fits_ = fits_ && (failed_ || InDoubleRange(value)); }

  private:
    static formula::CompiledStep Step(Action action, int constant) {
        return {OpOf(action, Leaf::Constant), static_cast<std::uint8_t>(constant), 0, 0, 0};
    }
    Real80 Run() {
        if (failed_ || !fits_) return 0;
        const formula::Evaluation e = formula::EvaluateCompiled(part_, cells_);
        failed_ = e.code >= 4;
        Note(e.value);
        return e.value;
    }

    formula::CellValues& cells_;
    formula::CompiledFormula part_;  // one small program over the lists below
    formula::CompiledStep steps_[3];  // and the end step after the last
    Real80 values_[2];
    bool fits_ = true;
    bool failed_ = false;
};

}  // namespace

FormulaTranslator::FormulaTranslator() : values_(std::make_unique<formula::CellValues>()) {
    formula::LoadCellValues(*values_);
}

FormulaTranslator::~FormulaTranslator() = default;

bool FormulaTranslator::Translate(std::string_view text, std::string& translated) {
    formula::FormulaStore store;
    formula::CompiledFormula program;
    if (!formula::CompileFormula(text, program, store) || program.code == 0 ||
        program.literalError)
        return false;
    StepValues values(*values_, program.code);
    const Real80* constants = program.constants.data();
    const std::size_t constantCount = program.constants.size();

    const auto constantText = [&](int index) {
        values.Note(constants[index]);
        return ShortestDoubleText(NearestDouble(constants[index]));
    };
    // A step's operand other than the stack's top, its value, and the values inside it checked.
    const auto leafNode = [&](const formula::CompiledStep& step, Leaf leaf) -> Node {
        const auto alone = [&](Leaf part) {
            return values.Operand(step, part, constants, constantCount);
        };
        const auto cells = [&](int c1, int r1, int c2, int r2) {
            for (int c = c1; c <= c2; ++c)
                for (int r = r1; r <= r2; ++r)
                    values.Operand({OpOf(Action::Push, Leaf::Cell), static_cast<std::uint8_t>(c),
                                 static_cast<std::uint8_t>(r), 0, 0},
                                Leaf::Cell, constants, constantCount);
        };
        const auto over = [&](const std::string& x) {
            return "(" + x + "/" + constantText(step.d) + ")";
        };
        switch (leaf) {
            case Leaf::Constant:
                return {constantText(step.a), constants[step.a], &constants[step.a]};
            case Leaf::Cell:
                return {CellOperand(step.a, step.b), alone(leaf)};
            case Leaf::RowRange:
            case Leaf::RowRangeOverConstant: {
                cells(step.a, step.b, step.c, step.b);
                alone(Leaf::RowRange);
                const std::string sum = RangeOperand(step.a, step.b, step.c, step.b);
                return {leaf == Leaf::RowRange ? sum : over(sum), alone(leaf)};
            }
            case Leaf::ColumnRange:
            case Leaf::ColumnRangeOverConstant: {
                cells(step.a, step.b, step.a, step.c);
                alone(Leaf::ColumnRange);
                const std::string sum = RangeOperand(step.a, step.b, step.a, step.c);
                return {leaf == Leaf::ColumnRange ? sum : over(sum), alone(leaf)};
            }
            case Leaf::FunctionOfCell:
                alone(Leaf::Cell);
                return {FunctionOf(step.c, CellOperand(step.a, step.b)), alone(leaf)};
            case Leaf::CellOverConstant:
                alone(Leaf::Cell);
                return {over(CellOperand(step.a, step.b)), alone(leaf)};
            case Leaf::FunctionOfCellOverConstant:
                alone(Leaf::Cell);
                alone(Leaf::FunctionOfCell);
                return {over(FunctionOf(step.c, CellOperand(step.a, step.b))), alone(leaf)};
            case Leaf::FunctionOfFunctionOfCell:
                alone(Leaf::Cell);
                alone(Leaf::FunctionOfCell);
                return {FunctionOf(step.d, FunctionOf(step.c, CellOperand(step.a, step.b))),
                        alone(leaf)};
            case Leaf::Top:
                break;
        }
        return {};
    };
    static constexpr std::string_view kOperators[] = {"", "+", "-", "*", "/"};

    std::vector<Node> stack;
    // The top entry combined with its right side by a binary action.
    const auto combine = [&](Action action, Node right) {
        Node& left = stack.back();
        if (action == Action::Power)
            left.text = PowerOf(left.text, right.text, right.constant);
        else
            left.text = "(" + left.text + std::string(kOperators[static_cast<int>(action)]) +
                        right.text + ")";
        left.value = values.Binary(action, left.value, right.value);
        left.constant = nullptr;
    };
    const auto pop = [&] {
        Node top = std::move(stack.back());
        stack.pop_back();
        return top;
    };
    for (const formula::CompiledStep& step : program.ops) {
        const StepKind kind = KindOf(step.op);
        if (kind.action == Action::Push) {
            stack.push_back(leafNode(step, kind.leaf));
        } else if (kind.action == Action::Negate || kind.action == Action::Function) {
            Node& top = stack.back();
            top.text = kind.action == Action::Negate ? "(-" + top.text + ")"
                                                     : FunctionOf(step.c, top.text);
            top.value = values.Unary(kind.action, step.c, top.value);
            top.constant = nullptr;
        } else {
            combine(kind.action, kind.leaf == Leaf::Top ? pop() : leafNode(step, kind.leaf));
        }
        // The action after the step takes its result as the right side.
        if (kind.then != kNothingAfter) combine(kind.then, pop());
        if (!values.Fits() || stack.back().text.size() > kMaxFormulaLength) return false;
    }
    if (stack.size() != 1) return false;
    translated = std::move(stack.back().text);
    return true;
}

}  // namespace convert
