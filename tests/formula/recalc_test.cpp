#include "formula/recalc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp865.h"
#include "console/memory_backend.h"
#include "core/cell_store.h"
#include "core/sheet.h"
#include "formula/evaluator.h"
#include "formula/formula_fixture.h"
#include "formula/reference_rewrite.h"

namespace formula {

using core::CellAt;
using core::sheet;

namespace {

class RecalcTest : public FormulaSheetTest {};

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
    core::SetRecordStatus(CellAt(1, 1), 1);
    Formula(1, 2, "1/0", 3);
    RecalculateSheet();
    EXPECT_EQ(Value(1, 1), 0);
    EXPECT_EQ(Status(1, 1), 0);
    EXPECT_EQ(Value(1, 2), 0);
    EXPECT_EQ(Status(1, 2), 1);
}

TEST_F(RecalcTest, OnlyFormulaCellsInsideTheUsedExtentAreTouched) {
    Number(1, 1, 3);
    core::SetRecordStatus(CellAt(1, 1), 1);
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

// A formula too deep for the parser's stack is reported once, as it is evaluated, and gets 0
// without an error; the pass goes on.
int overflows = 0;
void CountOverflow() {
    ++overflows;
}

TEST_F(RecalcTest, StackOverflowIsReportedOncePerFormula) {
    const std::string deep = std::string(18, '(') + "A3" + std::string(18, ')');
    Formula(1, 1, deep.c_str(), 4);
    Formula(1, 2, deep.c_str(), 4);
    Formula(1, 3, "1+1");
    overflows = 0;
    RecalculateSheet(CountOverflow);
    EXPECT_EQ(overflows, 2);
    EXPECT_EQ(Value(1, 1), 0);
    EXPECT_EQ(Status(1, 1), 0);
    EXPECT_EQ(Value(1, 3), 2);
    RecalculateSheet();  // without a listener the pass is the same
    EXPECT_EQ(Value(1, 3), 2);
}

// The formula cells' status and value bytes, position by position.
std::string FormulaResults() {
    std::string results;
    for (int c = 1; c <= core::kColumns; ++c)
        for (int r = 1; r <= core::kRows; ++r) {
            const core::CellRecord* record = CellAt(c, r);
            if (record != nullptr && core::RecordKind(record) == core::FormulaCell)
                results.append(reinterpret_cast<const char*>(core::RecordBytes(record)), 12);
        }
    return results;
}

// Unusable cells of every kind inside row and column ranges and single references, and
// formulas whose errors come and go from pass to pass while sums over them are remembered:
// passes over the compiled forms compute what evaluating the texts computes.
TEST_F(RecalcTest, CompiledPassesOverUnusableCellsMatchTheTexts) {
    const auto build = [] {
        Number(1, 1, 1);
        Text(1, 2, "x");
        Number(1, 3, 2);
        core::SetRecordStatus(CellAt(1, 3), 1);  // an error mark
        Number(1, 4, core::Infinity());          // from a damaged file
        Number(1, 5, core::DefaultNaN());
        Number(1, 6, core::Real80::FromEncoding(0x4000, 0x4000000000000000ull));  // unnormal
        Number(1, 7, 3);
        Formula(2, 1, "C1-2");      // an error while C1 is 2
        Formula(2, 2, "1/(C1-3)");  // an error while C1 is 3
        Formula(2, 3, "B1:B2");     // a sum over both, remembered until they change
        Formula(2, 4, "B1:B2+B3");
        Formula(3, 1, "C1+1");   // 1, 2, 3, 4 ...
        Formula(3, 2, "A1:C1");  // a row range over B1's error
        Formula(3, 3, "SQRT(B3)");
        Formula(3, 4, "B1*1E4000*1E4000/1E4000");  // overflows on the way
        for (int row = 1; row <= 7; ++row) {
            const std::string first = "A" + std::to_string(row);
            Formula(4, row, (first + "+1").c_str());
            Formula(5, row, (first + ":A7").c_str());
            Formula(6, row, ("A1:" + first).c_str());
        }
        // Long ranges, whose sums are remembered: one read before a cell of it changes in the
        // pass and again after, for a column (K) and a row (20).
        for (int row = 1; row <= 14; ++row) Number(11, row, row);
        Formula(11, 15, "K15+1");
        Formula(11, 16, "K15/0");  // an error in the range's column, outside it
        Formula(10, 1, "K1:K15");
        Formula(12, 1, "K1:K15");
        Formula(12, 2, "K2:K16");
        Formula(1, 21, "B20:N20");
        for (int column = 2; column <= 14; ++column) Number(column, 20, column);
        Formula(8, 20, "H20+1");
        Formula(15, 21, "B20:N20");
    };
    build();
    std::vector<std::string> compiled;
    for (int pass = 0; pass < 5; ++pass) {
        RecalculateSheet();
        compiled.push_back(FormulaResults());
    }
    DeleteAllCells();
    core::ResetSheet();
    build();
    for (int pass = 0; pass < 5; ++pass) {
        RecalculateSheetFromTexts();
        EXPECT_EQ(FormulaResults(), compiled[pass]) << "pass " << pass + 1;
    }
    EXPECT_EQ(Status(4, 1), 0);
    for (int row = 2; row <= 6; ++row) EXPECT_EQ(Status(4, row), 1) << row;
}

}  // namespace

namespace {

// A formula whose text is changed inside its record (as reference rewriting does, keeping
// the length) is evaluated by its new text at the next pass.
TEST_F(RecalcTest, ATextChangedInPlaceIsEvaluatedAnew) {
    Number(1, 1, 3);
    Number(1, 2, 4);
    Formula(2, 1, "A1*2");
    RecalculateSheet();
    EXPECT_EQ(Value(2, 1), 6);
    const core::CellRecord* record = CellAt(2, 1);
    ASSERT_TRUE(ReplaceFormulaText(2, 1, "A2*2"));
    ASSERT_EQ(CellAt(2, 1), record);  // the same length: the same record
    RecalculateSheet();
    EXPECT_EQ(Value(2, 1), 8);
    // The same text moved to another position reads the same cells there.
    Formula(3, 5, "A2*2");
    core::DeleteCell(2, 1, false);
    RecalculateSheet();
    EXPECT_EQ(Value(3, 5), 8);
    DropCompiledFormulas();
    RecalculateSheet();
    EXPECT_EQ(Value(3, 5), 8);
}

// A formula edited again and again leaves its old compiled forms behind; once they fill the
// store the kept forms are moved together, and every formula still gives its value.
TEST_F(RecalcTest, FormsKeptThroughManyEditsStillGiveTheirValues) {
    Number(1, 1, 3);
    for (int row = 1; row <= 20; ++row)
        Formula(2, row, ("A1*" + std::to_string(row) + "+SQRT(ABS(A1))/2-(A1:A1)/3").c_str());
    for (int edit = 0; edit < 3000; ++edit) {
        const std::string text =
            "1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+A1*" + std::to_string(edit % 7);
        Formula(3, 1, text.c_str());
        RecalculateSheet();
        ASSERT_EQ(Value(3, 1), 136 + 3 * (edit % 7)) << edit;
    }
    for (int row = 1; row <= 20; ++row) {
        const Evaluation direct = EvaluateFormula(core::RecordText(CellAt(2, row)));
        EXPECT_TRUE(core::Identical(Value(2, row), direct.value)) << row;
    }
}

}  // namespace

}  // namespace formula
