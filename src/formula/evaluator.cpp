// The evaluator's text helpers: a reference at a position, digit counts and upper case.
#include "formula/evaluator.h"

#include <cstddef>
#include <string>

namespace formula {

CellRefMatch ParseCellRef(std::string_view text, int position) {
    if (position < 1 || static_cast<std::size_t>(position) > text.size()) return {false, 0, 0, 0};
    std::size_t start = static_cast<std::size_t>(position) - 1;
    return core::ReadCellAddress(text.substr(start), core::kReferenceInFormula);
}

int DigitCount(unsigned value) {
    int n = 1;
    while (value >= 10) {
        value /= 10;
        ++n;
    }
    return n;
}

std::string UpperCaseText(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(core::UpperCaseLetter(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace formula
