// Laying out a one-bit picture in the terminal window.
#include "console/terminal_picture.h"

#include <algorithm>

#include "console/cp865.h"
#include "console/kitty_encoder.h"
#include "console/sixel_encoder.h"

namespace console {

namespace terminal_graphics {

// The first source whose numbers are all positive decides, and a later one is not tried even when
// the division that follows gives 0. Divisions round down: a window 1283 pixels wide with 80
// columns gives cells 16 wide.
void CellSize(const ProbeAnswers& answers, int probeColumns, int probeRows, int windowWidth,
              int windowHeight, int columns, int rows, int& cellWidth, int& cellHeight) {
    cellWidth = cellHeight = 0;
    if (answers.cellWidth > 0 && answers.cellHeight > 0) {
        cellWidth = answers.cellWidth;
        cellHeight = answers.cellHeight;
    } else if (windowWidth > 0 && windowHeight > 0 && columns > 0 && rows > 0) {
        cellWidth = windowWidth / columns;
        cellHeight = windowHeight / rows;
    } else if (answers.areaWidth > 0 && answers.areaHeight > 0 && probeColumns > 0 &&
               probeRows > 0) {
        cellWidth = answers.areaWidth / probeColumns;
        cellHeight = answers.areaHeight / probeRows;
    }
    // A window with fewer pixels than columns divides to 0 (60 / 80). Clearing both sides together
    // means callers see either a complete cell size or 0 x 0, never half of one.
    if (cellWidth <= 0 || cellHeight <= 0) cellWidth = cellHeight = 0;
}

// Images need a known cell size because LayOutPicture multiplies by it to find their room and
// divides by it to place texts. Kitty wins when the terminal answered for both protocols.
PictureKind ChooseKind(const ProbeAnswers& answers, const TerminalRoom& room) {
    const bool cellKnown = room.cellWidth > 0 && room.cellHeight > 0;
    if (cellKnown && answers.kitty) return PictureKind::kKitty;
    if (cellKnown && answers.sixel) return PictureKind::kSixel;
    return room.linuxConsole ? PictureKind::kHalfBlocks : PictureKind::kBraille;
}

void SixelLimit(const ProbeAnswers& answers, int& width, int& height) {
    constexpr int kUsualLimit = 1000;
    width = answers.sixelMaxWidth > 0 ? answers.sixelMaxWidth : kUsualLimit;
    height = answers.sixelMaxHeight > 0 ? answers.sixelMaxHeight : kUsualLimit;
}

// The old contents of room are overwritten. CellSize has to fill in the cell before ChooseKind
// runs, since the choice reads it from room.
PictureKind RoomAndKind(const ProbeAnswers& answers, int probeColumns, int probeRows,
                        int windowWidth, int windowHeight, int columns, int rows,
                        TerminalRoom& room, bool linuxConsole) {
    room = TerminalRoom{columns, rows, 0, 0, 0, 0, linuxConsole};
    CellSize(answers, probeColumns, probeRows, windowWidth, windowHeight, columns, rows,
             room.cellWidth, room.cellHeight);
    const PictureKind kind = ChooseKind(answers, room);
    // However large the cells say the window is, an image stays of a size a terminal takes.
    constexpr int kLargestImage = 4096;
    room.imageMaxWidth = room.imageMaxHeight = kLargestImage;
    if (kind == PictureKind::kSixel) {
        int width = 0, height = 0;
        SixelLimit(answers, width, height);
        // A reported limit of 5000 becomes 4096 here, while a terminal that reported none gets
        // 1000 from SixelLimit.
        room.imageMaxWidth = std::min(width, kLargestImage);
        room.imageMaxHeight = std::min(height, kLargestImage);
    }
    return kind;
}

CharacterCells EncodeHalfBlocks(const PictureView& picture) {
    static constexpr char32_t kBlocks[4] = {U' ', U'\u2584', U'\u2580', U'\u2588'};
    CharacterCells cells;
    cells.columnCount = picture.width;
    // An odd last pixel row still gets a character: 25 rows of pixels make 13 of characters.
    cells.rowCount = (picture.height + 1) / 2;
    cells.characters.assign(static_cast<std::size_t>(cells.columnCount) * cells.rowCount, U' ');
    for (int row = 0; row < cells.rowCount; ++row)
        for (int x = 0; x < picture.width; ++x) {
            const bool top = Lit(picture, x, 2 * row);
            // The height test comes first so that Lit is never asked for the row below an odd last
            // one; that half counts as unlit.
            const bool bottom = 2 * row + 1 < picture.height && Lit(picture, x, 2 * row + 1);
            // The top pixel counts 2 and the bottom one 1, which gives the index into kBlocks:
            // only the top lit is 2, U+2580, and both lit is 3, U+2588.
            cells.characters[static_cast<std::size_t>(row) * cells.columnCount + x] =
                kBlocks[(top ? 2 : 0) + (bottom ? 1 : 0)];
        }
    return cells;
}

namespace {

// Rounds up for a >= 0 and b > 0: 17 dots in cells of 8 need (17 + 7) / 8 = 3 cells.
int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

// The cells over the picture shown as shownWidth x shownHeight dots, where a cell holds
// dotsWide x dotsHigh of them, in at most maxColumns x maxRows cells.
TextRoom RoomOver(const PictureView& picture, int shownWidth, int shownHeight, int dotsWide,
                  int dotsHigh, int maxColumns, int maxRows, bool superscripts) {
    TextRoom textRoom;
    textRoom.pictureWidth = picture.width;
    textRoom.pictureHeight = picture.height;
    // The exact extent keeps its fraction, 17 / 8 = 2.125 columns, while columnCount below is the
    // whole number of cells touched, 3, cut to the window.
    textRoom.columnsAcross = static_cast<double>(shownWidth) / dotsWide;
    textRoom.rowsDown = static_cast<double>(shownHeight) / dotsHigh;
    textRoom.columnCount = std::min(CeilDiv(shownWidth, dotsWide), maxColumns);
    textRoom.rowCount = std::min(CeilDiv(shownHeight, dotsHigh), maxRows);
    textRoom.superscripts = superscripts;
    return textRoom;
}

}  // namespace

// Works in a fixed order: the shown size, then the texts' places, then the picture without their
// glyphs, then the reduced or enlarged pixels, and last the encoding. An empty picture or window
// returns early with a shown size of 0 x 0 and no hint.
PictureScreen LayOutPicture(const PictureView& picture, PictureKind kind, const TerminalRoom& room,
                            std::span<const PictureText> texts) {
    PictureScreen screen;
    screen.kind = kind;
    if (picture.width <= 0 || picture.height <= 0 || room.columnCount <= 0 || room.rowCount <= 0)
        return screen;
    // The bottom row stays free for the hint, and so that an image never scrolls the window.
    const int pictureRows = room.rowCount > 1 ? room.rowCount - 1 : 1;
    // The size the picture is shown at, in dots (characters' or the terminal's pixels) of
    // which a cell holds dotsWide x dotsHigh, and the whole factors of a picture that fits.
    const bool cells = kind == PictureKind::kBraille || kind == PictureKind::kHalfBlocks;
    int dotsWide = 1, dotsHigh = 1, width = picture.width, height = picture.height;
    Scale scale{1, 1};
    if (cells) {
        dotsWide = kind == PictureKind::kBraille ? 2 : 1;
        dotsHigh = kind == PictureKind::kBraille ? 4 : 2;
        // Each direction is cut on its own, so the picture's shape may change. A 640 x 350 picture
        // in braille on an 80 x 25 window is shown at 160 x 96 dots: 80 * 2 across and 24 * 4
        // down.
        width = std::min(picture.width, room.columnCount * dotsWide);
        height = std::min(picture.height, pictureRows * dotsHigh);
        screen.reduced = width < picture.width || height < picture.height;
    } else {
        // Sixel paints bands of 6 rows; the last band must stay inside the room too.
        const int unit = kind == PictureKind::kSixel ? 6 : 1;
        dotsWide = room.cellWidth;
        dotsHigh = room.cellHeight;
        int roomWidth = room.columnCount * room.cellWidth;
        int roomHeight = pictureRows * room.cellHeight;
        if (room.imageMaxWidth > 0) roomWidth = std::min(roomWidth, room.imageMaxWidth);
        if (room.imageMaxHeight > 0) roomHeight = std::min(roomHeight, room.imageMaxHeight);
        scale = ChooseScale(picture.width, picture.height,
                            PixelShape(picture.width, picture.height), roomWidth, roomHeight, unit);
        // A factor of 0 means that no whole scale fits. The picture is then reduced to the room
        // itself, and the factors go back to 1 so that the shown size below equals width x height.
        if (scale.x == 0) {
            width = std::max(1, std::min(picture.width, roomWidth));
            // Rounds the room down to whole bands: 400 rows become 400 / 6 * 6 = 396 for sixel.
            // The outer max keeps at least one row when the room is smaller than a band.
            height = std::max(1, std::min(picture.height, roomHeight / unit * unit));
            screen.reduced = true;
            scale = {1, 1};
        }
    }
    screen.scaleX = scale.x;
    screen.scaleY = scale.y;
    screen.shownWidth = width * scale.x;
    screen.shownHeight = height * scale.y;
    // Not shown pixel for pixel: the texts as characters, and their glyphs out of the picture.
    Picture withoutTexts;
    // The picture as the later steps read it. Both withoutTexts and reduced are declared outside
    // the blocks that fill them, so that they outlive the views made from them.
    PictureView drawn = picture;
    if (cells || screen.reduced) {
        const TextRoom textRoom =
            RoomOver(picture, screen.shownWidth, screen.shownHeight, dotsWide, dotsHigh,
                     room.columnCount, pictureRows, kind != PictureKind::kHalfBlocks);
        // Placing comes before the glyphs are taken out, because WithoutPlacedTexts needs to know
        // which texts found a place. With none placed, the picture is drawn unchanged.
        screen.texts = PlaceTexts(texts, textRoom);
        if (!screen.texts.empty()) {
            // Windows whose lines took more rows than they cover grow to hold them.
            withoutTexts = WithoutPlacedTexts(picture, texts, screen.texts);
            // Done at the picture's full size, before Reduce, so the grown windows shrink together
            // with everything else.
            StretchWindows(withoutTexts, WindowStretches(texts, screen.texts, textRoom));
            drawn = withoutTexts.View();
        }
    }
    Picture reduced;
    PictureView shown = drawn;
    if (screen.reduced) {
        reduced = Reduce(drawn, width, height);
        shown = reduced.View();
    }
    if (kind == PictureKind::kBraille) {
        screen.braille = EncodeBraille(shown);
    } else if (kind == PictureKind::kHalfBlocks) {
        screen.halfBlocks = EncodeHalfBlocks(shown);
    } else {
        screen.cellWidth = room.cellWidth;
        screen.cellHeight = room.cellHeight;
        // A reduced picture already has its final size and is moved rather than copied, so shown
        // must not be read after this line.
        screen.pixels = screen.reduced ? std::move(reduced) : Enlarge(shown, scale.x, scale.y);
        // The text cells hide the pixels under them: their backgrounds are painted in.
        for (const PlacedText& text : screen.texts)
            for (std::size_t i = 0; i < text.characters.size(); ++i)
                Fill(screen.pixels, (text.column + static_cast<int>(i)) * room.cellWidth,
                     text.row * room.cellHeight, room.cellWidth, room.cellHeight,
                     (text.looks[i] & kTextInverted) != 0);
    }
    // In a window of one row the picture takes that row and there is no hint. With 25 rows the
    // picture has rows 0 to 23 and the hint row 24.
    if (screen.reduced && room.rowCount > 1) screen.hintRow = room.rowCount - 1;
    return screen;
}

// The pixels were already scaled by LayOutPicture, hence the factors 1, 1. Character kinds give an
// empty string, which ImageBytes takes as nothing to send.
std::string EncodeImage(const PictureScreen& screen) {
    const PictureView view = screen.pixels.View();
    if (screen.kind == PictureKind::kKitty)
        return EncodeKitty(view, 1, 1, kKittyPictureId, screen.reduced ? kKittyBelowText : 0);
    if (screen.kind == PictureKind::kSixel) return EncodeSixel(view, 1, 1);
    return {};
}

std::string ImageBytes(const PictureScreen& screen) {
    std::string out;
    const std::string image = EncodeImage(screen);
    if (image.empty()) return out;
    // The deletion must go out ahead of the new image, or it would remove that one too.
    if (screen.kind == PictureKind::kKitty) out += kKittyDeleteAll;
    out += "\0337\033[1;1H";  // save the cursor, go to the top left
    out += image;
    out += "\0338";  // the cursor back where it was
    return out;
}

CellMarks ChangedCells(const Picture& before, const Picture& now, int cellWidth, int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0 || now.width <= 0 || now.height <= 0) return {};
    // Rounded up so that a cell only partly covered at the right or bottom edge can be marked:
    // 1000 pixels in cells of 16 give 63 columns.
    CellMarks marks(CeilDiv(now.width, cellWidth), CeilDiv(now.height, cellHeight));
    // Equal sizes are also what lets the loop below use the same row offsets in both buffers.
    if (before.width != now.width || before.height != now.height ||
        before.rows.size() != now.rows.size()) {
        marks.marked.assign(marks.marked.size(), true);
        return marks;
    }
    const int rowBytes = RowBytes(now.width);
    for (int y = 0; y < now.height; ++y) {
        const std::uint8_t* a = before.rows.data() + static_cast<std::size_t>(y) * rowBytes;
        const std::uint8_t* b = now.rows.data() + static_cast<std::size_t>(y) * rowBytes;
        for (int byte = 0; byte < rowBytes; ++byte) {
            // Equal bytes are skipped whole, so the bits are looked at only where eight pixels
            // differ somewhere.
            if (a[byte] == b[byte]) continue;
            // A 1 stands for each changed pixel, the leftmost in the highest bit. Bit 5 of byte 3
            // is pixel 29, which is column 2 in cells of 10. Mark ignores columns beyond the last.
            const std::uint8_t differ = a[byte] ^ b[byte];
            for (int bit = 0; bit < 8; ++bit)
                if (differ & (0x80 >> bit))
                    marks.Mark((8 * byte + bit) / cellWidth, y / cellHeight);
        }
    }
    return marks;
}

// One pass from the top with a single open rectangle, which is stored once a row fails to meet it.
// Unmarked cells between a row's first and last mark are covered as well.
std::vector<CellArea> AreasOf(const CellMarks& marks) {
    std::vector<CellArea> areas;
    CellArea open;  // the rectangle the rows above build, empty when none
    for (int row = 0; row < marks.rowCount; ++row) {
        int first = -1, last = -1;
        for (int column = 0; column < marks.columnCount; ++column)
            if (marks.Marked(column, row)) {
                if (first < 0) first = column;
                last = column;
            }
        // The spans must share a column; touching is not enough. With columns 2 to 4 open, a row
        // starting at 5 begins a new rectangle.
        const bool meets = !open.Empty() && first >= 0 && first < open.column + open.columnCount &&
                           last >= open.column;
        if (meets) {
            // The union of both spans: columns 2 to 4 from row 0 joined with 4 to 7 in row 1
            // become {2, 0, 6, 2}. Row 0 then also covers columns 5 to 7.
            const int left = std::min(open.column, first);
            const int right = std::max(open.column + open.columnCount - 1, last);
            open = {left, open.row, right - left + 1, row - open.row + 1};
            continue;
        }
        if (!open.Empty()) areas.push_back(open);
        // A row without marks leaves nothing open, so rectangles are never joined across a gap.
        open = first >= 0 ? CellArea{first, row, last - first + 1, 1} : CellArea{};
    }
    // The rectangle that reaches the last marked rows has no later row to close it.
    if (!open.Empty()) areas.push_back(open);
    return areas;
}

std::string PartBytes(const PictureScreen& screen, const CellArea& area) {
    std::string out;
    if (area.Empty() || screen.cellWidth <= 0 || screen.cellHeight <= 0) return out;
    const Picture& pixels = screen.pixels;
    const int x = area.column * screen.cellWidth, y = area.row * screen.cellHeight;
    if (x >= pixels.width || y >= pixels.height) return out;
    // The last cell may stick out past the image: at 1000 pixels and cells of 16, column 62 starts
    // at 992 and only 8 pixels are cropped.
    const int width = std::min(area.columnCount * screen.cellWidth, pixels.width - x);
    const int height = std::min(area.rowCount * screen.cellHeight, pixels.height - y);
    const Picture part = Crop(pixels.View(), x, y, width, height);
    if (screen.kind == PictureKind::kKitty)
        return EncodeKittyPart(part.View(), kKittyPictureId, x, y);
    if (screen.kind != PictureKind::kSixel) return out;
    out += "\0337\033[";
    // The terminal counts rows and columns from 1, CellArea from 0. Only sixel needs the cursor
    // moved; the kitty part is given its pixel offset instead.
    out += std::to_string(area.row + 1);
    out += ';';
    out += std::to_string(area.column + 1);
    out += 'H';
    out += EncodeSixel(part.View(), 1, 1);
    out += "\0338";
    return out;
}

std::string_view ReducedHint(PictureKind kind) {
    if (kind == PictureKind::kBraille || kind == PictureKind::kHalfBlocks)
        return "Formindsket billede: forstør vinduet, eller brug en terminal med sixel/kitty."_cp;
    return "Formindsket billede: forstør vinduet for at se hele billedet."_cp;
}

// The picture's own size is passed in because PictureScreen keeps only the shown one.
PictureGeometry GeometryOf(const PictureScreen& screen, int pictureWidth, int pictureHeight) {
    PictureGeometry geometry;
    geometry.pictureWidth = pictureWidth;
    geometry.pictureHeight = pictureHeight;
    geometry.shownWidth = screen.shownWidth;
    geometry.shownHeight = screen.shownHeight;
    switch (screen.kind) {
        case PictureKind::kBraille:
            geometry.dotsWide = 2;
            geometry.dotsHigh = 4;
            break;
        case PictureKind::kHalfBlocks:
            geometry.dotsHigh = 2;
            break;
        default:
            // A screen that LayOutPicture returned early has a cell size of 0, and the dots of a
            // cell are kept at 1 or more.
            geometry.dotsWide = std::max(screen.cellWidth, 1);
            geometry.dotsHigh = std::max(screen.cellHeight, 1);
            break;
    }
    geometry.texts = screen.texts;
    return geometry;
}

// Placed texts are searched first, and a hit there ignores the pointed dot. When the result is
// false, x and y may still have been changed by the text branch.
bool PixelOfCell(const PictureGeometry& geometry, std::span<const PictureText> texts, int column,
                 int row, int& x, int& y, int pointX, int pointY) {
    constexpr int kGlyph = 8;  // the font's cell
    for (const PlacedText& placed : geometry.texts) {
        const int at = column - placed.column;
        if (placed.row != row || at < 0 || at >= static_cast<int>(placed.characters.size()) ||
            placed.source >= texts.size())
            continue;
        const PictureText& text = texts[placed.source];
        // A placed text can have more characters than its source; the extra ones point at the last
        // glyph. An empty source counts as one glyph.
        const int last = std::max(static_cast<int>(text.text.size()) - 1, 0);
        // The third character of a text drawn at x = 40 gives 40 + 2 * 8 + 4 = 60.
        x = text.x + std::min(at, last) * kGlyph + kGlyph / 2;
        y = text.y + kGlyph / 2;
        return x >= 0 && y >= 0 && x < geometry.pictureWidth && y < geometry.pictureHeight;
    }
    // Both coordinates must be given, otherwise the middle of the cell is used: braille column 10
    // gives dot 10 * 2 + 1 = 21.
    const bool pointed = pointX >= 0 && pointY >= 0;
    const long dotX = pointed ? pointX
                              : static_cast<long>(column) * geometry.dotsWide + geometry.dotsWide / 2;
    const long dotY = pointed ? pointY
                              : static_cast<long>(row) * geometry.dotsHigh + geometry.dotsHigh / 2;
    // Also guards the divisions below: the cell's middle is never negative here, so a shown size
    // of 0 always returns.
    if (column < 0 || row < 0 || dotX >= geometry.shownWidth || dotY >= geometry.shownHeight)
        return false;
    // Scales back from shown dots to picture pixels, multiplying first to keep precision: dot 21
    // of a 640 wide picture shown at 160 is pixel 84.
    x = static_cast<int>(dotX * geometry.pictureWidth / geometry.shownWidth);
    y = static_cast<int>(dotY * geometry.pictureHeight / geometry.shownHeight);
    return true;
}

}  // namespace terminal_graphics

}  // namespace console
