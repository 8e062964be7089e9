#pragma once

#include <functional>
#include <string_view>

namespace commands {

struct PrintoutLayout {
    bool wide = false;  // 132 characters a line, else 80
    bool frame = true;  // column letters above, row numbers on the left
    bool formulaTexts = false;
    // As the printer gets it: CR LF line ends, five empty lines before each strip, a form feed
    // after each page shorter than 66 lines. Else lines ending in LF, without those.
    bool paged = true;
};
// The printout of the sheet's used part, without the printer's control sequences, in code page
// 865, handed to 'write' piece by piece. The sheet is not changed.
void WritePrintout(const PrintoutLayout& layout,
                   const std::function<void(std::string_view)>& write);

// Printing the sheet to the printer or into a text file: the used part of the sheet as the grid
// shows it, cut into strips of columns that fit 80 or 132 characters a line, in pages of 66
// lines, with an optional frame of column letters and row numbers.
void PrintSheet();

}  // namespace commands
