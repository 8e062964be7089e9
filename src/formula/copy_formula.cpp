// Stand-in until copying lands.
#include "formula/copy_formula.h"
void CopyFormulaDown(int, int) {}
void CopyFormulaRight(int, int) {}
