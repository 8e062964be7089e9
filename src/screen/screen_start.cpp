/*
 * Sets the starting screen state that the drawing and layout code then shares.
 */
#include "screen/screen_start.h"

#include "console/console.h"
#include "screen/screen_helpers.h"
#include "screen/screen_layout.h"

namespace screen {

void InitScreenHelpers() {
    DetectVideo();
    screenHelpers.startupCursor = ExchangeCursorShape(screenHelpers.hiddenCursor);
    screenHelpers.savedTextMode = console::state.lastMode;
    FitLayoutToScreen();  // 20 grid rows; 19 on a terminal of 24 lines
    FullWindow();
    // FollowScreenHeight compares the console's height with visibleRows + 5, so the layout is
    // fitted before the hook can run.
    console::SetHeightHook(FollowScreenHeight);
    if (screenHelpers.colorDisplay) {
        screenHelpers.normalCursor = 0x0607;
        screenHelpers.insertCursor = 0x0507;
    } else {
        screenHelpers.normalCursor = 0x0B0C;
        screenHelpers.insertCursor = 0x090C;
    }
}

}  // namespace screen
