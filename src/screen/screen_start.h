#pragma once

// The sheet screen's start: the video detected, the cursor shapes chosen, the layout fitted to
// the console's height and the height hook installed.

namespace screen {

void InitScreenHelpers();

}  // namespace screen
