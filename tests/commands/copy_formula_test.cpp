// Copying a formula down and right: the questions for each reference, the adjusted copies, the
// messages, a copy that turns into a text part-way, and the store running out.
#include "commands/copy_formula.h"

#include <string>
#include <vector>

#include "command_test_support.h"
#include "console/cp865.h"
#include "formula/evaluator.h"

namespace commands {

using console::operator""_cp;

namespace memory_console = console::memory_console;

namespace format = core::format;
using core::CellAt;
using core::sheet;

namespace {

using command_test::CommandTest;
using command_test::PutFormula;
using command_test::PutNumber;
using command_test::PutText;

// A formula of exactly 79 characters: the start, then "+1" pairs and a blank.
std::string Fill79(std::string start) {
    while (start.size() + 2 <= core::kMaxTextLength) start += "+1";
    if (start.size() < core::kMaxTextLength) start += " ";
    return start;
}

class CopyFormula : public CommandTest {
  protected:
    void SetUp() override {
        CommandTest::SetUp();
        formula::InitFormulaEngine();
        // Each wait also notes which characters of the line above the prompt stand out.
        memory_console::state.onEmptyQueue = [this] {
            std::string marked;
            for (int x = 1; x <= 80; ++x)
                if (memory_console::ColorAt(x, 23) == 31)
                    marked += static_cast<char>(memory_console::CharAt(x, 23));
            highlighted.push_back(marked);
            OnEmptyQueue();
        };
    }
    static std::string Text(int column, int row) {
        const core::CellRecord* record = CellAt(column, row);
        return record == nullptr ? "(empty)" : core::RecordText(record);
    }
    static core::Real80 Value(int column, int row) {
        return core::RecordValue(CellAt(column, row));
    }
    std::vector<std::string> highlighted;
};

TEST_F(CopyFormula, DownAdvancesTheChosenReferencesOneRowPerCopy) {
    PutFormula(1, 1, "B1*C1", 0);
    PutNumber(2, 3, 4);
    PutNumber(3, 1, 5);
    replies = {"A4\r", "J", "n"};
    CopyFormulaDown(1, 1);
    EXPECT_EQ(Text(1, 2), "B2*C1");
    EXPECT_EQ(Text(1, 3), "B3*C1");
    EXPECT_EQ(Text(1, 4), "B4*C1");
    EXPECT_EQ(Value(1, 3), 20);
    EXPECT_EQ(sheet.lastRow, 4);
    EXPECT_TRUE(sheet.modified);
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[0].Prompt().substr(0, 36), "Angiv sidste celle der kopieres til:");
    EXPECT_EQ(waits[1].Row(23).substr(0, 27), "Formel til justering: B1*C1");
    EXPECT_EQ(waits[1].Prompt().substr(0, 19), "Juster denne celle?");
    EXPECT_EQ(highlighted[1], "B1");
    EXPECT_EQ(highlighted[2], "C1");
    EXPECT_EQ(memory_console::RowText(23).substr(0, 6), std::string(6, ' '));  // cleared
}

TEST_F(CopyFormula, RightAdvancesColumns) {
    PutFormula(1, 1, "A2+A3", 0);
    replies = {"C1\r", "y", "N"};
    CopyFormulaRight(1, 1);
    EXPECT_EQ(Text(2, 1), "B2+A3");
    EXPECT_EQ(Text(3, 1), "C2+A3");
    EXPECT_EQ(sheet.lastColumn, 3);
}

TEST_F(CopyFormula, AnExponentIsOfferedAsAReferenceAndAFormulaGrows) {
    PutFormula(1, 8, "2*1E5+A9", 0);
    replies = {"A10\r", "j", "j"};
    CopyFormulaDown(1, 8);
    EXPECT_EQ(highlighted[1], "E5");
    EXPECT_EQ(highlighted[2], "A9");
    EXPECT_EQ(Text(1, 9), "2*1E6+A10");
    EXPECT_EQ(Text(1, 10), "2*1E7+A11");
}

// A1+A1+...+A1 with 26 references (77 characters): the line "Formel til justering: " shows the
// formula from column 23, cut at the edge, until a reference would end past column 80; then
// the formula shifts left behind an ellipsis so that the reference ends at column 78.
TEST_F(CopyFormula, TheReferenceAskedAboutIsAlwaysOnTheScreen) {
    std::string formula = "A1";
    for (int i = 1; i < 26; ++i) formula += "+A1";
    ASSERT_EQ(formula.size(), 77u);
    PutFormula(1, 1, formula, 0);
    std::vector<int> firstMarked;  // the first highlighted column at each question
    memory_console::state.onEmptyQueue = [&] {
        int first = 0;
        for (int x = 80; x >= 1; --x)
            if (memory_console::ColorAt(x, 23) == 31) first = x;
        firstMarked.push_back(first);
        OnEmptyQueue();
    };
    replies = {"A2\r"};
    for (int i = 0; i < 26; ++i) replies.push_back("n");
    CopyFormulaDown(1, 1);
    ASSERT_EQ(waits.size(), 27u);  // the target, then one question a reference
    const std::string label = "Formel til justering: ";
    const std::string whole = label + formula.substr(0, 58);  // cut at column 80
    const struct {
        int reference, column;
        std::string line;
    } cases[] = {
        {1, 23, whole},
        {19, 77, whole},  // ends at column 78: no shift yet
        {20, 77, label + '\0' + formula.substr(4, 57)},
        {26, 77, label + '\0' + formula.substr(22) + "  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        const command_test::Wait& question = waits[static_cast<std::size_t>(c.reference)];
        EXPECT_EQ(question.Row(23), c.line);
        EXPECT_EQ(question.Prompt().substr(0, 19), "Juster denne celle?");
        EXPECT_EQ(firstMarked[static_cast<std::size_t>(c.reference)], c.column);
    }
    EXPECT_EQ(memory_console::CharAt(23, 23), ' ');  // the line is cleared afterwards
}

TEST_F(CopyFormula, ACopyThatCannotGrowBecomesATextAndTheCopyingStops) {
    const std::string formula = Fill79("Y5");
    PutFormula(1, 1, formula, 0);
    PutNumber(25, 5, 2);
    PutNumber(5, 1, 9);
    replies = {"E1\r", "j"};
    CopyFormulaRight(1, 1);
    EXPECT_EQ(Text(2, 1), Fill79("Z5"));
    ASSERT_EQ(core::RecordKind(CellAt(3, 1)), core::TextCell);
    EXPECT_EQ(Text(3, 1), Fill79("Z5"));
    EXPECT_EQ(CellAt(4, 1), nullptr);
    EXPECT_EQ(Value(5, 1), 9);
    EXPECT_EQ(Value(1, 1), 2 + 38);  // recalculated: Y5 and 38 ones
    EXPECT_EQ(Value(2, 1), 38);
    // The status line tells where it stopped, right of the cell's status.
    EXPECT_EQ(memory_console::RowText(23).substr(23),
              "Kopieringen standsede i C1: formlen blev for lang." + std::string(7, ' '));
}

TEST_F(CopyFormula, ATargetOutsideTheLineOrBeforeTheCellChangesNothing) {
    struct Case {
        bool down;
        const char* target;
        std::string_view message;
    } cases[] = {
        {true, "C5\r", "Kolonnerne skal være ens."_cp},
        {true, "B1\r", "Kolonnerne skal være ens."_cp},
        {false, "D3\r", "Rækkerne skal være ens."_cp},
        {false, "A2\r", "Rækkerne skal være ens."_cp},
    };
    for (const Case& c : cases) {
        PutFormula(2, 2, "B1+1", 0);
        sheet.modified = false;
        waits.clear();
        replies = {c.target, " "};
        if (c.down)
            CopyFormulaDown(2, 2);
        else
            CopyFormulaRight(2, 2);
        EXPECT_TRUE(InputLineShowed(c.message)) << c.target;
        EXPECT_EQ(waits.size(), 2u) << c.target;  // no question asked
        EXPECT_FALSE(sheet.modified);
        EXPECT_EQ(sheet.lastColumn, 2);
        EXPECT_EQ(sheet.lastRow, 2);
    }
}

TEST_F(CopyFormula, EscOrASourceThatIsNoFormulaCopiesNothing) {
    PutFormula(1, 1, "B1+1", 0);
    PutNumber(2, 2, 3);
    PutText(3, 3, "abc");
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"\x1b"}, std::vector<std::string>{"A3\r", "\x1b"}}) {
        waits.clear();
        replies = {keys.begin(), keys.end()};
        CopyFormulaDown(1, 1);
        EXPECT_EQ(waits.size(), keys.size());
        EXPECT_EQ(CellAt(1, 2), nullptr);
        // The cell status line shows only its short text afterwards: no formula is left there.
        EXPECT_EQ(memory_console::RowText(23), std::string(80, ' '));
    }
    waits.clear();
    CopyFormulaDown(2, 2);
    CopyFormulaRight(3, 3);
    CopyFormulaRight(4, 4);
    EXPECT_TRUE(waits.empty());
    EXPECT_FALSE(sheet.modified);
}

