#pragma once
// The texts of a picture as terminal characters, for a picture shown too coarsely to read them:
// each text goes to the cells nearest its place on the picture. A terminal cell is not a glyph
// cell (90 glyph columns can meet 80 cell columns, two glyph rows one cell row), so texts are
// kept apart: one that would meet another already placed, or stand right beside it, moves to
// the nearest free cells; it never goes above a text of a higher line that it shares columns
// with, so the lines of a menu keep their order, and the texts of a line of one group (a label
// and its field) move together. Every text stays one run of characters.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "console/console_backend.h"
#include "console/picture_fit.h"

namespace console {

namespace terminal_graphics {

// Where the picture lies on the terminal: its pixel size, the cells it covers from the top
// left (fractions), and the cells texts may take.
struct TextRoom {
    int pictureWidth = 0, pictureHeight = 0;
    double columnsAcross = 0, rowsDown = 0;
    int columnCount = 0, rowCount = 0;
    // Raised characters (exponents) as superscript characters; else after a "^".
    bool superscripts = true;
};

struct PlacedText {
    int row = 0, column = 0;
    std::u32string characters;
    std::vector<std::uint8_t> looks;  // console::kTextInverted for each character
    std::size_t source = 0;           // the text it shows, by its index among those placed
    bool operator==(const PlacedText&) const = default;
};

// The characters a text shows (the raised ones as superscripts or after a "^"), with their
// looks.
PlacedText TextCharacters(const PictureText& text, bool superscripts);

// Every text at its cells; a text that finds no room (a label crowded out), or that a window
// drawn taller to hold its lines covers, is left out.
std::vector<PlacedText> PlaceTexts(std::span<const PictureText> texts, const TextRoom& room);

// A window whose lines took more rows than its rectangle covers, drawn taller to hold them: its
// rectangle in the picture, the picture row its new bottom comes to, and for the rows from its
// top down, pairs of a source row and the row it is drawn at (rising in both), between which
// the rows are spread evenly.
struct WindowStretch {
    int left = 0, top = 0, right = -1, bottom = -1;
    int layer = 0;      // the windows under it
    int linesEnd = -1;  // where its rows below its last line (its frame) start now
    int newBottom = -1;
    std::vector<std::pair<int, int>> anchors;
};

// The windows of the placed lines that must grow: each line's glyphs go to the middle of its
// row, never higher than they were drawn, and the window's rows below move down with them.
std::vector<WindowStretch> WindowStretches(std::span<const PictureText> texts,
                                           const std::vector<PlacedText>& placed,
                                           const TextRoom& room);

// The picture with the windows drawn taller, the lowest first: each one's rectangle, from its
// top to its new bottom, with its rows moved down as its anchors say, over what lies below it.
void StretchWindows(Picture& picture, const std::vector<WindowStretch>& stretches);

// The picture without the glyphs of the texts placed: their 8 x 8 cells take the look of
// their backgrounds (lit under inverted characters), since the characters show them.
Picture WithoutPlacedTexts(const PictureView& picture, std::span<const PictureText> texts,
                           const std::vector<PlacedText>& placed);

}  // namespace terminal_graphics

}  // namespace console
