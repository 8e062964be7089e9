// The terminal back-end's pictures: braille or half blocks through the cells, sixel and
// kitty images, and the picture taken off again.
#include <sys/ioctl.h>

#include <utility>

#include "console/cp865.h"
#include "console/kitty_encoder.h"
#include "console/terminal_backend_internals.h"
#include "console/terminal_modes.h"

namespace console {

namespace terminal_console::backend {

namespace {

// Marks the cells over the picture whose wanted glyphs differ from what the terminal shows.
void MarkChangedCells(terminal_graphics::CellMarks& marks) {
    for (int row = 0; row < marks.rowCount && row < t.rowCount; ++row)
        for (int column = 0; column < marks.columnCount && column < t.columnCount; ++column)
            if (Wanted(row, column) !=
                t.shown[static_cast<std::size_t>(row) * t.columnCount + column])
                marks.Mark(column, row);
}

// Mouse reports in pixels while an image is shown where the terminal has them, so that a click
// tells which of the picture's text rows under a cell it meant; in cells otherwise.
void ReportMouseInPixels(bool on, int cellWidth, int cellHeight) {
    using terminal_modes::Mode;
    if (!on) cellWidth = cellHeight = 0;
    KeyDecoder& decoder = t.decoder;
    if (on == terminal_modes::Taken(Mode::kMousePixels) && decoder.pixelCellWidth == cellWidth &&
        decoder.pixelCellHeight == cellHeight)
        return;
    if (on != terminal_modes::Taken(Mode::kMousePixels))
        t.output += on ? "\033[?1016h" : "\033[?1016l";
    terminal_modes::SetTaken(Mode::kMousePixels, on);
    decoder.pixelCellWidth = cellWidth;
    decoder.pixelCellHeight = cellHeight;
}

}  // namespace

// Draws the picture copy for the window as it is now: braille or half blocks through the
// cells, sixel and kitty as an image at the top left, and the picture's texts as characters
// over it where it is not shown pixel for pixel; a reduced picture gets the hint on the
// bottom row. Of an image shown before in the same place, only the part that changed is sent.
void DrawPicture() {
    using terminal_graphics::PictureKind;
    FitBuffers();
    winsize size{};
    if (::ioctl(t.options.outputFd, TIOCGWINSZ, &size) != 0) size = winsize{};
    terminal_graphics::TerminalRoom room;
    const PictureKind kind = terminal_graphics::RoomAndKind(
        t.answers.answers, t.probeColumns, t.probeRows, size.ws_xpixel, size.ws_ypixel,
        t.columnCount, t.rowCount, room, t.linuxConsole);
    terminal_graphics::PictureScreen screen = terminal_graphics::LayOutPicture(
        {t.picture.data(), t.pictureWidth, t.pictureHeight}, kind, room, t.pictureTexts);
    // An image of another size would leave part of the old one: clear the screen first.
    if (t.showing == Showing::kPicture &&
        (kind != t.pictureKind || screen.shownWidth != t.pictureShownWidth ||
         screen.shownHeight != t.pictureShownHeight))
        t.clearNext = true;
    t.showing = Showing::kPicture;
    t.pictureKind = kind;
    t.pictureShownWidth = screen.shownWidth;
    t.pictureShownHeight = screen.shownHeight;
    t.pictureGeometry = terminal_graphics::GeometryOf(screen, t.pictureWidth, t.pictureHeight);
    WantBlank();  // only what differs from the last picture goes out
    const terminal_graphics::BrailleCells& braille = screen.braille;
    for (int row = 0; row < braille.rowCount && row < t.rowCount; ++row)
        for (int column = 0; column < braille.columnCount && column < t.columnCount; ++column)
            Wanted(row, column) = {terminal_graphics::BrailleCharacter(braille.At(column, row)),
                                   0x07};
    const terminal_graphics::CharacterCells& blocks = screen.halfBlocks;
    for (int row = 0; row < blocks.rowCount && row < t.rowCount; ++row)
        for (int column = 0; column < blocks.columnCount && column < t.columnCount; ++column)
            Wanted(row, column) = {blocks.At(column, row), 0x07};
    for (const terminal_graphics::PlacedText& text : screen.texts)
        for (std::size_t i = 0; i < text.characters.size(); ++i) {
            const int column = text.column + static_cast<int>(i);
            if (text.row >= t.rowCount || column >= t.columnCount) break;
            const bool inverted = (text.looks[i] & kTextInverted) != 0;
            Wanted(text.row, column) = {text.characters[i],
                                        static_cast<std::uint8_t>(inverted ? 0x70 : 0x07)};
        }
    if (screen.hintRow >= 0 && screen.hintRow < t.rowCount) {
        const std::string_view hint = terminal_graphics::ReducedHint(kind);
        Glyph* want = &Wanted(screen.hintRow, 0);
        std::fill(want, want + t.columnCount, kBlankGlyph);
        for (std::size_t i = 0; i < hint.size() && static_cast<int>(i) < t.columnCount; ++i)
            want[i] = {cp865::kUnicode[static_cast<std::uint8_t>(hint[i])], 0x07};
    }
    const bool image = kind == PictureKind::kSixel || kind == PictureKind::kKitty;
    ReportMouseInPixels(image && t.answers.answers.mousePixels, room.cellWidth, room.cellHeight);
    // The whole image after a clear; else the parts whose pixels changed, and for sixel also
    // the cells drawn anew (a character written over a sixel image takes its pixels away).
    const bool whole = t.clearNext || t.shownImage.rows.empty();
    std::vector<terminal_graphics::CellArea> areas;
    if (image && !whole) {
        terminal_graphics::CellMarks marks = terminal_graphics::ChangedCells(
            t.shownImage, screen.pixels, screen.cellWidth, screen.cellHeight);
        if (kind == PictureKind::kSixel) MarkChangedCells(marks);
        areas = terminal_graphics::AreasOf(marks);
    }
    DrawWithCursor();  // hidden; the cells go out before the image
    if (!image) {
        t.shownImage = {};
        return;
    }
    SetWholeScreenRegion();  // the image may scroll the screen
    if (whole) {
        t.output += terminal_graphics::ImageBytes(screen);
        areas = {{0, 0, t.columnCount, t.rowCount}};
    } else {
        for (const terminal_graphics::CellArea& area : areas)
            t.output += terminal_graphics::PartBytes(screen, area);
    }
    t.atRow = t.atColumn = -1;
    // Sixel images cover the characters under them: the text cells go out again after it.
    if (kind == PictureKind::kSixel) {
        std::vector<bool> textRows(static_cast<std::size_t>(t.rowCount), false);
        for (const terminal_graphics::PlacedText& text : screen.texts)
            for (std::size_t i = 0; i < text.characters.size(); ++i) {
                const int column = text.column + static_cast<int>(i);
                if (text.row >= t.rowCount || column >= t.columnCount ||
                    std::none_of(areas.begin(), areas.end(),
                                 [&](const auto& area) { return area.Contains(column, text.row); }))
                    continue;
                t.shown[static_cast<std::size_t>(text.row) * t.columnCount + column] =
                    kUnknownGlyph;
                textRows[static_cast<std::size_t>(text.row)] = true;
            }
        for (int row = 0; row < t.rowCount; ++row)
            if (textRows[static_cast<std::size_t>(row)]) DrawRow(row);
    }
    t.shownImage = std::move(screen.pixels);
}

// Takes the picture off before the cells come back: kitty images are deleted, and the whole
// screen is cleared and drawn again, which also removes sixel images.
void LeavePicture() {
    if (t.showing != Showing::kPicture) return;
    ReportMouseInPixels(false, 0, 0);
    if (t.pictureKind == terminal_graphics::PictureKind::kKitty)
        t.output += terminal_graphics::kKittyDeleteAll;
    t.shownImage = {};
    t.clearNext = true;
    t.showing = Showing::kNothing;
}

}  // namespace terminal_console::backend

}  // namespace console
