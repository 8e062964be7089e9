#pragma once
// What the terminal shows of a one-bit picture: pixel-exact through the kitty graphics protocol
// or sixel where the terminal answered for them and its cell size is known, else Unicode
// braille, or half blocks on the Linux console (whose fonts have no braille). The picture takes
// the window but its bottom row, at whole scale factors where it fits, else reduced to fit with
// a hint on the bottom row. Wherever the picture is not shown pixel for pixel at a whole scale,
// the texts drawn on it are shown as characters near their places (console/picture_texts.h),
// and the cells they take hide the pixels under them.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/braille_encoder.h"
#include "console/console_backend.h"
#include "console/picture_fit.h"
#include "console/picture_texts.h"
#include "console/terminal_probe.h"

namespace console {

namespace terminal_graphics {

enum class PictureKind { kBraille, kSixel, kKitty, kHalfBlocks };

// The window: its size in characters, the pixels of a character cell (0 when unknown) and
// the largest image the terminal takes (0 when it did not say); whether its characters are
// those of the Linux console.
struct TerminalRoom {
    int columnCount = 0, rowCount = 0;
    int cellWidth = 0, cellHeight = 0;
    int imageMaxWidth = 0, imageMaxHeight = 0;
    bool linuxConsole = false;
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
                        TerminalRoom& room, bool linuxConsole = false);

// Characters from the top left, row after row.
struct CharacterCells {
    int columnCount = 0, rowCount = 0;
    std::vector<char32_t> characters;
    char32_t At(int column, int row) const {
        return characters[static_cast<std::size_t>(row) * columnCount + column];
    }
};

// The picture in half blocks: each character shows 1 x 2 pixels (U+2580 the top one, U+2584
// the bottom one, U+2588 both).
CharacterCells EncodeHalfBlocks(const PictureView& picture);

struct PictureScreen {
    PictureKind kind = PictureKind::kBraille;
    bool reduced = false;                 // the picture was made smaller to fit; the hint shows
    int scaleX = 1, scaleY = 1;           // pixel kinds: the whole factors used
    int shownWidth = 0, shownHeight = 0;  // the picture's pixels (or dots) as shown
    int cellWidth = 0, cellHeight = 0;    // pixel kinds: the terminal's pixels of a cell
    // Sixel or kitty: the picture in the terminal's pixels, from the top left, with the
    // backgrounds of the text cells painted in (unlit under plain texts, lit under inverted).
    Picture pixels;
    BrailleCells braille;           // braille: the characters from the top left
    CharacterCells halfBlocks;      // half blocks: the same
    std::vector<PlacedText> texts;  // the texts as characters, over the picture
    int hintRow = -1;               // 0-based row of the hint, -1 none
};

PictureScreen LayOutPicture(const PictureView& picture, PictureKind kind, const TerminalRoom& room,
                            std::span<const PictureText> texts = {});

// How the cells of the window lie over a picture as it was laid out, for finding what a click
// points at: the picture's size, the size it is shown at, the dots of a cell, and the texts
// shown as characters.
struct PictureGeometry {
    int pictureWidth = 0, pictureHeight = 0;
    int shownWidth = 0, shownHeight = 0;
    int dotsWide = 1, dotsHigh = 1;
    std::vector<PlacedText> texts;
};
PictureGeometry GeometryOf(const PictureScreen& screen, int pictureWidth, int pictureHeight);

// The picture's pixel that the cell (0-based column and row) shows: the one under a text's
// character placed there (its glyph's middle, where the text was drawn, even when it moved
// to find room), else the one under the dot (pointX, pointY) where the terminal tells it, or
// under the middle of the cell. False for a cell off the picture.
bool PixelOfCell(const PictureGeometry& geometry, std::span<const PictureText> texts, int column,
                 int row, int& x, int& y, int pointX = -1, int pointY = -1);

// The id the kitty picture is sent with, so that a part of it can be sent again.
inline constexpr int kKittyPictureId = 1;

// The sixel or kitty image of the whole picture, shown at the cursor; a reduced kitty picture
// lies below the text of its cells.
std::string EncodeImage(const PictureScreen& screen);

// The bytes that show a sixel or kitty picture at the top left of the window and leave the
// cursor where it was (a kitty picture replaces the ones shown before).
std::string ImageBytes(const PictureScreen& screen);

// A rectangle of whole cells; empty when it has no cells.
struct CellArea {
    int column = 0, row = 0, columnCount = 0, rowCount = 0;
    bool Empty() const { return columnCount <= 0 || rowCount <= 0; }
    bool Contains(int c, int r) const {
        return c >= column && c < column + columnCount && r >= row && r < row + rowCount;
    }
};

// Cells marked to be sent again.
struct CellMarks {
    int columnCount = 0, rowCount = 0;
    std::vector<bool> marked;  // row after row
    CellMarks() = default;
    CellMarks(int columnTotal, int rowTotal)
        : columnCount(columnTotal),
          rowCount(rowTotal),
          marked(static_cast<std::size_t>(columnTotal) * rowTotal, false) {}
    void Mark(int column, int row) {
        if (column >= 0 && row >= 0 && column < columnCount && row < rowCount)
            marked[static_cast<std::size_t>(row) * columnCount + column] = true;
    }
    bool Marked(int column, int row) const {
        return marked[static_cast<std::size_t>(row) * columnCount + column];
    }
};

// The cells of cellWidth x cellHeight pixels from the top left over which two pictures
// differ: all cells of the later one when their sizes differ.
CellMarks ChangedCells(const Picture& before, const Picture& now, int cellWidth, int cellHeight);

// Rectangles that cover the marked cells: each row's marks from its first to its last, joined
// with the rows below while their spans meet.
std::vector<CellArea> AreasOf(const CellMarks& marks);

// The bytes that show the area of a sixel or kitty picture shown before in its place again,
// from the screen's pixels, and leave the cursor where it was.
std::string PartBytes(const PictureScreen& screen, const CellArea& area);

// The hint shown under a reduced picture, in code page 865.
std::string_view ReducedHint(PictureKind kind);

}  // namespace terminal_graphics

}  // namespace console
