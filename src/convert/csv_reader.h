#pragma once
// Reading delimited text (CSV, TSV): fields separated by one character, records by LF or CR LF;
// a field in double quotes may hold the delimiter, line breaks and doubled quotes.

#include <string>
#include <string_view>
#include <vector>

namespace convert {

struct DelimitedTable {
    // The records as far as a sheet holds them: at most maxRows records of at most maxColumns
    // fields each, the fields' bytes as they stand (quotes removed).
    std::vector<std::vector<std::string>> records;
    int recordCount = 0;  // the whole input's records
    int fieldCount = 0;   // the most fields of any record
    int unterminatedQuoteRecord = 0;  // the record (1-based) whose quote never ends; 0: none
};

// A byte order mark at the start is skipped; a line end after the last record makes no empty
// record. Characters after a closing quote belong to the field.
DelimitedTable ReadDelimited(std::string_view bytes, char delimiter, int maxRows, int maxColumns);

}  // namespace convert
