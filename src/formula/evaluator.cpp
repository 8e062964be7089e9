// Stand-in until the formula engine lands: every text is a text.
#include "formula/evaluator.h"

void InitFormulaEngine() {}
Evaluation EvaluateFormula(std::string_view) { return {0, 0}; }
CellRefMatch ParseCellRef(std::string_view, int) { return {false, 0, 0, 0}; }
int DigitCount(unsigned value) {
    int n = 1;
    while (value >= 10) { value /= 10; ++n; }
    return n;
}
std::string UpperCaseText(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}
