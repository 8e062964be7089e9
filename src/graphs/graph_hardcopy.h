#pragma once
// The printer hardcopy of the graphics screen: four byte streams for the two dot-matrix
// printer models, in portrait ("lodret") and landscape ("vandret").

#include <cstdint>
#include <string>

namespace graphs {

enum DumpLayout : int {
    kMp140Portrait = 1,
    kMp140Landscape = 2,
    kMp180Portrait = 3,
    kMp180Landscape = 4,
};

// A one-bit screen picture as it is shown: packed rows from the top row down, the leftmost
// pixel in the most significant bit, width / 8 bytes a row (the width is a multiple of 8),
// 1 a set pixel. Device row y (0 at the bottom) is picture row height - 1 - y.
struct DumpPicture {
    const std::uint8_t* rows;
    int width;
    int height;
};

// The whole stream a dump of the picture sends in the layout (1 to 4); empty for another
// layout, or a picture too small to dump or larger than the high-resolution board's 720 x 344.
std::string DumpStream(int layout, const DumpPicture& picture);

// Sends the stream of the graphics screen as it is now to the printer spooler. Where none can be
// started, or where it does not take every byte, the graph program's message window says so.
void DumpGraph(int layout);

}  // namespace graphs
