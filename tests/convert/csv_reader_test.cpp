// The delimited-text reader: records and fields of quoted and unquoted input, line ends, and
// what it keeps of input larger than a sheet.
#include "convert/csv_reader.h"

#include <gtest/gtest.h>

namespace convert {

namespace {

using Records = std::vector<std::vector<std::string>>;

// Feeds short texts to ReadDelimited and compares the table it returns: the records kept, the
// counts of what was read, and the record of an unclosed quote. The two numbers passed after the
// delimiter limit what is kept, not what is counted. No sheet or file is involved, so each call
// stands alone.
TEST(CsvReader, RecordsAndFields) {
    struct Case {
        std::string_view input;
        Records records;
    };
    // A line end closes a record without starting another, while a delimiter at the end still
    // opens an empty field: "a,b\r\n" is one record, "a," has two fields. A carriage return
    // without a line feed is data.
    const Case cases[] = {
        {"a,b\nc", {{"a", "b"}, {"c"}}},
        {"a,b\r\n", {{"a", "b"}}},
        {"\"a,b\",c", {{"a,b", "c"}}},
        {"\"a\"\"b\"", {{"a\"b"}}},
        {"\"line\nbreak\",\"\"", {{"line\nbreak", ""}}},
        {"a,\n", {{"a", ""}}},
        {"a,", {{"a", ""}}},
        {",", {{"", ""}}},
        {"\n\n", {{""}, {""}}},
        {"", {}},
        {"\xEF\xBB\xBF" "a", {{"a"}}},
        {"\"x\"y,z", {{"xy", "z"}}},
        {"a\rb\r\n", {{"a\rb"}}},
        {"a\"b,c", {{"a\"b", "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const DelimitedTable table = ReadDelimited(c.input, ',', 100, 50);
        EXPECT_EQ(table.records, c.records);
        EXPECT_EQ(table.recordCount, static_cast<int>(c.records.size()));
        // Records are numbered from 1, which leaves 0 for no open quote.
        EXPECT_EQ(table.unterminatedQuoteRecord, 0);
    }
}

TEST(CsvReader, TabsAndOtherDelimiters) {
    EXPECT_EQ(ReadDelimited("a\tb,c\n", '\t', 100, 50).records, (Records{{"a", "b,c"}}));
    EXPECT_EQ(ReadDelimited("1,5;2\n", ';', 100, 50).records, (Records{{"1,5", "2"}}));
}

TEST(CsvReader, KeepsWhatTheSheetHoldsAndCountsTheRest) {
    const DelimitedTable table = ReadDelimited("1,2,3\n4\n5\n", ',', 2, 2);
    EXPECT_EQ(table.records, (Records{{"1", "2"}, {"4"}}));
    // Three records are counted though two are kept; the 3 fields are those of the first record,
    // the widest.
    EXPECT_EQ(table.recordCount, 3);
    EXPECT_EQ(table.fieldCount, 3);
}

TEST(CsvReader, AQuoteThatNeverEndsNamesItsRecord) {
    EXPECT_EQ(ReadDelimited("a\nb,\"c\nd", ',', 100, 50).unterminatedQuoteRecord, 2);
    EXPECT_EQ(ReadDelimited("\"", ',', 100, 50).unterminatedQuoteRecord, 1);
}

}  // namespace

}  // namespace convert
