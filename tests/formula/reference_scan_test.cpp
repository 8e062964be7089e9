// The reference scan and the rewriting of references in formula texts: the moves of inserting
// and deleting columns and rows, the copy commands' advance, and the 79-character limit.
#include "formula/reference_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace formula {

using core::kMaxTextLength;

namespace {

// A text of exactly 79 characters: the start, then "+1" pairs and a last "1" or "+1".
std::string Fill79(std::string start) {
    while (start.size() + 2 <= kMaxTextLength) start += "+1";
    // An odd start reaches 79 by pairs alone. An even one such as "Z5" stops at 78, and the extra
    // "1" makes its last number 11.
    if (start.size() < kMaxTextLength) start += "1";
    return start;
}

// The start expected here counts from the beginning of the text, not from the position where the
// search begins: "A007+B1" searched from 4 gives 5. At most three digits are taken, so "A1000"
// yields A100 and leaves a 0 behind. The row must then lie in 1 to 100, and a failing number is
// not shortened to fit: A101 is not read as A10.
TEST(FindReference, TriesEveryCharacterAndTakesAReferenceWhole) {
    struct Case {
        const char* text;
        int from;
        bool found;
        int start, letters, digits, column, row;
    } cases[] = {
        {"A1", 0, true, 0, 1, 1, 1, 1},
        {"2*AX100", 0, true, 2, 2, 3, 50, 100},
        {"A007+B1", 0, true, 0, 1, 3, 1, 7},
        {"A007+B1", 4, true, 5, 1, 1, 2, 1},
        {"1E5", 0, true, 1, 1, 1, 5, 5},       // an exponent reads as a reference
        {"AY1", 0, true, 1, 1, 1, 25, 1},     // AY is no column; Y1 inside it is a reference
        {"SQRT(B2)", 0, true, 5, 1, 1, 2, 2},  // no function name reads as one
        {"A0+A101", 0, false, 0, 0, 0, 0, 0},
        {"A1000", 0, true, 0, 1, 3, 1, 100},
        {"", 0, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const FoundReference ref = FindReference(c.text, c.from);
        EXPECT_EQ(ref.found, c.found) << c.text;
        // Where nothing is found, the other fields are not checked.
        if (!c.found || !ref.found) continue;
        EXPECT_EQ(ref.start, c.start) << c.text;
        EXPECT_EQ(ref.letters, c.letters) << c.text;
        EXPECT_EQ(ref.digits, c.digits) << c.text;
        EXPECT_EQ(ref.column, c.column) << c.text;
        EXPECT_EQ(ref.row, c.row) << c.text;
    }
}

// Inserting at k moves references at k or beyond up by one; deleting k moves those beyond k down
// by one and leaves k itself as it is. A moved reference is written afresh, in capitals and
// without leading zeros (c3 to D3, A007 to A8), while an unmoved one keeps its spelling, as b2
// does. The search goes on after the reference just written: otherwise the Y5 inside the new AY5
// would be found and moved again.
TEST(ShiftMove, RewritesReferencesBeforeInsideAndAfterTheMovedRange) {
    struct Case {
        const char* formula;
        ShiftKind kind;
        int k;
        const char* expected;
    } cases[] = {
        {"B1*C1", ShiftKind::InsertColumn, 3, "B1*D1"},
        {"B1*C1", ShiftKind::InsertColumn, 2, "C1*D1"},
        {"B1*C1", ShiftKind::InsertColumn, 4, "B1*C1"},
        {"Z7", ShiftKind::InsertColumn, 1, "AA7"},
        {"AA7", ShiftKind::DeleteColumn, 1, "Z7"},
        {"D5*2", ShiftKind::DeleteColumn, 2, "C5*2"},
        {"A3+B3+C3", ShiftKind::DeleteColumn, 2, "A3+B3+B3"},  // B now names what moved in
        {"AX5+A1", ShiftKind::InsertColumn, 1, "AY5+B1"},      // past the edge: no reference
        {"A1:F1", ShiftKind::DeleteColumn, 3, "A1:E1"},
        {"A1:F1", ShiftKind::InsertColumn, 1, "B1:G1"},
        {"SQRT(B2)+ABS(C3)", ShiftKind::InsertColumn, 1, "SQRT(C2)+ABS(D3)"},
        {"A1*2E10", ShiftKind::InsertColumn, 5, "A1*2F10"},
        {"A1*2E10", ShiftKind::InsertColumn, 6, "A1*2E10"},
        {"A99", ShiftKind::InsertRow, 50, "A100"},
        {"A100", ShiftKind::InsertRow, 100, "A101"},
        {"A007+B1", ShiftKind::InsertRow, 1, "A8+B2"},
        {"A09", ShiftKind::InsertRow, 9, "A10"},
        {"A1:A20", ShiftKind::InsertRow, 10, "A1:A21"},
        {"A5+A10+A15", ShiftKind::DeleteRow, 10, "A5+A10+A14"},
        {"B10", ShiftKind::DeleteRow, 5, "B9"},
        {"B10", ShiftKind::DeleteRow, 10, "B10"},
        {"b2+c3", ShiftKind::InsertColumn, 3, "b2+D3"},
        {"1+2", ShiftKind::InsertRow, 1, "1+2"},
    };
    for (const Case& c : cases) {
        const RewrittenFormula result = MoveReferences(c.formula, ShiftMove(c.kind, c.k));
        EXPECT_EQ(result.text.View(), c.expected) << c.formula << " at " << c.k;
        // The changed flag must agree with the text: deleting row 10 leaves "B10" as it was, so
        // nothing counts as changed.
        EXPECT_EQ(result.changed, std::string(c.formula) != c.expected) << c.formula;
        EXPECT_FALSE(result.overflowed) << c.formula;
    }
}

// Rewriting runs from left to right and ends at the first reference that does not fit. In "A9+A1"
// the A9 would need an 80th character, so A1 stays too, although A2 would have fitted. Moves made
// before that point are kept.
TEST(ShiftMove, AFormulaWithNoRoomForALongerReferenceStopsWhereItWouldGrow) {
    struct Case {
        std::string formula;
        ShiftKind kind;
        std::string expected;
        bool overflowed;
    } cases[] = {
        // B1 becomes C1 first; Z5 cannot become AA5 in 79 characters.
        {Fill79("B1+Z5"), ShiftKind::InsertColumn, Fill79("C1+Z5"), true},
        {Fill79("A9+A1"), ShiftKind::InsertRow, Fill79("A9+A1"), true},
        {Fill79("B99"), ShiftKind::InsertRow, Fill79("B99"), true},
        // Growing to exactly 79 is fine.
        {Fill79("Z5").substr(0, 78), ShiftKind::InsertColumn, "AA5" + Fill79("Z5").substr(2, 76),
         false},
        // Leading zeros go with the old digits, so this one keeps its length.
        {Fill79("A09"), ShiftKind::InsertRow, Fill79("A10"), false},
        {Fill79("AA1"), ShiftKind::DeleteColumn, "Z1" + Fill79("AA1").substr(3), false},
    };
    for (const Case& c : cases) {
        // Every case shifts at 1, so each reference in the texts is due to move.
        const RewrittenFormula result = MoveReferences(c.formula, ShiftMove(c.kind, 1));
        EXPECT_EQ(result.text.View(), c.expected) << c.formula;
        EXPECT_EQ(result.overflowed, c.overflowed) << c.formula;
        // The limit holds for an overflowed result as well; the AA1 case even shrinks to 78.
        EXPECT_LE(result.text.length, kMaxTextLength);
    }
}

// Bit 0 of the selection stands for the first reference found, bit 1 for the second, counted as
// the scan finds them. The E5 in "2*1E5+A1" therefore takes bit 0, and 0b10 is needed to move A1
// alone. The two ends of a range count separately, so A1:A5 moves whole with 0b11. There is no
// stop at the sheet's edge: A100 goes down to A101.
TEST(AdvanceReferences, MovesOnlyTheChosenReferencesOneRowOrColumn) {
    struct Case {
        const char* formula;
        CopyDirection direction;
        AdjustSelection selection;
        const char* expected;
    } cases[] = {
        {"B1*C1", CopyDirection::Down, 0b01, "B2*C1"},
        {"A2+A3", CopyDirection::Right, 0b01, "B2+A3"},
        {"A2+A3", CopyDirection::Right, 0b10, "A2+B3"},
        {"A9*2", CopyDirection::Down, 0b1, "A10*2"},
        {"2*1E5+A1", CopyDirection::Down, 0b11, "2*1E6+A2"},
        {"2*1E5+A1", CopyDirection::Down, 0b10, "2*1E5+A2"},
        {"A1:A5", CopyDirection::Down, 0b11, "A2:A6"},
        {"Z1", CopyDirection::Right, 0b1, "AA1"},
        {"A100", CopyDirection::Down, 0b1, "A101"},
        {"A1+B1", CopyDirection::Down, 0, "A1+B1"},
    };
    for (const Case& c : cases) {
        const RewrittenFormula result = AdvanceReferences(c.formula, c.direction, c.selection);
        EXPECT_EQ(result.text.View(), c.expected) << c.formula;
        EXPECT_FALSE(result.overflowed);
    }
    // Both references are chosen, but only A1 can move within 79 characters. Z5 would become AA5,
    // so the result is marked overflowed and keeps B1 from the first step.
    const RewrittenFormula full =
        AdvanceReferences(Fill79("A1+Z5"), CopyDirection::Right, 0b11);
    EXPECT_TRUE(full.overflowed);
    EXPECT_EQ(full.text.View(), Fill79("B1+Z5"));
}

}  // namespace

}  // namespace formula
