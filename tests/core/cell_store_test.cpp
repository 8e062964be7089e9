#include "core/cell_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define STORE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STORE_TEST_ASAN 1
#endif
#endif
#ifdef STORE_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "support/memory_screen.h"
#include "support/sheet_cells.h"
#include "support/real80_literal.h"

namespace core {

namespace {

class CellStoreTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetSheet(); }
    void TearDown() override {
        DeleteAllCells();
        InitCellStore();
        ResetSheet();
    }
};

TEST_F(CellStoreTest, RecordsTakeExactlyTheirContentSize) {
    InitCellStore(1000);
    EXPECT_EQ(CellStoreFreeBytes(), 1000u);

    ASSERT_TRUE(NewTextCell(1, 1, "abc"));
    EXPECT_EQ(CellStoreFreeBytes(), 1000u - 6);
    ASSERT_TRUE(NewNumberCell(2, 1, -2.5_r80));
    EXPECT_EQ(CellStoreFreeBytes(), 1000u - 6 - 12);
    ASSERT_TRUE(NewFormulaCell(3, 1, "A1+B2", 7.0_r80));
    EXPECT_EQ(CellStoreFreeBytes(), 1000u - 6 - 12 - 18);
    ASSERT_TRUE(NewTextCell(4, 1, ""));
    EXPECT_EQ(CellStoreFreeBytes(), 1000u - 6 - 12 - 18 - 3);

    // The bytes are the file image: status 0, kind, payload.
    const std::uint8_t text[] = {0, TextCell, 3, 'a', 'b', 'c'};
    EXPECT_EQ(std::memcmp(RecordBytes(CellAt(1, 1)), text, sizeof text), 0);
    EXPECT_EQ(RecordStatus(CellAt(2, 1)), 0);
    EXPECT_EQ(RecordKind(CellAt(2, 1)), NumberCell);
    EXPECT_EQ(RecordValue(CellAt(2, 1)), -2.5_r80);
    EXPECT_EQ(RecordKind(CellAt(3, 1)), FormulaCell);
    EXPECT_EQ(RecordValue(CellAt(3, 1)), 7.0_r80);
    EXPECT_EQ(RecordText(CellAt(3, 1)), "A1+B2");
    EXPECT_EQ(RecordSize(CellAt(3, 1)), 18);

    // Records sit side by side without gaps or headers.
    EXPECT_EQ(RecordBytes(CellAt(2, 1)), RecordBytes(CellAt(1, 1)) + 6);
    EXPECT_EQ(RecordBytes(CellAt(3, 1)), RecordBytes(CellAt(2, 1)) + 12);
}

TEST_F(CellStoreTest, TextsLongerThan79AreCut) {
    InitCellStore(1000);
    std::string longText(100, 'x');
    ASSERT_TRUE(NewTextCell(1, 1, longText));
    ASSERT_TRUE(NewFormulaCell(1, 2, longText, 1.0_r80));
    EXPECT_EQ(RecordText(CellAt(1, 1)), std::string(79, 'x'));
    EXPECT_EQ(RecordText(CellAt(1, 2)), std::string(79, 'x'));
    EXPECT_EQ(CellStoreFreeBytes(), 1000u - 82 - 92);
}

TEST_F(CellStoreTest, ExhaustionFailsAndChangesNothing) {
    InitCellStore(30);
    ASSERT_TRUE(NewNumberCell(1, 1, 1));
    ASSERT_TRUE(NewNumberCell(1, 2, 2));
    EXPECT_EQ(CellStoreFreeBytes(), 6u);

    EXPECT_FALSE(NewNumberCell(1, 3, 3));
    EXPECT_FALSE(NewTextCell(1, 3, "abcd"));
    EXPECT_FALSE(NewFormulaCell(1, 3, "", 0));
    EXPECT_EQ(CellAt(1, 3), nullptr);
    EXPECT_EQ(CellStoreFreeBytes(), 6u);

    // The last bytes are still usable exactly.
    ASSERT_TRUE(NewTextCell(1, 3, "abc"));
    EXPECT_EQ(CellStoreFreeBytes(), 0u);
    EXPECT_FALSE(NewTextCell(1, 4, ""));
    EXPECT_EQ(CellAt(1, 4), nullptr);
    EXPECT_EQ(RecordValue(CellAt(1, 2)), 2.0_r80);

    // Freed bytes come back for the next record.
    DeleteCell(1, 1, false);
    EXPECT_EQ(CellStoreFreeBytes(), 12u);
    EXPECT_FALSE(NewFormulaCell(1, 4, "", 4));  // 13 bytes
    EXPECT_TRUE(NewNumberCell(1, 4, 4));
    EXPECT_EQ(CellStoreFreeBytes(), 0u);
}

