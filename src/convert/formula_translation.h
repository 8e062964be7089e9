#pragma once
// Formulas in the spreadsheet syntax of XLSX files: translated from their compiled form, fully
// parenthesised, with the evaluator's rules written into them.

#include <memory>
#include <string>
#include <string_view>

namespace formula {
struct CellValues;
}

namespace convert {

class FormulaTranslator {
  public:
    // Reads the cells' values as the sheet holds them now (after a recalculation).
    FormulaTranslator();
    ~FormulaTranslator();
    FormulaTranslator(const FormulaTranslator&) = delete;
    FormulaTranslator& operator=(const FormulaTranslator&) = delete;

    // The formula (without '=') that gives a spreadsheet program the value the evaluator gives
    // the text over the sheet, and an error where it gives a numeric error. False where no
    // formula can: a value, an operand or an intermediate result outside the range of doubles,
    // a text that no longer parses, or a translation longer than a spreadsheet formula may be.
    bool Translate(std::string_view text, std::string& translated);

  private:
    std::unique_ptr<formula::CellValues> values_;
};

}  // namespace convert
