// The evaluation of a formula's text: each rule's value computed as the parser reduces it.
#include "formula/formula_parser.h"

#include <cstring>

namespace formula {

using core::Real80;

namespace engine {

EvaluatorState evaluator;

namespace {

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

// The value of a binary rule whose right side ends in the entry s[0].
template <Action kOp>
Real80 Binary(const StackEntry* s) {
    Real80 result = 0;
    return Arithmetic<kOp>(s[-2].value, s[0].value, result) ? result : NumericError();
}

// The value of the rule whose right side ends in the entry s[0] (its left side's value).
Real80 RuleValue(int rule, const StackEntry* s) {
    Real80 value = 0;
    if (OnBinaryRule(rule, [&](auto action) { value = Binary<decltype(action)::value>(s); }))
        return value;
    switch (rule) {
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

}  // namespace

void PrepareEvaluation(std::string_view text) {
    evaluator.syntaxError = false;
    evaluator.stackOverflow = false;
    evaluator.numericError = false;
    evaluator.hasReference = false;
    const std::size_t length = text.size() < kMaxFormulaLength ? text.size() : kMaxFormulaLength;
    if (length != 0) std::memcpy(evaluator.text, text.data(), length);
    // The whole room, past the text too: a loop of a fixed count the compiler runs in blocks.
    for (char& c : evaluator.text)
        c = static_cast<char>(core::UpperCaseLetter(static_cast<unsigned char>(c)));
    evaluator.length = static_cast<int>(length);
    evaluator.position = 0;
    evaluator.top = 0;
    evaluator.stack[0] = StackEntry{0, 0, 0, 0, 0};
    evaluator.token = Token{EndToken, 0, 0, 0, 0};
}

void StartEvaluation(std::string_view text) {
    PrepareEvaluation(text);
    ScanToken();
}

}  // namespace engine

using namespace engine;

Evaluation EvaluateFormula(std::string_view text) {
    StartEvaluation(text);
    RunParser<false, RuleValue>();
    if (evaluator.syntaxError) return {0, 0, evaluator.stackOverflow};
    EvalCode code = evaluator.hasReference ? 2 : 1;
    if (evaluator.numericError) return {0, code + 4};
    return {evaluator.stack[evaluator.top].value, code};
}

}  // namespace formula
