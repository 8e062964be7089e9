// The sheet file bytes: writing against fixtures written out by hand from the format tables,
// loading them back, and refusing damaged files before the sheet is touched.
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>

#include "command_test_support.h"
#include "commands/sheet_file.h"
#include "console/cp865.h"

namespace {

using command_test::CommandTest;
using command_test::PutFormula;
using command_test::PutNumber;
using command_test::PutText;

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Header, 0x1A, number size 10, extent, the count 50 and the widths (10 unless given).
std::string FixedPart(int lastColumn, int lastRow, std::map<int, int> widths = {}) {
    std::string out = "Tavlekalk Arkformat v1 Spreadsheet";
    out += Bytes({0x1A, 0x0A, lastColumn, 0, lastRow, 0, 50, 0});
    for (int c = 1; c <= 50; ++c) out += static_cast<char>(widths.count(c) ? widths[c] : 10);
    return out;
}

// Real80 values as their ten bytes: significand low byte first, then sign and exponent.
const std::string kOne = Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});
const std::string kTwoAndHalf = Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0x40});
const std::string kMinusThree = Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0xC0});

// A1 = 1 in format 0x63, C1 = A1+B1 with the stored value 2.5 and error status,
// D1 = "X", B3 = "ABC", column B 12 wide.
const std::string kMixedFile =
    FixedPart(4, 3, {{2, 12}}) + Bytes({4, 0, 1, 0, 0x42, 4, 0, /*image*/ 0, 0, 1}) + "X" +
    Bytes({3, 0, 1, 0, 0x42, 18, 0, /*image*/ 1, 2}) + kTwoAndHalf + Bytes({5}) + "A1+B1" +
    Bytes({1, 0, 1, 0, 0x63, 12, 0, /*image*/ 0, 1}) + kOne +
    Bytes({2, 0, 3, 0, 0x42, 6, 0, /*image*/ 0, 0, 3}) + "ABC";

void BuildMixedSheet() {
    sheet.columnWidths[2] = 12;
    PutNumber(1, 1, 1.0L);
    sheet.formats[1][1] = 0x63;
    PutFormula(3, 1, "A1+B1", 2.5L, 1);
    PutText(4, 1, "X");
    PutText(2, 3, "ABC");
}

std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string RecordImage(int column, int row) {
    const CellRecord* record = CellAt(column, row);
    if (record == nullptr) return "(empty)";
    return std::string(reinterpret_cast<const char*>(RecordBytes(record)),
                       static_cast<std::size_t>(RecordSize(record)));
}

class SheetFileFormat : public CommandTest {};

TEST_F(SheetFileFormat, EmptySheetIsTheFixedPartOnly) {
    sheet.columnWidths[1] = 3;
    sheet.columnWidths[50] = 77;
    std::string bytes = sheet_file::EncodeSheet();
    EXPECT_EQ(bytes.size(), 92u);
    EXPECT_EQ(bytes, FixedPart(1, 1, {{1, 3}, {50, 77}}));
}

TEST_F(SheetFileFormat, WritesEveryKindWithFormatsStatusAndRecordOrder) {
    BuildMixedSheet();
    EXPECT_EQ(sheet_file::EncodeSheet(), kMixedFile);
}

TEST_F(SheetFileFormat, LoadGivesBackTheStoredCellsWithoutRecalculating) {
    PutNumber(5, 5, 7.0L);
    sheet.autoRecalc = false;
    sheet.formulaView = true;
    sheet.cursorColumn = 5;
    sheet.cursorRow = 5;
    sheet.modified = true;

    ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(kMixedFile)));

    EXPECT_EQ(CellAt(5, 5), nullptr);
    EXPECT_EQ(RecordImage(1, 1), Bytes({0, 1}) + kOne);
    EXPECT_EQ(RecordImage(3, 1), Bytes({1, 2}) + kTwoAndHalf + Bytes({5}) + "A1+B1");
    EXPECT_EQ(RecordImage(4, 1), Bytes({0, 0, 1}) + "X");
    EXPECT_EQ(RecordImage(2, 3), Bytes({0, 0, 3}) + "ABC");
    EXPECT_EQ(sheet.formats[1][1], 0x63);
    EXPECT_EQ(sheet.formats[2][2], format::kDefault);
    EXPECT_EQ(sheet.columnWidths[2], 12);
    EXPECT_EQ(sheet.columnWidths[3], 10);
    EXPECT_EQ(sheet.lastColumn, 4);
    EXPECT_EQ(sheet.lastRow, 3);
    EXPECT_TRUE(sheet.autoRecalc);
    EXPECT_FALSE(sheet.formulaView);
    EXPECT_EQ(sheet.cursorColumn, 1);
    EXPECT_EQ(sheet.cursorRow, 1);
    EXPECT_FALSE(sheet.modified);
}

