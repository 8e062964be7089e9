// Import of delimited text: which fields become numbers, texts and formulas, the warnings for
// cut texts and foreign characters, the refusal of tables larger than the sheet, and the
// round trip of every value through an export with --raw.
#include <cstdint>

#include "conversion_fixture.h"
#include "formula/evaluator.h"
#include "operations/sheet_operations.h"

namespace convert {

namespace {

using conversion_test::ConversionTest;
using conversion_test::ReadFile;
using conversion_test::WriteFile;

// Writes a delimited file, imports it, and loads the resulting sheet file back to look at its
// cells. RunImport leaves its result on disk, so LoadWritten has to come before any check through
// core::CellAt or core::sheet, which show the one shared sheet. Expected numbers come from Typed,
// which lets the formula evaluator read them. The last test starts from the other end, exporting a
// sheet and importing the output.
class Import : public ConversionTest {
  protected:
    // The sheet file written by an import, loaded.
    static void LoadWritten(const std::string& name = "ark.QRB") {
        // The span below owns nothing, so this string must live until LoadSheet has returned.
        const std::string bytes = ReadFile(name);
        const std::span<const std::uint8_t> image(
            reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        // A failing ASSERT leaves only this helper; the calling test goes on with whatever the
        // shared sheet then holds.
        ASSERT_EQ(operations::CheckSheetFile(image), operations::FileCheck::Valid);
        ASSERT_FALSE(operations::LoadSheet(image, operations::Loaded::kAsSaved).outOfMemory);
    }
    // The check is an EXPECT because an ASSERT can only stand in a function that returns void.
    static core::Real80 Typed(const char* number) {
        const formula::Evaluation e = formula::EvaluateFormula(number);
        EXPECT_EQ(e.code, 1) << number;
        return e.value;
    }
};

TEST_F(Import, PlainDecimalNumbersBecomeNumbersEverythingElseText) {
    struct Case {
        const char* field;
        const char* number;  // the same number as a formula reads it; null: a text
    };
    // "1e5000" has the shape of a number but exceeds the largest 80-bit value, about 1.19E+4932,
    // and so stays a text. "1,5" is a text because the decimal comma is not asked for.
    const Case cases[] = {
        {"12", "12"},          {"-3.5", "-3.5"},   {"+5", "5"},        {".5", ".5"},
        {"5.", "5"},           {"1e5", "1E5"},     {"1.5E-3", "1.5E-3"}, {"-0", "-0"},
        {"12-34", nullptr},    {"1.2.3", nullptr}, {" 12", nullptr},   {"1,5", nullptr},
        {"0x10", nullptr},     {"1E", nullptr},    {"1e12345", nullptr}, {"Inf", nullptr},
        {"1e5000", nullptr},   {"--1", nullptr},   {".", nullptr},
    };
    std::string csv;
    // The quotes keep "1,5" together as one field, and they do not turn a number into a text: "12"
    // in quotes is still expected as a number.
    for (const Case& c : cases) csv += "\"" + std::string(c.field) + "\"\n";
    WriteFile("ind.csv", csv);
    ASSERT_TRUE(RunImport("ind.csv").succeeded);
    LoadWritten();
    // Each case has a line of its own, so case 0 lies in row 1.
    for (int row = 1; row <= static_cast<int>(std::size(cases)); ++row) {
        const Case& c = cases[row - 1];
        SCOPED_TRACE(c.field);
        const core::CellRecord* cell = core::CellAt(1, row);
        ASSERT_NE(cell, nullptr);
        if (c.number == nullptr) {
            EXPECT_EQ(core::RecordKind(cell), core::TextCell);
            EXPECT_EQ(core::RecordText(cell), c.field);
        } else {
            ASSERT_EQ(core::RecordKind(cell), core::NumberCell);
            const std::string_view number(c.number);
            // The minus is taken off and applied to the finished value, so "-0" is expected as the
            // negative of Typed("0"), a negative zero. The comparison uses Identical since ==
            // takes both zeros as equal.
            const core::Real80 expected = number.starts_with('-')
                                              ? -Typed(std::string(number.substr(1)).c_str())
                                              : Typed(c.number);
            EXPECT_TRUE(core::Identical(core::RecordValue(cell), expected));
        }
    }
}

TEST_F(Import, DecimalCommaReadsCommaNumbersWithSemicolons) {
    // No delimiter is given: the decimal comma alone makes the semicolon the separator. The point
    // in "1.5" is then no decimal sign, so that field is a text, while the quoted "7,25" is a
    // number.
    WriteFile("ind.csv", "1234,56;1.5;\"7,25\"\n");
    Request request;
    request.decimalComma = true;
    ASSERT_TRUE(RunImport("ind.csv", request).succeeded);
    LoadWritten();
    EXPECT_EQ(core::RecordKind(core::CellAt(1, 1)), core::NumberCell);
    EXPECT_TRUE(core::RecordValue(core::CellAt(1, 1)) == Typed("1234.56"));
    EXPECT_EQ(core::RecordKind(core::CellAt(2, 1)), core::TextCell);
    EXPECT_TRUE(core::RecordValue(core::CellAt(3, 1)) == Typed("7.25"));
}

TEST_F(Import, QuotesLineEndsAndEmptyFields) {
    // The line end inside the quotes belongs to the text, so the input makes two rows, not three.
    // The empty fields of the second row make no cells, yet "c" keeps its place in column 3.
    WriteFile("ind.csv", "a,\"x\r\ny\",\"q\"\"r\"\r\n,,c\r\n");
    ASSERT_TRUE(RunImport("ind.csv").succeeded);
    LoadWritten();
    EXPECT_EQ(core::RecordText(core::CellAt(1, 1)), "a");
    EXPECT_EQ(core::RecordText(core::CellAt(2, 1)), "x\r\ny");
    EXPECT_EQ(core::RecordText(core::CellAt(3, 1)), "q\"r");
    EXPECT_EQ(core::CellAt(1, 2), nullptr);
    EXPECT_EQ(core::RecordText(core::CellAt(3, 2)), "c");
    EXPECT_EQ(core::sheet.lastColumn, 3);
    EXPECT_EQ(core::sheet.lastRow, 2);
}

TEST_F(Import, LongTextsAreCutAndForeignCharactersReplacedWithWarnings) {
    const std::string long85(85, 'x');
    WriteFile("ind.csv", "Euro €,æøå\n," + long85 + ",✓\n");
    const Report report = RunImport("ind.csv");
    ASSERT_TRUE(report.succeeded);
    // The warning for cut texts comes first although its cell lies later in the sheet. Foreign
    // characters stand in both A1 and C2, but one warning is given, naming the first cell. The
    // letters in B1 exist in the code page and cause none.
    EXPECT_EQ(report.messages,
              (std::vector<std::string>{"ind.csv: B2: teksten er afkortet til 79 tegn",
                                        "ind.csv: A1: tegn uden for tegnsættet er erstattet med ?"}));
    LoadWritten();
    EXPECT_EQ(core::RecordText(core::CellAt(1, 1)), "Euro ?");
    EXPECT_EQ(core::RecordText(core::CellAt(2, 1)), "\x91\x9B\x86");  // æøå in code page 865
    EXPECT_EQ(core::RecordText(core::CellAt(2, 2)), std::string(79, 'x'));
    EXPECT_EQ(core::RecordText(core::CellAt(3, 2)), "?");
}

TEST_F(Import, TablesLargerThanTheSheetAreRefusedAndNothingWritten) {
    struct Case {
        std::string csv;
        const char* message;
    };
    // Fifty commas separate 51 fields, one more than the sheet has columns.
    std::string rows101, columns51(50, ',');
    for (int i = 0; i < 101; ++i) rows101 += "1\n";
    // The first two rows exceed one limit each and also check the singular and plural words of the
    // message. In the third, the quote opens in record 2 and takes in the rest of the input.
    const Case cases[] = {
        {rows101, "ind.csv: 1 kolonne og 101 rækker er for stort til regnearket (højst 50 "
                  "kolonner og 100 rækker)"},
        {columns51 + "\n", "ind.csv: 51 kolonner og 1 række er for stort til regnearket (højst "
                           "50 kolonner og 100 rækker)"},
        {"a\n\"b\nc", "ind.csv: anførselstegnet i post 2 afsluttes aldrig"},
    };
    for (const Case& c : cases) {
        WriteFile("ind.csv", c.csv);
        const Report report = RunImport("ind.csv");
        EXPECT_FALSE(report.succeeded);
        EXPECT_EQ(report.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(Files(), std::vector<std::string>{"ind.csv"});
    }
    // The largest table fits.
    std::string full;
    // 49 commas and a "1" make 50 fields, repeated for 100 rows, so both limits are met exactly.
    for (int i = 0; i < 100; ++i) full += std::string(49, ',') + "1\n";
    WriteFile("ind.csv", full);
    EXPECT_TRUE(RunImport("ind.csv").succeeded);
}

TEST_F(Import, FormulasAreEnteredAsTypedAndRecalculated) {
    // "a1+1" refers to a cell and is kept as a formula, in capitals, with the value 2+1=3. "2*3"
    // refers to none and is stored as the number 6. "Total" and "1,5" stay texts.
    WriteFile("ind.csv", "2,a1+1,2*3,Total,\"1,5\"\n");
    Request request;
    request.formulas = true;
    ASSERT_TRUE(RunImport("ind.csv", request).succeeded);
    LoadWritten();
    const core::CellRecord* formula = core::CellAt(2, 1);
    ASSERT_EQ(core::RecordKind(formula), core::FormulaCell);
    EXPECT_EQ(core::RecordText(formula), "A1+1");
    EXPECT_TRUE(core::RecordValue(formula) == 3);
    EXPECT_EQ(core::RecordKind(core::CellAt(3, 1)), core::NumberCell);
    EXPECT_TRUE(core::RecordValue(core::CellAt(3, 1)) == 6);
    EXPECT_EQ(core::RecordKind(core::CellAt(4, 1)), core::TextCell);
    EXPECT_EQ(core::RecordKind(core::CellAt(5, 1)), core::TextCell);
    EXPECT_TRUE(core::sheet.autoRecalc);
}

TEST_F(Import, AnExistingSheetIsReplacedOnlyWithForce) {
    // These bytes are no valid sheet: the refusal goes by the file's existence, and with force
    // they are replaced all the same.
    WriteFile("ark.QRB", "gammel");
    WriteFile("ind.csv", "1\n");
    const Report report = RunImport("ind.csv");
    EXPECT_FALSE(report.succeeded);
    EXPECT_EQ(report.messages, std::vector<std::string>{
                                   "ark.QRB: Filen findes allerede - brug --force for at overskrive."});
    EXPECT_EQ(ReadFile("ark.QRB"), "gammel");
    Request request;
    request.force = true;
    EXPECT_TRUE(RunImport("ind.csv", request).succeeded);
    LoadWritten();
    EXPECT_TRUE(core::RecordValue(core::CellAt(1, 1)) == 1);
}

// Every value comes back bit for bit through an export with --raw and an import.
TEST_F(Import, RawExportReadsBackToTheSameValues) {
    // 1E4000 is far beyond the range of a double, and thirds need all 64 bits of the significand,
    // so a passage through a narrower type would show.
    const core::Real80 values[] = {
        Typed("0.1"), Typed("1/3"), Typed("2/3*1E300"), -Typed("2.5E-300"), Typed("1E4000"),
        Typed("123456789012345678901"),
        core::Real80::FromEncoding(0x7FFE, ~std::uint64_t{0}),  // the largest
        core::Real80::FromEncoding(0, 1),                       // the smallest subnormal
        core::Real80::FromEncoding(1, std::uint64_t{1} << 63),  // the smallest normal
        -Typed("0.3")};
    for (int i = 0; i < static_cast<int>(std::size(values)); ++i) PutNumber(1, i + 1, values[i]);
    SaveAs("ark");
    // Force is set both ways because the second round finds the output and the sheet of the first.
    // The import needs the same decimal sign as the export, or "0,1" would not come back as one
    // number.
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma);
        Request out;
        out.raw = true;
        out.decimalComma = comma;
        out.force = true;
        ASSERT_TRUE(RunExport("ud.csv", out).succeeded);
        Request in;
        // A name of its own leaves ark.QRB untouched as the source for the second round.
        in.sheet = "tilbage";
        in.decimalComma = comma;
        in.force = true;
        ASSERT_TRUE(RunImport("ud.csv", in).succeeded);
        LoadWritten("tilbage.QRB");
        for (int i = 0; i < static_cast<int>(std::size(values)); ++i) {
            const core::CellRecord* cell = core::CellAt(1, i + 1);
            ASSERT_EQ(core::RecordKind(cell), core::NumberCell) << i;
            EXPECT_TRUE(core::Identical(core::RecordValue(cell), values[i])) << i;
        }
    }
}

}  // namespace

}  // namespace convert
