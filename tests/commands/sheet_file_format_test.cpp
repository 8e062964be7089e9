// The sheet file bytes: writing against fixtures written out by hand from the format tables,
// loading them back, and refusing damaged files before the sheet is touched.
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>

#include "command_test_support.h"
#include "commands/sheet_file.h"
#include "console/cp865.h"
#include "formula/cell_format.h"
#include "screen/change_display.h"
#include "screen/sheet_view.h"
#include "support/real80_literal.h"

namespace commands {

using console::operator""_cp;

namespace format = core::format;
using core::CellAt;
using core::RecordValue;
using core::sheet;

namespace {

using command_test::CommandTest;
using command_test::PutFormula;
using command_test::PutNumber;
using command_test::PutText;

// Taking int rather than char lets fixtures list values such as 0x80 or 0xFF without a narrowing
// error. Bytes are appended one by one, so a zero is kept and does not end the string.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

// Header, 0x1A, number size 10, extent, the count 50 and the widths (10 unless given).
std::string FixedPart(int lastColumn, int lastRow, std::map<int, int> widths = {}) {
    // These 34 characters fill offsets 0 to 33, which puts 0x1A at offset 34 and the number size
    // at 35.
    std::string out = "Tavlekalk Arkformat v1 Spreadsheet";
    // Two-byte values are stored low byte first. The high bytes of the extent are fixed at 0 here,
    // so a test that needs an extent above 255 patches the result afterwards.
    out += Bytes({0x1A, 0x0A, lastColumn, 0, lastRow, 0, 50, 0});
    // count() is asked first because operator[] would insert a missing column with width 0 in
    // place of the default 10.
    for (int c = 1; c <= 50; ++c) out += static_cast<char>(widths.count(c) ? widths[c] : 10);
    return out;
}

// Real80 values as their ten bytes: significand low byte first, then sign and exponent.
const std::string kOne = Bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F});
// 2.5 is 1.25 x 2^1: the top significand byte 0xA0 is binary 1.01, and the exponent is 16383 + 1 =
// 0x4000. These constants must stay above the file images built from them, since namespace-scope
// strings in one source file are initialised in order of definition.
const std::string kTwoAndHalf = Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0x40});
// -3 is -1.5 x 2^1: 0xC0 is binary 1.1, and the sign is the top bit of the last byte, turning
// 0x4000 into 0xC000.
const std::string kMinusThree = Bytes({0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0xC0});

// A1 = 1 in format 0x63, C1 = A1+B1 with the stored value 2.5 and error status,
// D1 = "X", B3 = "ABC", column B 12 wide.
const std::string kMixedFile =
    FixedPart(4, 3, {{2, 12}}) + Bytes({4, 0, 1, 0, 0x42, 4, 0, /*image*/ 0, 0, 1}) + "X" +
    Bytes({3, 0, 1, 0, 0x42, 18, 0, /*image*/ 1, 2}) + kTwoAndHalf + Bytes({5}) + "A1+B1" +
    Bytes({1, 0, 1, 0, 0x63, 12, 0, /*image*/ 0, 1}) + kOne +
    Bytes({2, 0, 3, 0, 0x42, 6, 0, /*image*/ 0, 0, 3}) + "ABC";

// Builds in memory the sheet that kMixedFile describes. The cells go in as A1, C1, D1, B3 while
// the file lists D1, C1, A1, B3 (rows downwards, each from right to left), so a comparison of the
// two also proves that the record order does not follow the order of entry.
void BuildMixedSheet() {
    sheet.columnWidths[2] = 12;
    PutNumber(1, 1, 1.0_r80);
    sheet.formats[1][1] = 0x63;
    // The stored 2.5 does not match what A1+B1 gives with A1 = 1 and B1 empty, so a recalculation
    // during save or load would show up.
    PutFormula(3, 1, "A1+B1", 2.5_r80, 1);
    PutText(4, 1, "X");
    PutText(2, 3, "ABC");
}

