#pragma once
// What the terminal shows of a one-bit picture: pixel-exact through the kitty graphics protocol
// or sixel where the terminal answered for them and its cell size is known, else Unicode
// braille. The picture takes the window but its bottom row, at whole scale factors where it
// fits, else reduced to fit with a hint on the bottom row.

#include <string>
#include <string_view>

#include "console/braille_encoder.h"
#include "console/picture_fit.h"
#include "console/terminal_probe.h"

namespace terminal_graphics {

enum class PictureKind { kBraille, kSixel, kKitty };

// The window: its size in characters, the pixels of a character cell (0 when unknown) and
// the largest image the terminal takes (0 when it did not say).
struct TerminalRoom {
    int columnCount = 0, rowCount = 0;
    int cellWidth = 0, cellHeight = 0;
    int imageMaxWidth = 0, imageMaxHeight = 0;
};

// The pixel size of a cell: the terminal's cell size report, else the window's pixel size
// from the system (windowWidth x windowHeight for textColumns x textRows), else the text area
// report divided by the size the window had when it was asked (probeColumns x probeRows).
void CellSize(const ProbeAnswers& answers, int probeColumns, int probeRows, int windowWidth,
              int windowHeight, int textColumns, int textRows, int& cellWidth, int& cellHeight);

PictureKind ChooseKind(const ProbeAnswers& answers, const TerminalRoom& room);

// The largest sixel image: what the terminal reported, else 1000 x 1000 (xterm's usual
// limit; it shows nothing of a larger image).
void SixelLimit(const ProbeAnswers& answers, int& width, int& height);

// The window of textColumns x textRows (windowWidth x windowHeight pixels as the system reports
// them, 0 unknown) as a picture gets it, and the kind of picture it takes. Images are kept
// within 4096 x 4096 pixels, sixel images within the terminal's limit too.
PictureKind RoomAndKind(const ProbeAnswers& answers, int probeColumns, int probeRows,
                        int windowWidth, int windowHeight, int textColumns, int textRows,
                        TerminalRoom& room);

struct PictureScreen {
    PictureKind kind = PictureKind::kBraille;
    bool reduced = false;                 // the picture was made smaller to fit; the hint shows
    int scaleX = 1, scaleY = 1;           // pixel kinds: the whole factors used
    int shownWidth = 0, shownHeight = 0;  // the picture's pixels (or dots) as shown
    std::string image;                    // sixel or kitty: the bytes that show it at the cursor
    BrailleCells braille;                 // braille: the characters from the top left
    int hintRow = -1;                     // 0-based row of the hint, -1 none
};

PictureScreen LayOutPicture(const PictureView& picture, PictureKind kind, const TerminalRoom& room);

// The bytes that show a sixel or kitty picture at the top left of the window and leave the
// cursor where it was (a kitty picture replaces the ones shown before).
std::string ImageBytes(const PictureScreen& screen);

// The hint shown under a reduced picture, in code page 865.
std::string_view ReducedHint(PictureKind kind);

}  // namespace terminal_graphics
