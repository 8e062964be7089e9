#pragma once
// The kit's demonstration picture for developers (tavlekalk --kit-demo [out.png]): windows,
// lines in every style, circles, boxes and text on the graphics screen.

#include <string>

namespace kit {

// Draws the demonstration on a started kit (InitKit), in graphics mode.
void DrawKitDemo();
// The whole run: with a file name, draws on the in-memory console and writes the picture as PNG
// (exit code 0, or 1 when the file cannot be written); without one, shows the picture in the
// terminal until a key is pressed. Returns the exit code.
int RunKitDemo(const std::string& pngPath);

}  // namespace kit
