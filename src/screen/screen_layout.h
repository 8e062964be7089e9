#pragma once

// The sheet screen's layout by the console's height: 20 grid rows on 25 lines, 19 on a terminal
// of 24 lines, and the tall layout of 38 grid rows on the 43 lines of the text mode with the
// 8 x 8 font. The three bottom lines always follow the grid.

namespace screen {

enum class ScreenLayout { kNormal, kTall };

inline constexpr int kTallVisibleRows = 38;

// visibleRows from the console's height: the lines less the top line, the header bar and the
// three bottom lines.
void FitLayoutToScreen();

// The settings menu's "Toggle 43-line mode": from the tall layout back to the normal one, or
// into the tall layout where the terminal can show 43 lines at that moment (else nothing
// happens). Either way the cursor is hidden and the sheet screen drawn anew with the cursor
// and window at A1.
void ToggleTallLayout();

// The layout the sheet screen is in. A screen that takes the console for a while (the graph
// module) notes it first and gives it back with ReturnToLayout, which sets the text mode and
// visibleRows without drawing (the caller then draws with ResetScreen); the tall layout comes
// back only where the terminal can still show it.
ScreenLayout CurrentLayout();
void ReturnToLayout(ScreenLayout layout);

// The console's height hook: the terminal changed size and the console's height with it. The
// three bottom lines move with the screen's bottom and the grid shows the rows that fit, the
// cell cursor kept in view: on a line more or less, and when the terminal became too small
// for the tall layout. What a key wait shows (menu, question, editor) stays on the bottom
// lines; the console's window, cursor and colour are given back to it.
void FollowScreenHeight();

}  // namespace screen
