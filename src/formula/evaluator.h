#pragma once
// The formula scanner and the table-driven shift-reduce parser that evaluates while it reduces.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_address.h"
#include "core/kept_list.h"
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
// Memory for compiled formulas' steps and constants: handed out in order from blocks and given
// back all at once, so that a formula's compiling allocates nothing of its own.
class FormulaStore {
  public:
    constexpr explicit FormulaStore(std::size_t blockSize = 2048) : blockSize_(blockSize) {}
    ~FormulaStore();
    FormulaStore(const FormulaStore&) = delete;
    FormulaStore& operator=(const FormulaStore&) = delete;

    // Room for the bytes, aligned for a Real80; null when memory runs out.
    void* Allocate(std::size_t bytes) {
        bytes = Footprint(bytes);
        if (bytes > left_ || room_ == nullptr) [[unlikely]]
            return AllocateInNextBlock(bytes);
        void* const room = room_;
        room_ += bytes;
        left_ -= bytes;
        used_ += bytes;
        return room;
    }
    // Everything handed out is given back; the blocks stay for what comes next.
    void Clear();
    // The bytes handed out since the last Clear, and what Allocate hands out for a request.
    std::size_t Used() const { return used_; }
    static constexpr std::size_t Footprint(std::size_t bytes) {
        return (bytes + kAlignment - 1) / kAlignment * kAlignment;
    }
    // The two stores change places, blocks and all.
    void Swap(FormulaStore& other);

  private:
    static constexpr std::size_t kAlignment = alignof(core::Real80) > alignof(std::max_align_t)
                                                  ? alignof(core::Real80)
                                                  : alignof(std::max_align_t);
    struct Block;
    void* AllocateInNextBlock(std::size_t bytes);

    Block* first_ = nullptr;    // the blocks, in the order they are used
    Block* current_ = nullptr;  // the block being handed out from
    unsigned char* room_ = nullptr;  // its room not yet handed out
    std::size_t left_ = 0;
    std::size_t used_ = 0;
    std::size_t blockSize_;
};

// A formula compiled once: its operations in the order the evaluator computes them, so that
// running it gives exactly what evaluating the text gives (the same value bit for bit and the
// same code) over the cells as they are when it runs. Its lists live in the store it was
// compiled into; the steps are followed there by an end step.
struct CompiledFormula {
    core::KeptList<CompiledStep> ops;
    core::KeptList<core::Real80> constants;
    EvalCode code = 0;  // 0 when the text does not parse, else 1 or 2
    bool stackOverflow = false;
    bool literalError = false;  // a number in the text is out of range
    bool singleCell = false;    // the formula is one reference: ops holds its one step
};

// Copies a form's lists into room of the store, the constants first (where the store's
// alignment suits them), then the steps and an end step after them, and points the form's lists
// there; false, with the form unchanged, when memory runs out.
bool PlaceLists(FormulaStore& store, const core::Real80* constants, std::size_t constantCount,
                const CompiledStep* steps, std::size_t stepCount, CompiledFormula& program);
// The store's bytes a form's lists take.
std::size_t PlacedBytes(const CompiledFormula& program);

void InitFormulaEngine();
// Reads cells of the sheet and changes nothing in it.
Evaluation EvaluateFormula(std::string_view text);

// Compiles the text into the program (which it replaces), its lists into the store. False only
// when memory runs out.
bool CompileFormula(std::string_view text, CompiledFormula& program, FormulaStore& store);
// The cells' values as references read them during a recalculation pass: a reference to an
// unusable cell (an error mark, a text, a stored infinity or NaN) is a numeric error, and such a
// position holds the default NaN, which a sum carries to its end; an empty position is 0.
// Range sums are remembered while no cell of their column (or row) changes.
struct RangeMemo {
    std::uint32_t key;    // whether a column, and the step's a, b and c; 0 for none
    std::uint32_t stamp;  // the write count when the sum was made
    core::Real80 sum;
};
// A column's values take a power of two of places (rows 0 to kRows used), so that a position's
// place is its column and row shifted together.
inline constexpr int kValueRows = 128;
static_assert(core::kRows < kValueRows);
struct CellValues {
    core::Real80 value[core::kColumns + 1][kValueRows];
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
// Writes a result into its formula cell's record as a pass does: the status (1 for a numeric
// error) and the value's encoding, 0 for an error.
inline void WriteResultRecord(core::CellRecord* record, bool error, std::uint64_t significand,
                              std::uint16_t signExponent) {
    std::uint8_t* bytes = core::RecordBytes(record);
    bytes[0] = error ? 1 : 0;
    if (error) significand = signExponent = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes + 2, &significand, 8);
        std::memcpy(bytes + 10, &signExponent, 2);
    } else {
        for (int i = 0; i < 8; ++i) bytes[2 + i] = static_cast<std::uint8_t>(significand >> (8 * i));
        bytes[10] = static_cast<std::uint8_t>(signExponent);
        bytes[11] = static_cast<std::uint8_t>(signExponent >> 8);
    }
}
// The same for the formula cell at the position during a pass: its result is recorded in the
// values as StoreCellValue records it (the value then reads from value[column][row], where the
// code is below 4) and in the cell's record, and its code returned. A formula of
// one reference is run here, inline in the pass: the cell's value, or a numeric error where the
// cell is unusable, whose value is the same NaN; so its ten bytes are copied as they are.
EvalCode RunCompiledMachine(const CompiledFormula& program, CellValues& cells, int column, int row);
inline EvalCode RunCompiledCell(const CompiledFormula& program, CellValues& cells, int column,
                                int row, core::CellRecord* record) {
    if (!program.singleCell) return RunCompiledMachine(program, cells, column, row);
    const CompiledStep& step = program.ops[0];
    const auto* from = reinterpret_cast<const std::uint8_t*>(&cells.value[step.a][step.b]);
    auto* to = reinterpret_cast<std::uint8_t*>(&cells.value[column][row]);
    std::uint64_t significand, oldSignificand;
    std::uint16_t signExponent, oldSignExponent;
    std::memcpy(&significand, from, 8);
    std::memcpy(&signExponent, from + 8, 2);
    std::memcpy(&oldSignificand, to, 8);
    std::memcpy(&oldSignExponent, to + 8, 2);
    const bool error = signExponent == kUnusableSignExponent;
    WriteResultRecord(record, error, significand, signExponent);
    if (significand != oldSignificand || signExponent != oldSignExponent) {
        std::memcpy(to, &significand, 8);
        std::memcpy(to + 8, &signExponent, 2);
        ++cells.writes;
        cells.columnWritten[column] = cells.rowWritten[row] = cells.writes;
    }
    return error ? 2 + 4 : 2;
}

using CellRefMatch = core::CellAddress;

// Whether a reference begins exactly at the 1-based position of the text.
CellRefMatch ParseCellRef(std::string_view text, int position);
int DigitCount(unsigned value);
// a..z to A..Z; every other character unchanged.
std::string UpperCaseText(std::string_view text);

}  // namespace formula
