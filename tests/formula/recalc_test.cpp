#include "formula/recalc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp865.h"
#include "console/memory_backend.h"
#include "core/grid_display.h"
#include "core/screen_helpers.h"
#include "core/sheet.h"
#include "formula/cell_store.h"
#include "formula/formula_fixture.h"

namespace {

class RecalcTest : public FormulaSheetTest {
  protected:
    // Places cells the way cell entry does: the used extent grows to hold them.
    static void Grow(int column, int row) {
        if (column > sheet.lastColumn) sheet.lastColumn = static_cast<std::uint16_t>(column);
        if (row > sheet.lastRow) sheet.lastRow = static_cast<std::uint16_t>(row);
    }
    static void Number(int column, int row, Real80 value) {
        DeleteCell(column, row, false);
        ASSERT_TRUE(NewNumberCell(column, row, value));
        Grow(column, row);
    }
    static void Formula(int column, int row, const char* text, Real80 value = 0) {
        DeleteCell(column, row, false);
        ASSERT_TRUE(NewFormulaCell(column, row, text, value));
        Grow(column, row);
    }
    static void Text(int column, int row, const char* text) {
        DeleteCell(column, row, false);
        ASSERT_TRUE(NewTextCell(column, row, text));
        Grow(column, row);
    }
    static Real80 Value(int column, int row) { return RecordValue(CellAt(column, row)); }
    static int Status(int column, int row) { return RecordStatus(CellAt(column, row)); }
};

TEST_F(RecalcTest, ForwardChainSettlesInOnePass) {
    Number(2, 1, 1);
    Formula(1, 1, "B1+1");
    Formula(3, 1, "A1+1");
    Number(2, 1, 5);
    RecalculateSheet();
    EXPECT_EQ(Value(1, 1), 6);
    EXPECT_EQ(Value(3, 1), 7);
}

TEST_F(RecalcTest, BackwardChainNeedsOnePassPerLink) {
    Number(3, 1, 1);
    Formula(1, 1, "B1", 1);
    Formula(2, 1, "C1", 1);
    Number(3, 1, 2);
    RecalculateSheet();
    EXPECT_EQ(Value(2, 1), 2);
    EXPECT_EQ(Value(1, 1), 1);
    RecalculateSheet();
    EXPECT_EQ(Value(1, 1), 2);
}

TEST_F(RecalcTest, OrderIsColumnByColumnTopToBottom) {
    // Column by column, A2 comes before B1 and still sees its old value; row by row it
    // would see 7.
    Formula(1, 1, "A2");
    Formula(1, 2, "B1");
    Formula(2, 1, "7");
    RecalculateSheet();
    EXPECT_EQ(Value(2, 1), 7);
    EXPECT_EQ(Value(1, 2), 0);
    EXPECT_EQ(Value(1, 1), 0);
}

TEST_F(RecalcTest, CircularFormulaIncreasesEveryPass) {
    Formula(1, 1, "A1+1");
    RecalculateSheet();
    RecalculateSheet();
    RecalculateSheet();
    EXPECT_EQ(Value(1, 1), 3);
}

TEST_F(RecalcTest, ErrorStatusComesAndGoes) {
    Text(2, 1, "Total");
    Formula(1, 1, "B1*2", 4);
    Formula(3, 1, "A1+1", 5);  // sees A1's error in the same pass
    RecalculateSheet();
    EXPECT_EQ(Status(1, 1), 1);
    EXPECT_EQ(Value(1, 1), 0);
    EXPECT_EQ(Status(3, 1), 1);
    Number(2, 1, 4);
    RecalculateSheet();
    EXPECT_EQ(Status(1, 1), 0);
    EXPECT_EQ(Value(1, 1), 8);
    EXPECT_EQ(Status(3, 1), 0);
    EXPECT_EQ(Value(3, 1), 9);
}

TEST_F(RecalcTest, FormulaThatNoLongerParsesGetsZeroWithoutError) {
    Formula(1, 1, "A2+", 9);
    SetRecordStatus(CellAt(1, 1), 1);
    Formula(1, 2, "1/0", 3);
    RecalculateSheet();
    EXPECT_EQ(Value(1, 1), 0);
    EXPECT_EQ(Status(1, 1), 0);
    EXPECT_EQ(Value(1, 2), 0);
    EXPECT_EQ(Status(1, 2), 1);
}

TEST_F(RecalcTest, OnlyFormulaCellsInsideTheUsedExtentAreTouched) {
    Number(1, 1, 3);
    SetRecordStatus(CellAt(1, 1), 1);
    Text(1, 2, "x");
    Formula(2, 1, "5", 1);
    Formula(4, 4, "6", 2);
    sheet.lastColumn = 3;  // D4 lies outside
    sheet.lastRow = 3;
    RecalculateSheet();
    EXPECT_EQ(Value(1, 1), 3);
    EXPECT_EQ(Status(1, 1), 1);
    EXPECT_EQ(Value(2, 1), 5);
    EXPECT_EQ(Value(4, 4), 2);
}

// "Regner ..." goes on the input line from column 10 and is cleared again, in colour 140;
// then the formula cells on screen are drawn again, and only they.
TEST_F(RecalcTest, ShowsItsMessageAndRedrawsFormulaCells) {
    LayoutColumnsFromFirst();
    Formula(1, 1, "2+B1");
    Number(2, 1, 5);
    SetColor(7);
    WriteAt(std::string(79, 'x'), 1, 25);
    RecalculateSheet();
    EXPECT_EQ(memory_console::RowText(25), std::string(9, 'x') + std::string(71, ' '));
    EXPECT_EQ(memory_console::ColorAt(10, 25), 140);
    EXPECT_EQ(memory_console::ColorAt(80, 25), 140);
    EXPECT_EQ(memory_console::ColorAt(9, 25), 7);
    std::string firstRow = memory_console::RowText(3);
    EXPECT_NE(firstRow.find("7.00"), std::string::npos) << firstRow;
    EXPECT_EQ(firstRow.find("5.00"), std::string::npos) << firstRow;
}

// A formula that overflows the parser stack shows the message once and gets 0; the pass goes on.
TEST_F(RecalcTest, StackOverflowMessageOncePerFormula) {
    std::vector<std::string> shown;
    memory_console::state.onEmptyQueue = [&shown] {
        shown.push_back(memory_console::RowText(25));
        memory_console::QueueKey(13);
    };
    const std::string deep = std::string(18, '(') + "A3" + std::string(18, ')');
    Formula(1, 1, deep.c_str(), 4);
    Formula(1, 2, deep.c_str(), 4);
    Formula(1, 3, "1+1");
    RecalculateSheet();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("Parser stack overflow.  Tryk på en tast for at fortsætte."_cp, 0), 0u)
        << shown[0];
    EXPECT_EQ(Value(1, 1), 0);
    EXPECT_EQ(Status(1, 1), 0);
    EXPECT_EQ(Value(1, 3), 2);
}

}  // namespace
