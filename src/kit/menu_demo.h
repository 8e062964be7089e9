#pragma once
// The menu kit's demonstration for developers (tavlekalk --kit-menu-demo [out.png]): a chart
// window with labelled axes and a grid under a menu bar whose coordinate-system dialog sets the
// axes, and "Tegn" draws them again.

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

// Defines the menu and draws the chart, on a started kit (InitKit) in graphics mode.
void SetUpMenuDemo();
// Runs the menu until "Quit" is chosen.
void RunMenuDemoLoop();
// The picture with the coordinate-system dialog open over the chart, made on the in-memory
// console: packed rows as SurfaceRows gives them.
std::vector<std::uint8_t> MenuDemoPicture();
// The whole run: with a file name, writes that picture as PNG (exit code 0, or 1 when the file
// cannot be written); without one, runs the menu in the terminal. Returns the exit code.
int RunMenuDemo(const std::string& pngPath);

}  // namespace kit
