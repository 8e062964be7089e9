#pragma once
// Delimited text into the sheet: numbers, texts and (when asked) formulas, as cells.

#include <string>
#include <string_view>
#include <vector>

namespace convert {

struct ImportOptions {
    char delimiter = ',';
    bool decimalComma = false;  // plain numbers are read with ',' as their decimal mark
    bool formulas = false;      // the other fields are entered as typed text would be
};

struct ImportResult {
    bool succeeded = false;
    std::vector<std::string> messages;  // UTF-8: the warnings, and the refusal when not
};

// Replaces the sheet with the table in the bytes (UTF-8). A table larger than the sheet is
// refused with the sheet left empty.
ImportResult ImportDelimited(std::string_view bytes, const ImportOptions& options);

}  // namespace convert
