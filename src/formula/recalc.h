#pragma once

namespace formula {

// One recalculation pass over every formula cell, column by column and top to bottom.
// onStackOverflow, when given, runs for each formula that overflows the parser's stack, at the
// moment it is evaluated.
void RecalculateSheet(void (*onStackOverflow)() = nullptr);
// The same pass with every formula evaluated from its text, as when there is no memory for a
// compiled form: the reference the compiled forms are checked against.
void RecalculateSheetFromTexts();
// Releases every compiled form kept for the formula cells (they are made again as needed).
void DropCompiledFormulas();

}  // namespace formula