// The span only views the string's storage, so the string must live until the call that takes the
// span has returned.
std::span<const std::uint8_t> AsBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Returns the record's raw bytes, so a loaded cell can be compared directly with the image part of
// its file record: status, kind (0 text, 1 number, 2 formula), then the contents. An empty
// position gives a readable marker instead of a null access.
std::string RecordImage(int column, int row) {
    const core::CellRecord* record = CellAt(column, row);
    if (record == nullptr) return "(empty)";
    return std::string(reinterpret_cast<const char*>(core::RecordBytes(record)),
                       static_cast<std::size_t>(core::RecordSize(record)));
}

class SheetFileFormat : public CommandTest {};

TEST_F(SheetFileFormat, EmptySheetIsTheFixedPartOnly) {
    sheet.columnWidths[1] = 3;
    sheet.columnWidths[50] = 77;
    std::string bytes = sheet_file::EncodeSheet();
    // 34 header bytes + 0x1A + number size + 4 for the extent + 2 for the width count + 50 widths
    // = 92.
    EXPECT_EQ(bytes.size(), 92u);
    EXPECT_EQ(bytes, FixedPart(1, 1, {{1, 3}, {50, 77}}));
}

TEST_F(SheetFileFormat, WritesEveryKindWithFormatsStatusAndRecordOrder) {
    BuildMixedSheet();
    EXPECT_EQ(sheet_file::EncodeSheet(), kMixedFile);
}

TEST_F(SheetFileFormat, LoadGivesBackTheStoredCellsWithoutRecalculating) {
    // E5 lies outside the file's extent of D3, so finding it empty afterwards proves that loading
    // replaces the old sheet and does not merge into it.
    PutNumber(5, 5, 7.0_r80);
    // This and the next settings are the opposite of what a load must leave, so each check below
    // fails if the load forgets to reset its value.
    sheet.autoRecalc = false;
    sheet.formulaView = true;
    screen::view.cursorColumn = 5;
    screen::view.cursorRow = 5;
    sheet.modified = true;

    ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(kMixedFile)));
    screen::DrawChanges();

    EXPECT_EQ(CellAt(5, 5), nullptr);
    EXPECT_EQ(RecordImage(1, 1), Bytes({0, 1}) + kOne);
    // The stale value and the error status must come back byte for byte; recalculating would have
    // replaced them.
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
    EXPECT_EQ(screen::view.cursorColumn, 1);
    EXPECT_EQ(screen::view.cursorRow, 1);
    EXPECT_FALSE(sheet.modified);
}

// A2 holds 45 characters, C2 a number: the text spills into B2 only, whether the file holds
// C2 first (as saving writes it) or A2 first.
TEST_F(SheetFileFormat, LoadedTextsSpillIntoTheEmptyPositionsOnTheirRight) {
    // The image size is 12 for a number (status, kind, ten value bytes) and 3 + 45 = 48 for the
    // text (status, kind, length, characters).
    const std::string number = Bytes({3, 0, 2, 0, 0x42, 12, 0, 0, 1}) + kMinusThree;
    const std::string longText = Bytes({1, 0, 2, 0, 0x42, 48, 0, 0, 0, 45}) + std::string(45, 'T');
    // With the text first, C2 is still empty when A2 is read, so the spill has to come out right
    // whatever is read later. The second round also loads over the sheet left by the first.
    for (const std::string& records : {number + longText, longText + number}) {
        ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(FixedPart(4, 2) + records)));
        EXPECT_EQ(sheet.formats[2][2], 0x42 | format::kSpilled);
        // At ten characters a column, 45 would reach E2 if nothing were in the way. C2 stops the
        // text, so D2 and E2 must stay unmarked as well.
        for (int c = 3; c <= 6; ++c) EXPECT_EQ(sheet.formats[c][2], 0x42) << c;
        EXPECT_EQ(RecordValue(CellAt(3, 2)), -3.0_r80);
    }
}

