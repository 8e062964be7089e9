// Stand-in until recalculation lands.
#include "formula/recalc.h"
void RecalculateSheet() {}