TEST_F(CellStoreTest, EmptyStoreRefusesEveryRecord) {
    InitCellStore(0);
    EXPECT_EQ(CellStoreFreeBytes(), 0u);
    EXPECT_FALSE(NewTextCell(1, 1, ""));
    EXPECT_FALSE(NewNumberCell(1, 1, 0));
    EXPECT_EQ(CellAt(1, 1), nullptr);
}

TEST_F(CellStoreTest, FreedNeighboursMergeIntoOneRun) {
    // Ten 3-byte records fill the store; freed in scattered order they must merge again so
    // that one record of all 30 bytes fits.
    InitCellStore(30);
    for (int r = 1; r <= 10; ++r) ASSERT_TRUE(NewTextCell(1, r, ""));
    for (int r : {4, 9, 1, 6, 2, 10, 3, 8, 5, 7}) DeleteCell(1, r, false);
    EXPECT_EQ(CellStoreFreeBytes(), 30u);
    ASSERT_TRUE(NewTextCell(1, 1, std::string(27, 'x')));
    EXPECT_EQ(CellStoreFreeBytes(), 0u);
}

TEST_F(CellStoreTest, RecordSkipsAGapTooSmallForIt) {
    InitCellStore(40);
    ASSERT_TRUE(NewNumberCell(1, 1, 1));  // bytes 0..11
    ASSERT_TRUE(NewTextCell(1, 2, ""));   // 12..14
    ASSERT_TRUE(NewNumberCell(1, 3, 3));  // 15..26
    DeleteCell(1, 2, false);              // a 3-byte gap, 13 bytes free at the end
    ASSERT_TRUE(NewNumberCell(1, 4, 4));
    EXPECT_EQ(RecordBytes(CellAt(1, 4)), RecordBytes(CellAt(1, 3)) + 12);
    ASSERT_TRUE(NewTextCell(1, 5, ""));
    EXPECT_EQ(RecordBytes(CellAt(1, 5)), RecordBytes(CellAt(1, 1)) + 12);
    EXPECT_EQ(CellStoreFreeBytes(), 1u);
}

TEST_F(CellStoreTest, AFragmentedStoreIsCompactedWhenTheFreeBytesWouldHoldTheRecord) {
    // Ten numbers fill 120 bytes; every second one deleted leaves five 12-byte holes.
    InitCellStore(120);
    for (int r = 1; r <= 10; ++r) ASSERT_TRUE(NewNumberCell(1, r, r));
    const std::uint8_t* base = RecordBytes(CellAt(1, 1));
    for (int r = 1; r <= 10; r += 2) DeleteCell(1, r, false);
    EXPECT_EQ(CellStoreFreeBytes(), 60u);

    // 33 bytes fit in no hole, but in the 60 free ones once the records have moved together.
    ASSERT_TRUE(NewFormulaCell(2, 1, std::string(20, 'F'), 9));
    EXPECT_EQ(CellStoreFreeBytes(), 60u - 33);
    for (int r = 2; r <= 10; r += 2) {
        SCOPED_TRACE(r);
        EXPECT_EQ(RecordBytes(CellAt(1, r)), base + 12 * (r / 2 - 1));
        EXPECT_EQ(RecordValue(CellAt(1, r)), r);
    }
    EXPECT_EQ(RecordBytes(CellAt(2, 1)), base + 60);
    EXPECT_EQ(RecordText(CellAt(2, 1)), std::string(20, 'F'));

    // The remaining 27 bytes take exactly one more record of that size and nothing larger.
    EXPECT_FALSE(NewTextCell(3, 1, std::string(25, 't')));
    EXPECT_EQ(CellAt(3, 1), nullptr);
    ASSERT_TRUE(NewTextCell(3, 1, std::string(24, 't')));
    EXPECT_EQ(CellStoreFreeBytes(), 0u);

    // A text taken from a record that moves is copied before it moves.
    DeleteCell(1, 2, false);
    DeleteCell(1, 6, false);
    const CellRecord* source = CellAt(2, 1);
    ASSERT_TRUE(NewTextCell(3, 2, std::string_view(
                                      reinterpret_cast<const char*>(RecordBytes(source)) + 13, 20)));
    EXPECT_EQ(RecordText(CellAt(3, 2)), std::string(20, 'F'));
    EXPECT_EQ(RecordText(CellAt(2, 1)), std::string(20, 'F'));
    EXPECT_EQ(RecordText(CellAt(3, 1)), std::string(24, 't'));
    EXPECT_EQ(CellStoreFreeBytes(), 1u);
#ifdef STORE_TEST_ASAN
    // After a compaction the free bytes are poisoned again.
    DeleteCell(3, 2, false);
    EXPECT_NE(__asan_region_is_poisoned(const_cast<std::uint8_t*>(base) + 120 - 24, 1), nullptr);
#endif
}

