// Export to delimited text: the fields of each kind of cell, the options, and the rules every
// conversion keeps (the sheet found as loading finds it, recalculated; no output replaced
// unasked; nothing left behind by a failure).
#include <sys/stat.h>
#include <unistd.h>

#include "console/cp865.h"
#include "conversion_fixture.h"
#include "convert/output_file.h"
#include "formula/evaluator.h"
#include "support/refused_memory.h"

namespace convert {

namespace {

using console::operator""_cp;

using conversion_test::ConversionTest;
using conversion_test::ReadFile;
using conversion_test::WriteFile;

class Export : public ConversionTest {
  protected:
    // One cell of each kind and format; A3 was saved with a stale value, B3 refers to a text.
    static void SampleSheet() {
        PutText(1, 1, "Navn");
        PutText(2, 1, "Beløb \"x\""_cp);
        PutText(3, 1, "a,b");
        PutNumber(1, 2, formula::EvaluateFormula("1234567.891").value);
        core::sheet.formats[1][2] = 0x62;  // thousands separators, 2 decimals
        PutNumber(2, 2, formula::EvaluateFormula("1234.5").value);
        core::sheet.formats[2][2] = 0x52;  // exponent, in width 10: 2 digits
        PutNumber(3, 2, formula::EvaluateFormula("0.125").value);
        PutNumber(4, 2, formula::EvaluateFormula("2.5").value);
        core::sheet.formats[4][2] = 0x00;  // no decimals, left-justified
        PutFormula(1, 3, "A2*2");
        PutFormula(2, 3, "A1+1");
        PutText(1, 4, "lang tekst der fylder mere");
        SaveAs("ark");
    }
};

TEST_F(Export, EachKindOfCellAsItsField) {
    SampleSheet();
    const Report report = RunExport("ud.csv");
    EXPECT_TRUE(report.succeeded);
    EXPECT_TRUE(report.messages.empty());
    EXPECT_EQ(ReadFile("ud.csv"),
              "Navn,\"Beløb \"\"x\"\"\",\"a,b\",\n"
              "1234567.89,1.2E+0003,0.13,3\n"
              "2469135.78,FEJL!,,\n"
              "lang tekst der fylder mere,,,\n");
}

TEST_F(Export, OptionsChangeDelimiterNumbersAndFormulas) {
    SampleSheet();
    struct Case {
        const char* out;
        Request request;
        const char* expected;
    };
    Request decimalComma, tab, raw, formulas, semicolonRaw;
    decimalComma.decimalComma = true;
    raw.raw = true;
    formulas.formulas = true;
    semicolonRaw.raw = true;
    semicolonRaw.delimiter = ';';
    const Case cases[] = {
        {"komma.csv", decimalComma,
         "Navn;\"Beløb \"\"x\"\"\";a,b;\n1234567,89;1,2E+0003;0,13;3\n2469135,78;FEJL!;;\n"
         "lang tekst der fylder mere;;;\n"},
        {"tab.tsv", tab,
         "Navn\t\"Beløb \"\"x\"\"\"\ta,b\t\n1234567.89\t1.2E+0003\t0.13\t3\n2469135.78\tFEJL!\t\t\n"
         "lang tekst der fylder mere\t\t\t\n"},
        {"raw.csv", raw,
         "Navn,\"Beløb \"\"x\"\"\",\"a,b\",\n1234567.891,1234.5,0.125,2.5\n2469135.782,FEJL!,,\n"
         "lang tekst der fylder mere,,,\n"},
        {"formler.csv", formulas,
         "Navn,\"Beløb \"\"x\"\"\",\"a,b\",\n1234567.89,1.2E+0003,0.13,3\nA2*2,A1+1,,\n"
         "lang tekst der fylder mere,,,\n"},
        {"semi.csv", semicolonRaw,
         "Navn;\"Beløb \"\"x\"\"\";a,b;\n1234567.891;1234.5;0.125;2.5\n2469135.782;FEJL!;;\n"
         "lang tekst der fylder mere;;;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_TRUE(RunExport(c.out, c.request).succeeded);
        EXPECT_EQ(ReadFile(c.out), c.expected);
    }
}

TEST_F(Export, TheSheetIsFoundAsLoadingFindsIt) {
    PutNumber(1, 1, 7);
    SaveAs("Budget");
    for (const char* name : {"budget", "BUDGET.qrb", "Budget.QRB"}) {
        SCOPED_TRACE(name);
        Request request;
        request.sheet = name;
        request.force = true;
        EXPECT_TRUE(RunExport("ud.csv", request).succeeded);
        EXPECT_EQ(ReadFile("ud.csv"), "7.00\n");
    }
}

TEST_F(Export, AFailureWritesNothingAndSaysWhy) {
    WriteFile("andet.QRB", "Ikke et regneark, men en tekst der er lang nok til hovedet.");
    struct Case {
        const char* sheet;
        const char* out;
        const char* message;
    };
    const Case cases[] = {
        {"mangler", "ud.csv", "mangler.QRB: Filen findes ikke."},
        {"andet", "ud.csv", "andet.QRB: Det er ikke et Tavlekalk regneark."},
        // Controls, C1 controls and malformed UTF-8 in a name cannot act on the terminal.
        {"\x1b[2J\xc2\x9b\xff\xc3\xb8", "ud.csv", "?[2J??\xc3\xb8.QRB: Filen findes ikke."},
    };
    for (const Case& c : cases) {
        Request request;
        request.sheet = c.sheet;
        const Report report = RunExport(c.out, request);
        EXPECT_FALSE(report.succeeded);
        EXPECT_EQ(report.messages, std::vector<std::string>{c.message});
    }
    PutNumber(1, 1, 1);
    SaveAs("ark");
    const Report report = RunExport("ingen/mappe/ud.csv");
    EXPECT_FALSE(report.succeeded);
    EXPECT_EQ(report.messages, std::vector<std::string>{"ingen/mappe/ud.csv: Kan ikke åbne filen."});
    EXPECT_EQ(Files(), (std::vector<std::string>{"andet.QRB", "ark.QRB"}));
}

// The sheet is never replaced by its own conversion, either way, under any of its names.
TEST_F(Export, TheSheetItselfIsNeverTheOtherFile) {
    PutNumber(1, 1, 1);
    SaveAs("ark");
    const std::string saved = ReadFile("ark.QRB");
    ASSERT_EQ(::symlink("ark.QRB", "link.csv"), 0);
    ASSERT_EQ(::link("ark.QRB", "andet.csv"), 0);
    for (const bool import : {false, true}) {
        for (const char* file : {"ark.QRB", "link.csv", "andet.csv"}) {
            Request request;
            request.force = true;
            request.format = Format::kCsv;
            const Report report = import ? RunImport(file, request) : RunExport(file, request);
            EXPECT_FALSE(report.succeeded) << file;
            EXPECT_EQ(report.messages,
                      std::vector<std::string>{std::string(file) +
                                               ": Filen er selve regnearket - intet er ændret."});
            EXPECT_EQ(ReadFile("ark.QRB"), saved);
        }
    }
}

// Both ways of writing: an unnamed file named when complete, and (where the file system has no
// unnamed files) a temporary name from the start.
class ExportEitherWay : public Export, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        Export::SetUp();
        AllowUnnamedOutputFiles(GetParam());
    }
    void TearDown() override {
        AllowUnnamedOutputFiles(true);
        Export::TearDown();
    }
};

TEST_P(ExportEitherWay, AnExistingOutputIsReplacedOnlyWithForce) {
    PutNumber(1, 1, 1);
    SaveAs("ark");
    WriteFile("ud.csv", "gammel\n");
    ASSERT_EQ(::chmod("ud.csv", 0640), 0);
    Report report = RunExport("ud.csv");
    EXPECT_FALSE(report.succeeded);
    EXPECT_EQ(report.messages,
              std::vector<std::string>{"ud.csv: Filen findes allerede - brug --force for at overskrive."});
    EXPECT_EQ(ReadFile("ud.csv"), "gammel\n");

    Request force;
    force.force = true;
    EXPECT_TRUE(RunExport("ud.csv", force).succeeded);
    EXPECT_EQ(ReadFile("ud.csv"), "1.00\n");
    struct stat info {};
    ASSERT_EQ(::stat("ud.csv", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // the replaced file's permissions stay

    // Through a link the file it leads to is replaced, and the link stays.
    ASSERT_EQ(::symlink("ud.csv", "link.csv"), 0);
    EXPECT_FALSE(RunExport("link.csv").succeeded);
    PutNumber(1, 1, 2);
    SaveAs("ark");
    EXPECT_TRUE(RunExport("link.csv", force).succeeded);
    EXPECT_EQ(ReadFile("ud.csv"), "2.00\n");
    struct stat link {};
    ASSERT_EQ(::lstat("link.csv", &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(Files(), (std::vector<std::string>{"ark.QRB", "link.csv", "ud.csv"}));
}

// In a sticky directory anyone may write to, another user's link is not followed: it could
// point the output at any of this user's files.
TEST_F(Export, AnotherUsersLinkInASharedDirectoryIsNotFollowed) {
    PutNumber(1, 1, 1);
    SaveAs("ark");
    WriteFile("mit.csv", "mit\n");
    ASSERT_EQ(::mkdir("delt", 01777), 0);
    ASSERT_EQ(::chmod("delt", 01777), 0);  // whatever the umask
    ASSERT_EQ(::symlink("../mit.csv", "delt/ud.csv"), 0);
    if (::lchown("delt/ud.csv", ::geteuid() + 1, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "giving the link another owner takes root";
    Request force;
    force.force = true;
    const Report refused = RunExport("delt/ud.csv", force);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.messages, std::vector<std::string>{"delt/ud.csv: Kan ikke åbne filen."});
    EXPECT_EQ(ReadFile("mit.csv"), "mit\n");

    ASSERT_EQ(::chmod("delt", 0777), 0);  // not sticky: anyone's link leads on
    EXPECT_TRUE(RunExport("delt/ud.csv", force).succeeded);
    EXPECT_EQ(ReadFile("mit.csv"), "1.00\n");
}

INSTANTIATE_TEST_SUITE_P(Unnamed, ExportEitherWay, ::testing::Values(true, false));

TEST_F(Export, MemoryRefusedOnTheWayFailsTheConversionAndWritesNothing) {
    PutNumber(1, 1, 1);
    SaveAs("ark");
    refused_memory::refusedFrom = 64 * 1024;  // the sheet file's buffer cannot be had
    const Report report = RunExport("ud.csv");
    refused_memory::refusedFrom = 0;
    EXPECT_FALSE(report.succeeded);
    EXPECT_EQ(report.messages, std::vector<std::string>{"ud.csv: Ikke nok hukommelse !"});
    EXPECT_EQ(Files(), std::vector<std::string>{"ark.QRB"});
}

TEST_F(Export, AnEmptySheetIsOneEmptyField) {
    SaveAs("ark");
    EXPECT_TRUE(RunExport("ud.csv").succeeded);
    EXPECT_EQ(ReadFile("ud.csv"), "\n");
}

}  // namespace

}  // namespace convert
