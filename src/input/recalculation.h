#pragma once

// Recalculation as the user sees it: "Regner ..." on the input line while the pass runs, the
// parser's overflow message for each formula too deep for it, and the grid's formulas redrawn.

namespace input {

void RecalculateOnScreen();
// Automatic recalculation on or off, with its indicator; switching it on recalculates first.
void SetAutoRecalc(bool on);

}  // namespace input
