#pragma once
// The formula scanner and the table-driven shift-reduce parser that evaluates while it reduces.

#include <string>
#include <string_view>

#include "core/sheet.h"

// EvalCode: 0 not an expression, 1 an expression without references, 2 with references,
// plus 4 when a numeric error occurred.
using EvalCode = int;

struct Evaluation {
    Real80 value;
    EvalCode code;
    // The text nests deeper than the parser's stack holds (code 0): the caller tells the user
    // "Parser stack overflow.".
    bool stackOverflow = false;
};

void InitFormulaEngine();
// Reads cells of the sheet and changes nothing in it.
Evaluation EvaluateFormula(std::string_view text);

struct CellRefMatch {
    bool found;
    int column;
    int row;
    int length;  // characters the reference occupies
};

// Whether a reference begins exactly at the 1-based position of the text.
CellRefMatch ParseCellRef(std::string_view text, int position);
int DigitCount(unsigned value);
// a..z to A..Z; every other character unchanged.
std::string UpperCaseText(std::string_view text);
constexpr unsigned char UpperCaseLetter(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}
// A column letter's value, its upper-cased code minus 64 (A = 1). Only a..z are upper-cased,
// so any other character gives a value far from 1..26.
constexpr int LetterValue(unsigned char c) {
    return UpperCaseLetter(c) - 64;
}
