#pragma once
// The sheet operations as the user sees them: their work told on the input line while it runs,
// what they changed handed to the screen, and their messages.

#include "operations/outcome.h"

namespace input {

// Tells of the work on the input line: "Regner ...", "Indsætter ..." or "Sletter ..." from
// column 10 in colour 140 (the recalculation's text seen at once and cleared after the pass),
// and "Parser stack overflow." for each formula too deep for the parser.
const operations::Feedback& ScreenFeedback();
// Hands the change to the screen for the main loop to draw and shows the messages: an error
// waits for a key over the sheet as the operation left it, a note stays on the status line.
void HandOver(const operations::Outcome& outcome);

}  // namespace input
