/*
 * Folds one change into another: sets and flags are united, the lower moved line wins, and a later
 * width or place replaces the earlier.
 */
#include "operations/outcome.h"

namespace operations {

using core::sheet;

namespace {

// 0 means none, so Lower(0, 7) is 7.
int Lower(int a, int b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return a < b ? a : b;
}

}  // namespace

void Change::Merge(const Change& other) {
    cells |= other.cells;
    rows |= other.rows;
    rowsFrom = Lower(rowsFrom, other.rowsFrom);
    columnsFrom = Lower(columnsFrom, other.columnsFrom);
    if (other.widthOf != 0) widthOf = other.widthOf;
    formulas = formulas || other.formulas;
    sheet = sheet || other.sheet;
    if (other.place) place = other.place;
}

}  // namespace operations
