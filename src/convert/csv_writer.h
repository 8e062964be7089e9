#pragma once
// The sheet as delimited text (CSV, TSV) in UTF-8.

#include <string>

namespace convert {

struct DelimitedOptions {
    char delimiter = ',';
    bool decimalComma = false;  // numbers with ',' as their decimal mark
    bool raw = false;           // numbers as the shortest text that reads back to their value
    bool formulas = false;      // formula cells as their formula texts
};

// One line per row up to the last used row, one field per column up to the last used column:
// texts as they are, numbers in their cells' formats at full width without thousands
// separators, a cell in error as "FEJL!", empty cells empty. Fields holding the delimiter, a
// quote or a line break are quoted; lines end in LF.
std::string WriteDelimited(const DelimitedOptions& options);

// A field quoted where it must be.
void AppendField(std::string& line, std::string_view field, char delimiter);

}  // namespace convert