TEST_F(CellStoreTest, BytesHeldOutsideTheSheetAreNeverMoved) {
    // A record that no position refers to any more cannot follow a move: no compaction then.
    InitCellStore(48);
    for (int r = 1; r <= 4; ++r) ASSERT_TRUE(NewNumberCell(1, r, r));
    DeleteCell(1, 1, false);
    DeleteCell(1, 3, false);
    sheet.cells[1][4] = nullptr;  // bytes 36..47 still in use, referred to by nothing
    EXPECT_FALSE(NewTextCell(1, 5, std::string(20, 'x')));  // 23 of 24 free, in two runs
    EXPECT_EQ(CellAt(1, 5), nullptr);
    EXPECT_EQ(CellStoreFreeBytes(), 24u);
}

TEST_F(CellStoreTest, DefaultStoreHoldsAFullSheetAndEmptiesToItsStartingFigure) {
    InitCellStore();
    const std::size_t start = 655360;
    EXPECT_EQ(CellStoreFreeBytes(), start);
    const std::string largest(79, 'F');
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) ASSERT_TRUE(NewFormulaCell(c, r, largest, 1));
    EXPECT_EQ(CellStoreFreeBytes(), 195360u);  // 655360 - 5000 * 92
    DeleteAllCells();
    EXPECT_EQ(CellStoreFreeBytes(), start);

    // Mixed sizes, deleted in an order that leaves gaps, refilled and emptied again.
    for (int c = 1; c <= kColumns; ++c)
        for (int r = 1; r <= kRows; ++r) {
            int kind = (c * 7 + r * 3) % 3;
            std::string text(static_cast<std::size_t>((c * r) % 80), 't');
            bool made = kind == 0   ? NewTextCell(c, r, text)
                        : kind == 1 ? NewNumberCell(c, r, r)
                                    : NewFormulaCell(c, r, text, c);
            ASSERT_TRUE(made);
        }
    for (int c = 1; c <= kColumns; ++c)
        for (int r = (c % 2) + 1; r <= kRows; r += 2) DeleteCell(c, r, false);
    for (int c = 1; c <= kColumns; ++c)
        for (int r = (c % 2) + 1; r <= kRows; r += 2) ASSERT_TRUE(NewNumberCell(c, r, 0));
    DeleteAllCells();
    EXPECT_EQ(CellStoreFreeBytes(), start);
    EXPECT_TRUE(NewTextCell(1, 1, largest));
}

#ifdef STORE_TEST_ASAN
// Under AddressSanitizer a released record can no longer be read: a stale pointer is reported
// instead of reading whatever record took its place.
TEST_F(CellStoreTest, ReleasedRecordsArePoisonedUnderAddressSanitizer) {
    InitCellStore(1000);
    ASSERT_TRUE(NewFormulaCell(1, 1, "A2+A3", 1.0_r80));
    ASSERT_TRUE(NewTextCell(2, 1, "live"));
    const std::uint8_t* formula = RecordBytes(sheet.cells[1][1]);
    const std::uint8_t* text = RecordBytes(sheet.cells[2][1]);
    EXPECT_EQ(__asan_region_is_poisoned(const_cast<std::uint8_t*>(formula), 18), nullptr);
    DeleteCell(1, 1, false);
    EXPECT_NE(__asan_region_is_poisoned(const_cast<std::uint8_t*>(formula), 16), nullptr);
    EXPECT_EQ(__asan_region_is_poisoned(const_cast<std::uint8_t*>(text), 7), nullptr);
    ASSERT_TRUE(NewNumberCell(1, 1, 2.0_r80));
    EXPECT_EQ(__asan_region_is_poisoned(RecordBytes(sheet.cells[1][1]), 12), nullptr);
}
#endif

}  // namespace

}  // namespace core
