#pragma once
// Rendering a grid position as the text and colour the grid, the status line, the printout
// and the graph labels show.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/sheet.h"
#include "core/text_padding.h"

namespace formula {

enum class DisplayMode { Grid, Status };

struct DisplayText {
    std::string text;
    std::uint8_t color;
};

// A formula shows its text where the sheet's formula view is on, else its value.
DisplayText CellDisplayText(int column, int row, DisplayMode mode);
// The same with the formula texts shown or not as asked.
DisplayText CellDisplayText(int column, int row, DisplayMode mode, bool formulaTexts);
std::string FormatNumber(core::Real80 value, int column, core::CellFormat cellFormat,
                         DisplayMode mode);
// The number as its format writes it (its decimals, or the exponent notation of its column's
// width), without thousands separators, blanks, cutting or padding.
std::string NumberText(core::Real80 value, int column, core::CellFormat cellFormat);
std::string FormatText(std::string_view text, int column, core::CellFormat cellFormat,
                       DisplayMode mode);
// Fixed notation with the given decimals and no padding (e.g. "-1234.50"): the exact value
// taken to 18 significant digits and then rounded at the last decimal, both half up (away from
// zero); digits past the 18th show as 0; "-" for every negative value except -0. From 1E36 on
// (the Real80 nearest it) the value is written in scientific notation with 18 digits, as
// " 1.00000000000000000E+0036". Infinities and NaNs show as INF, -INF and NAN.
std::string FixedNotation(core::Real80 value, int decimals);
// For tests: off, every value's digits come from the big-integer expansion instead of the
// shorter path most values take.
void UseShortDigitPath(bool on);

}  // namespace formula
