#pragma once

namespace commands {

// Printing the sheet to the printer or into a text file: the used part of the sheet as the grid
// shows it, cut into strips of columns that fit 80 or 132 characters a line, in pages of 66
// lines, with an optional frame of column letters and row numbers.
void PrintSheet();

}  // namespace commands