TEST_F(SheetFileFormat, SaveClearLoadGivesBackTheSameSheet) {
    BuildMixedSheet();
    // The last column and row, which the extent checks at the end rely on.
    PutText(50, 100, std::string(79, 'z'));
    PutText(1, 100, "Bøger og æbler på hylden"_cp);
    // 79 characters make the largest image accepted: 1 + 1 + 10 + 1 + 79 = 92 bytes. The value is
    // far outside the range of a double, so passing through one would lose it.
    PutFormula(2, 50, std::string(79, '1'), -1e4000_r80);
    // 0.1 has no exact binary form, so rounding to a shorter type on the way would change its low
    // bits and the bytes compared below.
    PutNumber(20, 7, 0.1_r80, 1);
    PutText(21, 7, "");
    sheet.formats[20][7] = 0x18;
    sheet.formats[30][30] = 0x05;  // empty positions keep no format in the file
    // Widths 4 to 53, all different and within the permitted range, so a shifted or swapped column
    // cannot go unnoticed.
    for (int c = 1; c <= core::kColumns; ++c)
        sheet.columnWidths[c] = static_cast<std::uint8_t>(3 + c);

    std::string saved = sheet_file::EncodeSheet();
    ClearSheet();
    ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(saved)));

    // Equal bytes cover everything the file stores. The format of the empty position is not in the
    // file and needs its own check below.
    EXPECT_EQ(sheet_file::EncodeSheet(), saved);
    EXPECT_EQ(core::RecordStatus(CellAt(20, 7)), 1);
    EXPECT_EQ(RecordValue(CellAt(2, 50)), -1e4000_r80);
    EXPECT_EQ(sheet.formats[30][30], format::kDefault);
    EXPECT_EQ(sheet.lastColumn, 50);
    EXPECT_EQ(sheet.lastRow, 100);
}

// One way to alter a valid file. apply changes a copy of it in place and may also resize it;
// expected is the verdict the check must then give.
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

// The verdict depends on how far the file is readable: a wrong or short header gives NotSheetFile,
// a readable number size other than 10 gives WrongNumberSize, and faults after that, or a file
// ending before the number size, give Damaged.
const Damage kDamages[] = {
    {"header letter", [](std::string& f) { f[10] = 'a'; }, FileCheck::NotSheetFile},
    {"shorter than header", [](std::string& f) { f.resize(20); }, FileCheck::NotSheetFile},
    {"empty file", [](std::string& f) { f.clear(); }, FileCheck::NotSheetFile},
    {"number size 6", [](std::string& f) { f[35] = 6; }, FileCheck::WrongNumberSize},
    {"ends before the number size", [](std::string& f) { f.resize(35); }, FileCheck::Damaged},
    {"ends before widths", [](std::string& f) { f.resize(60); }, FileCheck::Damaged},
    {"cell column 0", [](std::string& f) { f[92] = 0; }, FileCheck::Damaged},
    {"cell column 51", [](std::string& f) { f[92] = 51; }, FileCheck::Damaged},
    {"cell row 101", [](std::string& f) { f[94] = 101; }, FileCheck::Damaged},
    {"cell row high byte", [](std::string& f) { f[95] = 1; }, FileCheck::Damaged},
    {"same position twice", [](std::string& f) { f[104] = 2; }, FileCheck::Damaged},
    {"image longer than 92", [](std::string& f) { f[97] = 93; }, FileCheck::Damaged},
    {"image shorter than text", [](std::string& f) { f[101] = 3; }, FileCheck::Damaged},
    {"image longer than text", [](std::string& f) { f[101] = 1; }, FileCheck::Damaged},
    {"number image of 11", [](std::string& f) { f[109] = 11; }, FileCheck::Damaged},
    {"kind 3", [](std::string& f) { f[100] = 3; }, FileCheck::Damaged},
    {"ends inside record head", [](std::string& f) { f.resize(110); }, FileCheck::Damaged},
    {"ends inside image", [](std::string& f) { f.pop_back(); }, FileCheck::Damaged},
    {"one stray byte", [](std::string& f) { f += '\0'; }, FileCheck::Damaged},
    {"formula text of 80",
     [](std::string& f) {
         // The size field agrees with the contents, 1 + 1 + 10 + 1 + 80 = 93, so the file is
         // refused for exceeding the limits and not for contradicting itself.
         f += Bytes({1, 0, 1, 0, 0x42, 93, 0, 0, 2}) + kOne + Bytes({80}) + std::string(80, '1');
     },
     FileCheck::Damaged},
    {"longer than any sheet", [](std::string& f) { f.resize(sheet_file::kMaxFileSize + 1, '\0'); },
     FileCheck::Damaged},
    // Not damage: the byte after the header may hold anything, and the width count is ignored.
    {"any byte at 34", [](std::string& f) { f[34] = 'x'; }, FileCheck::Valid},
    {"width count 7", [](std::string& f) { f[40] = 7; }, FileCheck::Valid},
    {"empty text",
     [](std::string& f) {
         // The smallest image: status, kind and a length of 0. A1 follows records of row 2 here,
         // so records need not come in the order saving writes them.
         f += Bytes({1, 0, 1, 0, 0x42, 3, 0, 0, 0, 0});
     },
     FileCheck::Valid},
};

