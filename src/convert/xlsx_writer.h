#pragma once
// The sheet as an XLSX workbook: numbers, texts and live formulas with our values cached,
// column widths and number formats.

#include <string>
#include <vector>

namespace convert {

// The workbook's bytes for the current (recalculated) sheet. False when it could not be made;
// the reason, if known, is added to the messages (UTF-8).
bool WriteXlsx(std::string& bytes, std::vector<std::string>& messages);

}  // namespace convert
