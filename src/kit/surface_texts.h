#pragma once
// The texts on the pixel surface: every glyph the kit draws with its 8 x 8 font is recorded with
// its place, its character and how it shows, so that a terminal that cannot show the pixels
// sharply enough can show the texts as characters. The record follows the pixels: a glyph
// drawn over another replaces it, a fill of the bytes it stands on erases it, and a window's
// saved image keeps the glyphs under it and gives them back with the pixels.
//
// Places are surface places: the byte column (pixel x / 8) and the row of the glyph's top
// pixel, counted from the top row down.

#include <cstdint>
#include <vector>

#include "console/console_backend.h"

namespace kit {

struct DrawnGlyph {
    std::int16_t column = 0;     // byte column
    std::int16_t top = 0;        // surface row of the glyph's top pixel row
    std::uint8_t character = 0;  // code page 865, as shown
    bool inverted = false;       // dark on lit: the pixels round the glyph are mostly lit
    bool inTextWindow = false;   // drawn in a window laid out in text cells (a menu, a dialog)
    std::uint32_t group = 0;     // the window whose lines it belongs to (kit::TextGroupOf)
    // That window's rectangle in surface places (pixels, rows from the top), for a text window.
    std::int16_t windowLeft = 0, windowTop = 0, windowRight = -1, windowBottom = -1;
    std::int16_t windowLayer = 0;  // the open windows under it
    bool operator==(const DrawnGlyph&) const = default;
};

using DrawnGlyphs = std::vector<DrawnGlyph>;

// Forgets every glyph (a fresh surface).
void ClearSurfaceTexts();
// A glyph was drawn: it replaces every glyph its 8 x 8 cell meets. An exclusive-or drawing of
// the same character on the same cell takes the glyph off instead (the pixels are back).
void RecordGlyph(const DrawnGlyph& glyph, bool exclusiveOr);
// The bytes of byte columns firstColumn .. lastColumn on rows firstRow .. lastRow were
// overwritten: the glyphs that stand on any of them are gone.
void EraseSurfaceTexts(int firstColumn, int lastColumn, int firstRow, int lastRow);
// The glyphs that stand on any byte of the rectangle, for a window's saved image.
DrawnGlyphs SurfaceTextsIn(int firstColumn, int lastColumn, int firstRow, int lastRow);
// A saved image went back onto the rectangle: what stood there goes, the saved glyphs come.
void RestoreSurfaceTexts(int firstColumn, int lastColumn, int firstRow, int lastRow,
                         const DrawnGlyphs& saved);
// Every glyph, top row first, then left to right.
DrawnGlyphs AllSurfaceTexts();

// The texts as a picture shows them: each run of glyphs side by side on one row, without the
// frame and block characters (they are drawings, unless one stands between two letters) and
// without the blanks at its ends that look like its letters' background (a run of blanks
// alone: like the pixels on both sides of it), so that a cursor's blank and a highlighted
// blank item stay. A run of digits that starts right after another, 1 to 3 pixel rows higher
// (an exponent), is joined to it, raised.
std::vector<console::PictureText> SurfaceTextRuns();

}  // namespace kit
