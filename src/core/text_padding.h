#pragma once
// Padding texts to fixed widths, for the grid, the status line, the file overview and printing.

#include <string>
#include <string_view>

namespace core {

// The text cut or filled with blanks to the width (empty for a width of 0 or less).
std::string PadRight(std::string_view text, int width);
// count blanks (none for a count of 0 or less).
std::string Spaces(int count);
// Blanks in front up to the width; a longer text is returned whole.
std::string PadLeft(std::string_view text, int width);
std::string IntToText(unsigned value, int minimumWidth);
// The column's letters centred in its width.
std::string ColumnHeader(int column);

}  // namespace core
