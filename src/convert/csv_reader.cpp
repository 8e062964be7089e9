// The delimited-text reader: one pass over the bytes, keeping only what a sheet can hold.
#include "convert/csv_reader.h"

#include <algorithm>

namespace convert {

DelimitedTable ReadDelimited(std::string_view bytes, char delimiter, int maxRows,
                             int maxColumns) {
    DelimitedTable table;
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::size_t i = 0;
    while (i < bytes.size()) {  // one record
        ++table.recordCount;
        const bool kept = table.recordCount <= maxRows;
        if (kept) table.records.emplace_back();
        int fields = 0;
        for (bool recordEnds = false; !recordEnds;) {  // one field
            ++fields;
            std::string field;
            if (i < bytes.size() && bytes[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= bytes.size()) {
                        table.unterminatedQuoteRecord = table.recordCount;
                        return table;
                    }
                    if (bytes[i] == '"') {
                        if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    field += bytes[i++];
                }
            }
            // Unquoted bytes, or what follows a closing quote, up to the delimiter or line end.
            while (i < bytes.size() && bytes[i] != delimiter && bytes[i] != '\n' &&
                   !(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
                field += bytes[i++];
            if (i >= bytes.size()) {
                recordEnds = true;
            } else if (bytes[i] == delimiter) {
                ++i;
                // A delimiter at the very end still leaves one empty field after it.
                if (i >= bytes.size()) {
                    if (kept && fields <= maxColumns) table.records.back().push_back(field);
                    field.clear();
                    ++fields;
                    recordEnds = true;
                }
            } else {
                i += bytes[i] == '\r' ? 2 : 1;
                recordEnds = true;
            }
            if (kept && fields <= maxColumns) table.records.back().push_back(std::move(field));
        }
        table.fieldCount = std::max(table.fieldCount, fields);
    }
    return table;
}

}  // namespace convert
