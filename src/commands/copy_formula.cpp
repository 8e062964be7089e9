// Stand-in until copying lands.
#include "commands/copy_formula.h"
void CopyFormulaDown(int, int) {}
void CopyFormulaRight(int, int) {}
