// Inserting and deleting columns and rows and copying formulas, through the command menu of
// the real program: the cells and formulas the user sees afterwards.
#include <gtest/gtest.h>

#include <string>

#include "e2e/terminal_harness.h"

namespace {

constexpr int kStatusRow = 23;
constexpr int kPromptRow = 24;
constexpr int kInputRow = 25;

void Send(e2e::Terminal& term, const std::string& keys) {
    term.Type(keys);
    ASSERT_TRUE(term.Settle());
}

void Press(e2e::Terminal& term, const char* key, int times = 1) {
    term.Press(key, times);
    ASSERT_TRUE(term.Settle());
}

// The first four columns (width 10 each) of a sheet row as the grid shows them.
std::string Cells(const e2e::Terminal& term, int row) {
    return term.Text(4, row + 2, 40);
}

std::string Number(const char* shown) {
    std::string cell(shown);
    return std::string(10 - cell.size(), ' ') + cell;
}
const std::string kEmpty(10, ' ');

// Starts the program and types the entries into column A downwards from A1, then into B1...
// as given: each list is one column.
void StartWith(e2e::Terminal& term, std::initializer_list<std::initializer_list<const char*>> columns) {
    ASSERT_TRUE(term.Start());
    ASSERT_FALSE(term.Status().ended) << term.ScreenDump();
    int column = 0;
    for (const auto& entries : columns) {
        if (column++ > 0) Press(term, "Right");
        for (const char* entry : entries) Send(term, std::string(entry) + "\r");
        Press(term, "Home");
        for (int i = 1; i < column; ++i) Press(term, "Right");
    }
    Press(term, "Home");
}

// The input line is empty again and the status line tells the cursor cell.
void ExpectDone(const e2e::Terminal& term, const std::string& status) {
    EXPECT_EQ(term.RowText(kInputRow), std::string(80, ' ')) << term.ScreenDump();
    EXPECT_EQ(term.RowText(kStatusRow).substr(0, status.size()), status);
}

TEST(InsertDeleteCopy, F1KIInsertsAColumnAtTheCursor) {
    e2e::Terminal term;
    StartWith(term, {{"1"}, {"2"}, {"a1+b1"}});
    Press(term, "Right");
    term.Press("F1");
    Send(term, "ki");
    EXPECT_EQ(Cells(term, 1), Number("1.00") + kEmpty + Number("2.00") + Number("3.00"));
    EXPECT_EQ(term.Text(4, 2, 40), "    A         B         C         D     ");
    ExpectDone(term, "B1 Tom");
    Press(term, "Right", 2);
    EXPECT_EQ(term.RowText(kPromptRow).substr(0, 5), "A1+C1");
    EXPECT_EQ(term.Attribute(34, 3), 31);  // the cursor cell
    EXPECT_EQ(term.Attribute(24, 3), 11);
}

TEST(InsertDeleteCopy, F1KSDeletesTheCursorColumn) {
    e2e::Terminal term;
    StartWith(term, {{"1"}, {"2"}, {"5"}, {"a1+c1"}});
    Press(term, "Right");
    term.Press("F1");
    Send(term, "ks");
    EXPECT_EQ(Cells(term, 1), Number("1.00") + Number("5.00") + Number("6.00") + kEmpty);
    ExpectDone(term, "B1 Data");
    Press(term, "Right");
    EXPECT_EQ(term.RowText(kPromptRow).substr(0, 6), "A1+B1 ");
}

TEST(InsertDeleteCopy, F1RIInsertsARowAtTheCursor) {
    e2e::Terminal term;
    StartWith(term, {{"1", "2", "a1+a2"}});
    Press(term, "Down");
    term.Press("F1");
    Send(term, "ri");
    EXPECT_EQ(Cells(term, 1).substr(0, 10), Number("1.00"));
    EXPECT_EQ(Cells(term, 2).substr(0, 10), kEmpty);
    EXPECT_EQ(Cells(term, 3).substr(0, 10), Number("2.00"));
    EXPECT_EQ(Cells(term, 4).substr(0, 10), Number("3.00"));
    ExpectDone(term, "A2 Tom");
    Press(term, "Down", 2);
    EXPECT_EQ(term.RowText(kPromptRow).substr(0, 6), "A1+A3 ");
}

TEST(InsertDeleteCopy, F1RSDeletesTheCursorRow) {
    e2e::Terminal term;
    StartWith(term, {{"1", "2", "5", "a1+a3"}});
    Press(term, "Down");
    term.Press("F1");
    Send(term, "rs");
    EXPECT_EQ(Cells(term, 1).substr(0, 10), Number("1.00"));
    EXPECT_EQ(Cells(term, 2).substr(0, 10), Number("5.00"));
    EXPECT_EQ(Cells(term, 3).substr(0, 10), Number("6.00"));
    EXPECT_EQ(Cells(term, 4).substr(0, 10), kEmpty);
    ExpectDone(term, "A2 Data");
}

TEST(InsertDeleteCopy, F1KKCopiesDownAskingForEachReference) {
    const int rows = 25;
    const int statusRow = rows - 2, promptRow = rows - 1;
    e2e::Terminal term(rows);
    StartWith(term, {{"b1*c1"}, {"2", "3", "4"}, {"10"}});
    term.Press("F1");
    Send(term, "kk");
    EXPECT_EQ(term.RowText(promptRow).substr(0, 36), "Angiv sidste celle der kopieres til:");
    Send(term, "a3\r");
    EXPECT_EQ(term.RowText(statusRow).substr(0, 28), "Formel til justering: B1*C1 ");
    EXPECT_EQ(term.RowText(promptRow).substr(0, 19), "Juster denne celle?");
    EXPECT_EQ(term.Attribute(22, statusRow), 15);
    EXPECT_EQ(term.Attribute(23, statusRow), 31);  // B1 stands out
    EXPECT_EQ(term.Attribute(24, statusRow), 31);
    EXPECT_EQ(term.Attribute(25, statusRow), 15);
    Send(term, "j");
    EXPECT_EQ(term.Attribute(23, statusRow), 15);
    EXPECT_EQ(term.Attribute(26, statusRow), 31);  // then C1
    Send(term, "n");
    EXPECT_EQ(Cells(term, 2).substr(0, 10), Number("30.00"));
    EXPECT_EQ(Cells(term, 3).substr(0, 10), Number("40.00"));
    EXPECT_EQ(term.RowText(rows), std::string(80, ' ')) << term.ScreenDump();
    EXPECT_EQ(term.RowText(statusRow).substr(0, 9), "A1 Formel");
    Press(term, "Down", 2);
    EXPECT_EQ(term.RowText(promptRow).substr(0, 6), "B3*C1 ");
}

// The 26th reference of A1+A1+...+A1 would end past column 80: the formula shows shifted left
// behind "…", the reference ending at column 78.
TEST(InsertDeleteCopy, AReferenceFarRightIsAskedAboutOnTheScreen) {
    std::string formula = "A1";
    for (int i = 1; i < 26; ++i) formula += "+A1";
    e2e::Terminal term;
    StartWith(term, {{formula.c_str()}});
    term.Press("F1");
    Send(term, "kk");
    Send(term, "a2\r");
    for (int i = 1; i < 26; ++i) Send(term, "n");
    EXPECT_EQ(term.RowText(kStatusRow),
              "Formel til justering: \u2026" + formula.substr(22) + "  ");
    EXPECT_EQ(term.Attribute(76, kStatusRow), 15);
    EXPECT_EQ(term.Attribute(77, kStatusRow), 31);
    EXPECT_EQ(term.Attribute(78, kStatusRow), 31);
    EXPECT_EQ(term.RowText(kPromptRow).substr(0, 19), "Juster denne celle?");
    term.Press("Esc");
}

// A copy that turns into a text (Y5 to Z5 to AA5 in a formula of 79 characters) stops there,
// and the status line says so until the next key.
TEST(InsertDeleteCopy, ACopyThatStopsTellsWhere) {
    std::string formula = "Y5+11";
    while (formula.size() < 79) formula += "+1";
    e2e::Terminal term;
    StartWith(term, {{formula.c_str()}});
    term.Press("F1");
    Send(term, "rk");
    Send(term, "e1\r");
    Send(term, "j");
    EXPECT_EQ(term.RowText(kStatusRow).substr(0, 23), "A1 Formel" + std::string(14, ' '));
    EXPECT_EQ(term.RowText(kStatusRow).substr(23, 50),
              "Kopieringen standsede i C1: formlen blev for lang.");
    Press(term, "Right");
    EXPECT_EQ(term.RowText(kStatusRow), "B1 Formel" + std::string(71, ' '));
}

TEST(InsertDeleteCopy, F1RKCopiesRightAndAWrongTargetIsRefused) {
    e2e::Terminal term;
    StartWith(term, {{"1", "2", "a1+a2"}, {"5"}});
    Press(term, "Down", 2);
    term.Press("F1");
    Send(term, "rk");
    Send(term, "b2\r");
    const std::string refused = "R\u00e6kkerne skal v\u00e6re ens.";
    EXPECT_EQ(term.RowText(kInputRow).substr(0, refused.size()), refused);
    Send(term, " ");
    term.Press("F1");
    Send(term, "rk");
    Send(term, "c3\r");
    Send(term, "j");
    Send(term, "n");
    EXPECT_EQ(Cells(term, 3), Number("3.00") + Number("7.00") + Number("2.00") + kEmpty);
    ExpectDone(term, "A3 Formel");
    Press(term, "Right", 2);
    EXPECT_EQ(term.RowText(kPromptRow).substr(0, 6), "C1+A2 ");
}

}  // namespace