TEST_F(CopyFormula, TheCellItselfAsTargetCopiesNothingButRecalculates) {
    PutNumber(2, 1, 6);
    PutFormula(1, 1, "B1*2", 0);
    replies = {"A1\r", "n"};
    CopyFormulaDown(1, 1);
    EXPECT_EQ(Value(1, 1), 12);
    EXPECT_EQ(CellAt(1, 2), nullptr);
}

TEST_F(CopyFormula, ACopyOverATextClearsItsSpillAndKeepsTheExtent) {
    PutFormula(1, 1, "A5", 0);
    PutText(2, 1, "a text of twenty-five ch.");
    PutText(1, 2, "a text of twenty-five ch.");
    ASSERT_NE(sheet.formats[3][1] & format::kSpilled, 0);
    replies = {"C1\r", "n"};
    CopyFormulaRight(1, 1);
    EXPECT_EQ(Text(2, 1), "A5");
    EXPECT_EQ(Text(3, 1), "A5");
    EXPECT_EQ(sheet.formats[4][1] & format::kSpilled, 0);
    replies = {"A2\r", "n"};
    CopyFormulaDown(1, 1);
    EXPECT_EQ(Text(1, 2), "A5");
    EXPECT_EQ(sheet.formats[2][2] & format::kSpilled, 0);
    EXPECT_EQ(sheet.lastColumn, 3);
    EXPECT_EQ(sheet.lastRow, 2);
}

TEST_F(CopyFormula, WhenTheStoreRunsOutTheCopiesMadeStayAndAreCalculated) {
    core::InitCellStore(12 + 3 * (13 + 4));  // B1, the formula and two copies
    PutNumber(2, 1, 5);
    PutFormula(1, 1, "B1+1", 0);
    replies = {"A6\r", "n", " "};
    CopyFormulaDown(1, 1);
    EXPECT_TRUE(InputLineShowed("Ikke nok hukommelse !"));
    EXPECT_EQ(Value(1, 2), 6);
    EXPECT_EQ(Value(1, 3), 6);
    EXPECT_EQ(CellAt(1, 4), nullptr);
    EXPECT_EQ(sheet.lastRow, 3);
    EXPECT_EQ(core::CellStoreFreeBytes(), 0u);
}

}  // namespace

}  // namespace commands
