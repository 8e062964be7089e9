#pragma once

// The program's part when the graphics kit fails and ends the program: the work is not lost.

namespace app {

// The kit's error handler, installed at start-up: with unsaved changes, back in text mode,
// the kit's two lines at the top of the screen, then "Gem regnearket?" and the save prompt as
// at Quit; a save that fails asks again. The kit ends the program when it returns.
void OfferSaveAtKitError(int code);

}  // namespace app