TEST_F(SheetFileFormat, LoadedTextsSpillIntoTheEmptyPositionsOnTheirRight) {
    std::string text(25, 'T');
    std::string file = FixedPart(4, 2) + Bytes({4, 0, 2, 0, 0x42, 12, 0, 0, 1}) + kMinusThree +
                       Bytes({1, 0, 2, 0, 0x42, 28, 0, 0, 0, 25}) + text;
    ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(file)));
    EXPECT_TRUE(sheet.formats[2][2] & format::kSpilled);
    EXPECT_TRUE(sheet.formats[3][2] & format::kSpilled);
    EXPECT_EQ(sheet.formats[4][2], 0x42);
    EXPECT_EQ(RecordValue(CellAt(4, 2)), -3.0L);
}

TEST_F(SheetFileFormat, SaveClearLoadGivesBackTheSameSheet) {
    BuildMixedSheet();
    PutText(50, 100, std::string(79, 'z'));
    PutText(1, 100, "Bøger og æbler på hylden"_cp);
    PutFormula(2, 50, std::string(79, '1'), -1e4000L);
    PutNumber(20, 7, 0.1L, 1);
    PutText(21, 7, "");
    sheet.formats[20][7] = 0x18;
    sheet.formats[30][30] = 0x05;  // empty positions keep no format in the file
    for (int c = 1; c <= kColumns; ++c) sheet.columnWidths[c] = static_cast<std::uint8_t>(3 + c);

    std::string saved = sheet_file::EncodeSheet();
    ClearSheet();
    ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(saved)));

    EXPECT_EQ(sheet_file::EncodeSheet(), saved);
    EXPECT_EQ(RecordStatus(CellAt(20, 7)), 1);
    EXPECT_EQ(RecordValue(CellAt(2, 50)), -1e4000L);
    EXPECT_EQ(sheet.formats[30][30], format::kDefault);
    EXPECT_EQ(sheet.lastColumn, 50);
    EXPECT_EQ(sheet.lastRow, 100);
}

struct Damage {
    const char* name;
    std::function<void(std::string&)> apply;
    sheet_file::FileCheck expected;
};

using sheet_file::FileCheck;

// A small valid file and the ways a file can be damaged. Offsets: 36 extent, 42 widths,
// 92 first record (B2 text "AB"), 99 its image; 104 second record (A2 number), 111 its image.
const std::string kSmallFile = FixedPart(2, 2) + Bytes({2, 0, 2, 0, 0x42, 5, 0, 0, 0, 2}) + "AB" +
                               Bytes({1, 0, 2, 0, 0x42, 12, 0, 0, 1}) + kOne;

const Damage kDamages[] = {
    {"header letter", [](std::string& f) { f[10] = 'a'; }, FileCheck::NotSheetFile},
    {"shorter than header", [](std::string& f) { f.resize(20); }, FileCheck::NotSheetFile},
    {"empty file", [](std::string& f) { f.clear(); }, FileCheck::NotSheetFile},
    {"number size 6", [](std::string& f) { f[35] = 6; }, FileCheck::WrongNumberSize},
    {"ends before widths", [](std::string& f) { f.resize(60); }, FileCheck::NotSheetFile},
    {"last column 0", [](std::string& f) { f[36] = 0; }, FileCheck::NotSheetFile},
    {"last column 51", [](std::string& f) { f[36] = 51; }, FileCheck::NotSheetFile},
    {"last row 101", [](std::string& f) { f[38] = 101; }, FileCheck::NotSheetFile},
    {"last row high byte", [](std::string& f) { f[39] = 1; }, FileCheck::NotSheetFile},
    {"width 2", [](std::string& f) { f[42] = 2; }, FileCheck::NotSheetFile},
    {"width 78", [](std::string& f) { f[91] = 78; }, FileCheck::NotSheetFile},
    {"cell column 0", [](std::string& f) { f[92] = 0; }, FileCheck::NotSheetFile},
    {"cell right of extent", [](std::string& f) { f[92] = 3; }, FileCheck::NotSheetFile},
    {"cell below extent", [](std::string& f) { f[94] = 3; }, FileCheck::NotSheetFile},
    {"cell row high byte", [](std::string& f) { f[95] = 1; }, FileCheck::NotSheetFile},
    {"same position twice", [](std::string& f) { f[104] = 2; }, FileCheck::NotSheetFile},
    {"decimals 9", [](std::string& f) { f[96] = 0x49; }, FileCheck::NotSheetFile},
    {"image longer than 92", [](std::string& f) { f[97] = 93; }, FileCheck::NotSheetFile},
    {"image shorter than text", [](std::string& f) { f[101] = 3; }, FileCheck::NotSheetFile},
    {"image longer than text", [](std::string& f) { f[101] = 1; }, FileCheck::NotSheetFile},
    {"number image of 11", [](std::string& f) { f[109] = 11; }, FileCheck::NotSheetFile},
    {"kind 3", [](std::string& f) { f[100] = 3; }, FileCheck::NotSheetFile},
    {"status 2", [](std::string& f) { f[99] = 2; }, FileCheck::NotSheetFile},
    {"ends inside record head", [](std::string& f) { f.resize(110); }, FileCheck::NotSheetFile},
    {"ends inside image", [](std::string& f) { f.pop_back(); }, FileCheck::NotSheetFile},
    {"one stray byte", [](std::string& f) { f += '\0'; }, FileCheck::NotSheetFile},
    {"formula text of 80",
     [](std::string& f) {
         f += Bytes({1, 0, 1, 0, 0x42, 93, 0, 0, 2}) + kOne + Bytes({80}) + std::string(80, '1');
     },
     FileCheck::NotSheetFile},
    {"longer than any sheet", [](std::string& f) { f.resize(sheet_file::kMaxFileSize + 1, '\0'); },
     FileCheck::NotSheetFile},
    // Not damage: the byte after the header may hold anything, and the width count is ignored.
    {"any byte at 34", [](std::string& f) { f[34] = 'x'; }, FileCheck::Valid},
    {"width count 7", [](std::string& f) { f[40] = 7; }, FileCheck::Valid},
    {"empty text",
     [](std::string& f) {
         f += Bytes({1, 0, 1, 0, 0x42, 3, 0, 0, 0, 0});
     },
     FileCheck::Valid},
};