TEST_F(SheetFileFormat, DamagedFilesAreRefusedAndTheSheetStays) {
    ASSERT_EQ(sheet_file::CheckSheetFile(AsBytes(kSmallFile)), FileCheck::Valid);
    // Valid has no message, and at() throws for a missing key, so the loop must skip valid cases
    // before it looks one up.
    const std::map<FileCheck, std::string> messages = {
        {FileCheck::NotSheetFile, "Det er ikke et Tavlekalk regneark."},
        {FileCheck::WrongNumberSize, "De reelle tal er i forkert format."},
        {FileCheck::Damaged, "Filen er beskadiget."},
    };
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        // Each case starts from a fresh copy, so damages do not add up.
        std::string file = kSmallFile;
        damage.apply(file);
        EXPECT_EQ(sheet_file::CheckSheetFile(AsBytes(file)), damage.expected);
        if (damage.expected == FileCheck::Valid) continue;

        // C4 lies outside the small file's extent of B2, so both the cell and the extent 3 x 4
        // show whether the refused load touched the sheet.
        PutText(3, 4, "stays");
        sheet.modified = true;
        sheet.autoRecalc = false;
        waits.clear();
        EXPECT_FALSE(sheet_file::LoadSheetImage(AsBytes(file)));
        EXPECT_EQ(core::RecordText(CellAt(3, 4)), "stays");
        EXPECT_EQ(sheet.lastColumn, 3);
        EXPECT_EQ(sheet.lastRow, 4);
        EXPECT_TRUE(sheet.modified);
        EXPECT_FALSE(sheet.autoRecalc);
        ASSERT_EQ(waits.size(), 1u);
        // Compares the beginning only, as the input line may continue after the message.
        EXPECT_EQ(waits[0].Input().substr(0, messages.at(damage.expected).size()),
                  messages.at(damage.expected));
        // Removes the marker so that the next case enters it into an empty position again.
        core::DeleteCell(3, 4, false);
    }
}

// What a hand-made file may hold beyond what saving writes: it loads, brought into range.
TEST_F(SheetFileFormat, HandMadeFilesLoadWithWidthsExtentAndStatusBroughtIntoRange) {
    // Extent 0 x 300; widths 0, 2, 78 and 255 for A to D; E5 2^-10 with 15 decimals, right
    // justified; A1 "Hej" with status 2; C7, right of and below the stored extent, the number 1.
    std::string file = FixedPart(0, 0, {{1, 0}, {2, 2}, {3, 78}, {4, 255}, {5, 20}});
    file[39] = 1;  // last row 256
    file += Bytes({1, 0, 1, 0, 0x42, 6, 0, 2, 0, 3}) + "Hej";
    // The exponent 0x3FF5 is 16383 - 10 and the significand 0x80 is 1.0, which makes 2^-10 =
    // 0.0009765625.
    file += Bytes({5, 0, 5, 0, 0x4F, 12, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xF5, 0x3F});
    file += Bytes({3, 0, 7, 0, 0x42, 12, 0, 0, 1}) + kOne;
    ASSERT_EQ(sheet_file::CheckSheetFile(AsBytes(file)), FileCheck::Valid);
    ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(file)));
    // Bringing values into range happens without any message to the user.
    EXPECT_TRUE(waits.empty());

    EXPECT_EQ(sheet.columnWidths[1], 3);
    EXPECT_EQ(sheet.columnWidths[2], 3);
    EXPECT_EQ(sheet.columnWidths[3], 77);
    // Width bytes count as unsigned: read as a signed char, 255 would be -1 and end up at the
    // lower limit 3 instead of 77.
    EXPECT_EQ(sheet.columnWidths[4], 77);
    EXPECT_EQ(sheet.columnWidths[5], 20);
    // The stored column 0 is too small for the cells, so E5 sets the extent to 5. The stored row
    // 256 is cut to the sheet's 100, although the cells end at row 7.
    EXPECT_EQ(sheet.lastColumn, 5);
    EXPECT_EQ(sheet.lastRow, 100);
    EXPECT_EQ(core::RecordStatus(CellAt(1, 1)), 1);
    // A text cell with error status shows the error word in the grid, not its own characters.
    EXPECT_EQ(formula::CellDisplayText(1, 1, formula::DisplayMode::Grid).text, "FEJ");
    EXPECT_EQ(formula::CellDisplayText(5, 5, formula::DisplayMode::Grid).text,
              "   0.000976562500000");
    EXPECT_EQ(RecordValue(CellAt(3, 7)), 1.0_r80);

    // Saved again, the file holds the values as loaded.
    const std::string saved = sheet_file::EncodeSheet();
    EXPECT_EQ(saved.substr(36, 2), Bytes({5, 0}));
    EXPECT_EQ(saved.substr(38, 2), Bytes({100, 0}));
    EXPECT_EQ(saved.substr(42, 5), Bytes({3, 3, 77, 77, 20}));
    // The status byte is now 1 where the loaded file had 2. The record is searched for by content,
    // so the check does not depend on its offset.
    EXPECT_NE(saved.find(Bytes({1, 0, 1, 0, 0x42, 6, 0, 1, 0, 3}) + "Hej"), std::string::npos);
}

