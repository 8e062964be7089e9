#pragma once
// Conversions from the command line, without a terminal: a sheet file to CSV, TSV, XLSX or a
// plain-text printout, and CSV or TSV to a sheet file. They work on the same sheet, evaluator
// and formatting as the interactive program.

#include <optional>
#include <string>
#include <vector>

namespace convert {

enum class Format { kCsv, kTsv, kXlsx, kText };

struct Request {
    bool import = false;  // else an export
    std::string file;     // the export's OUT or the import's IN (UTF-8); "-": standard stream
    std::string sheet;    // the sheet's name, with or without .QRB (UTF-8)
    std::optional<Format> format;
    std::optional<char> delimiter;
    bool decimalComma = false;
    bool raw = false;
    bool formulas = false;
    bool wide = false;
    bool noFrame = false;
    bool force = false;
};

// The format a --format argument names; none for an unknown name.
std::optional<Format> FormatNamed(const std::string& name);

// Checks the request and settles its format (from the file's extension where --format is not
// given). Empty when it can run, else the usage error (UTF-8, one line).
std::string CheckRequest(Request& request);

struct Report {
    bool succeeded = false;
    std::vector<std::string> messages;  // UTF-8 lines for the standard error: warnings, errors
};

// Runs a checked request. Nothing is left under the output's name unless it succeeded.
Report RunConversion(const Request& request);

}  // namespace convert
