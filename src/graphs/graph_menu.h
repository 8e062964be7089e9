#pragma once
// The graph program: the menu "Grafmenu" with its dialogs, the graph run from the command menu's
// "Tegn" to the menu's "Quit", and the checking of the series cells.

#include <string_view>

#include "kit/menus.h"

namespace graphs {

// The entries of the menu tree: the bar and the pull-downs under "Akser", "Graftype" and "Dump".
struct GraphMenuTree {
    kit::MenuEntry bar[7];
    kit::MenuEntry axes[2];
    kit::MenuEntry types[5];  // a blank entry, then one per ChartType in order
    kit::MenuEntry dump[4];
};
extern GraphMenuTree graphMenu;
extern kit::MenuRoot* graphMenuRoot;

// Starts the kit (this reads the font file: without it the program ends with the kit's error),
// defines the menu tree and dialogs and sets every graph setting to its default.
void InitGraphModule();
// Graphics on, the chart window with its axes, the menu until "Quit"; returns in text mode.
void RunGraph();
// Defines and opens the chart window in the current settings and draws its axes; after a
// clearing the window is given the set-pixels drawing mode on a cleared background first.
void SetUpChartWindow(bool cleared = false);
// The series cells checked; when they are malformed or do not line up the error window is
// shown until a key is pressed, and the result is false.
bool ValidateSeries();
// Acts on a choice of the menu as RunGraph does; false for "Quit".
bool ActOnGraphChoice(std::string_view choice);
// The chart type, with the "<" mark in the "Graftype" pull-down moved to its caption.
void SetChartType(int type);

}  // namespace graphs