TEST_F(SheetFileFormat, RunningOutOfMemoryKeepsTheCellsReadSoFar) {
    // Room for the first two records only (text "AB" at B2: 5 bytes, A2 number: 12 bytes).
    std::string file = kSmallFile + Bytes({1, 0, 3, 0, 0x42, 12, 0, 0, 1}) + kOne;
    // Raises the stored last row to 3 to cover the added A3. The row 2 expected below then shows
    // that the extent follows the cells that were kept, not the file.
    file[38] = 3;
    ClearSheet();
    core::InitCellStore(5 + 12);
    // A load cut short by memory still counts as a success: it returns true, reports the shortage
    // and leaves the sheet unmodified.
    ASSERT_TRUE(sheet_file::LoadSheetImage(AsBytes(file)));
    EXPECT_TRUE(InputLineShowed("Ikke nok hukommelse til hele regnearket."));
    EXPECT_EQ(core::RecordText(CellAt(2, 2)), "AB");
    EXPECT_NE(CellAt(1, 2), nullptr);
    EXPECT_EQ(CellAt(1, 3), nullptr);
    EXPECT_EQ(sheet.lastColumn, 2);
    EXPECT_EQ(sheet.lastRow, 2);
    EXPECT_EQ(sheet.formats[1][3], format::kDefault);
    EXPECT_FALSE(sheet.modified);
}

// A plain TEST, since the name conversions need neither a sheet nor a console.
TEST(SheetFileNames, CodePageNamesBecomeUtf8AndBack) {
    std::string utf8;
    ASSERT_TRUE(sheet_file::FileNameToUtf8("bøger.QRB"_cp, utf8));
    EXPECT_EQ(utf8, "bøger.QRB");
    ASSERT_TRUE(sheet_file::FileNameToUtf8("ÆØÅ æøå é"_cp, utf8));
    EXPECT_EQ(utf8, "ÆØÅ æøå é");
    EXPECT_EQ(sheet_file::FileNameFromUtf8("bøger.QRB"), "bøger.QRB"_cp);
    // Characters the code page lacks, and broken UTF-8, show as '?'.
    EXPECT_EQ(sheet_file::FileNameFromUtf8("a€b\xff.QRB"), "a?b?.QRB");
    // The edges of the control range: 0, 1, the last code below space, and delete. Adding a char
    // to a std::string keeps the zero byte, which a C string would lose.
    for (char control : {'\0', '\x01', '\x1f', '\x7f'}) {
        EXPECT_FALSE(sheet_file::FileNameToUtf8(std::string("a") + control, utf8));
    }
}

}  // namespace

}  // namespace commands
