#pragma once
// The formula scanner and the table-driven shift-reduce parser that evaluates while it reduces.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_address.h"
#include "core/sheet.h"

namespace formula {

// EvalCode: 0 not an expression, 1 an expression without references, 2 with references,
// plus 4 when a numeric error occurred.
using EvalCode = int;

struct Evaluation {
    core::Real80 value;
    EvalCode code;
    // The text nests deeper than the parser's stack holds (code 0): the caller tells the user
    // "Parser stack overflow.".
    bool stackOverflow = false;
};

// The operation of a step (the list is the formula engine's own).
enum class CompiledOp : std::uint8_t;
// A step's operands: a constant's index (a); a cell (a column, b row); a range (a, b, and c
// its last column or row); a function (c); a folded divisor's constant or outer function (d).
struct CompiledStep {
    CompiledOp op;
    std::uint8_t a, b, c, d;
};
// A formula compiled once: its operations in the order the evaluator computes them, so that
// running it gives exactly what evaluating the text gives (the same value bit for bit and the
// same code) over the cells as they are when it runs.
struct CompiledFormula {
    std::vector<CompiledStep> ops;
    std::vector<core::Real80> constants;
    EvalCode code = 0;  // 0 when the text does not parse, else 1 or 2
    bool stackOverflow = false;
    bool literalError = false;  // a number in the text is out of range
    bool singleCell = false;    // the formula is one reference: ops holds its one step
};

void InitFormulaEngine();
// Reads cells of the sheet and changes nothing in it.
Evaluation EvaluateFormula(std::string_view text);

// Compiles the text into the program (which it replaces). False only when memory runs out.
bool CompileFormula(std::string_view text, CompiledFormula& program);
// The cells' values as references read them during a recalculation pass: a reference to an
// unusable cell (an error mark, a text, a stored infinity or NaN) is a numeric error, and such a
// position holds the default NaN, which a sum carries to its end; an empty position is 0.
// Range sums are remembered while no cell of their column (or row) changes.
struct RangeMemo {
    CompiledOp op;
    std::uint8_t a, b, c;
    bool valid;
    std::uint32_t stamp;  // the write count when the sum was made
    core::Real80 sum;
};
struct CellValues {
    core::Real80 value[core::kColumns + 1][core::kRows + 1];
    std::uint32_t writes;  // changed values stored so far
    std::uint32_t columnWritten[core::kColumns + 1], rowWritten[core::kRows + 1];  // at which write
    RangeMemo memo[256];
};
// The value of an unusable position: the default NaN, whose sign and exponent no finite value
// has, so that one comparison of those tells it.
inline constexpr std::uint16_t kUnusableSignExponent = 0xFFFF;
inline bool IsUnusableValue(const core::Real80& value) {
    return value.SignExponent() == kUnusableSignExponent;
}
// Starts a pass: every position's value is taken from the sheet, and every range sum is
// forgotten.
void LoadCellValues(CellValues& cells);
// Records a formula cell's new result (as its record now holds it).
void StoreCellValue(CellValues& cells, int column, int row, const Evaluation& result);
// Runs a compiled program over the given values; the same as evaluating its text over the
// sheet whose cells hold them.
Evaluation EvaluateCompiled(const CompiledFormula& program, CellValues& cells);
// The same for the formula cell at the position during a pass: its result is recorded in the
// values as StoreCellValue records it (the value then reads from value[column][row], where the
// code is below 4) and its code returned.
EvalCode RunCompiledCell(const CompiledFormula& program, CellValues& cells, int column, int row);

using CellRefMatch = core::CellAddress;

// Whether a reference begins exactly at the 1-based position of the text.
CellRefMatch ParseCellRef(std::string_view text, int position);
int DigitCount(unsigned value);
// a..z to A..Z; every other character unchanged.
std::string UpperCaseText(std::string_view text);

}  // namespace formula