TEST_F(SheetFileFormat, DamagedFilesAreRefusedAndTheSheetStays) {
    ASSERT_EQ(sheet_file::CheckSheetFile(AsBytes(kSmallFile)), FileCheck::Valid);
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        std::string file = kSmallFile;
        damage.apply(file);
        EXPECT_EQ(sheet_file::CheckSheetFile(AsBytes(file)), damage.expected);
        if (damage.expected == FileCheck::Valid) continue;

        PutText(3, 4, "stays");
        sheet.modified = true;
        sheet.autoRecalc = false;
        waits.clear();
        EXPECT_FALSE(sheet_file::LoadSheetImage(AsBytes(file)));
        EXPECT_EQ(RecordText(CellAt(3, 4)), "stays");
        EXPECT_EQ(sheet.lastColumn, 3);
        EXPECT_EQ(sheet.lastRow, 4);
        EXPECT_TRUE(sheet.modified);
        EXPECT_FALSE(sheet.autoRecalc);
        EXPECT_TRUE(InputLineShowed(damage.expected == FileCheck::WrongNumberSize
                                        ? "De reelle tal er i forkert format."
                                        : "Det er ikke et DUZozuv regneark."));
        DeleteCell(3, 4, false);
    }
}

TEST_F(SheetFileFormat, RunningOutOfMemoryKeepsTheCellsReadSoFar) {
    // Room for the first two records only (text "AB" at B2: 5 bytes, A2 number: 12 bytes).
    std::string file = kSmallFile + Bytes({1, 0, 3, 0, 0x42, 12, 0, 0, 1}) + kOne;
    file[38] = 3;
    ClearSheet();
    InitCellStore(5 + 12);
    ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(file)));
    EXPECT_TRUE(InputLineShowed("Ikke nok hukommelse til hele regnearket."));
    EXPECT_EQ(RecordText(CellAt(2, 2)), "AB");
    EXPECT_NE(CellAt(1, 2), nullptr);
    EXPECT_EQ(CellAt(1, 3), nullptr);
    EXPECT_EQ(sheet.lastColumn, 2);
    EXPECT_EQ(sheet.lastRow, 2);
    EXPECT_EQ(sheet.formats[1][3], format::kDefault);
    EXPECT_FALSE(sheet.modified);
}

TEST(SheetFileNames, CodePageNamesBecomeUtf8AndBack) {
    std::string utf8;
    ASSERT_TRUE(sheet_file::FileNameToUtf8("bøger.QRB"_cp, utf8));
    EXPECT_EQ(utf8, "bøger.QRB");
    ASSERT_TRUE(sheet_file::FileNameToUtf8("ÆØÅ æøå é"_cp, utf8));
    EXPECT_EQ(utf8, "ÆØÅ æøå é");
    EXPECT_EQ(sheet_file::FileNameFromUtf8("bøger.QRB"), "bøger.QRB"_cp);
    // Characters the code page lacks, and broken UTF-8, show as '?'.
    EXPECT_EQ(sheet_file::FileNameFromUtf8("a€b\xff.QRB"), "a?b?.QRB");
    for (char control : {'\0', '\x01', '\x1f', '\x7f'}) {
        EXPECT_FALSE(sheet_file::FileNameToUtf8(std::string("a") + control, utf8));
    }
}

}  // namespace
