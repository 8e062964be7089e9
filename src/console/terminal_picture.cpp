// Laying out a one-bit picture in the terminal window.
#include "console/terminal_picture.h"

#include <algorithm>

#include "console/cp865.h"
#include "console/kitty_encoder.h"
#include "console/sixel_encoder.h"

namespace terminal_graphics {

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
    if (cellWidth <= 0 || cellHeight <= 0) cellWidth = cellHeight = 0;
}

PictureKind ChooseKind(const ProbeAnswers& answers, const TerminalRoom& room) {
    const bool cellKnown = room.cellWidth > 0 && room.cellHeight > 0;
    if (cellKnown && answers.kitty) return PictureKind::kKitty;
    if (cellKnown && answers.sixel) return PictureKind::kSixel;
    return PictureKind::kBraille;
}

void SixelLimit(const ProbeAnswers& answers, int& width, int& height) {
    constexpr int kUsualLimit = 1000;
    width = answers.sixelMaxWidth > 0 ? answers.sixelMaxWidth : kUsualLimit;
    height = answers.sixelMaxHeight > 0 ? answers.sixelMaxHeight : kUsualLimit;
}

PictureKind RoomAndKind(const ProbeAnswers& answers, int probeColumns, int probeRows,
                        int windowWidth, int windowHeight, int columns, int rows,
                        TerminalRoom& room) {
    room = TerminalRoom{columns, rows, 0, 0, 0, 0};
    CellSize(answers, probeColumns, probeRows, windowWidth, windowHeight, columns, rows,
             room.cellWidth, room.cellHeight);
    const PictureKind kind = ChooseKind(answers, room);
    // However large the cells say the window is, an image stays of a size a terminal takes.
    constexpr int kLargestImage = 4096;
    room.imageMaxWidth = room.imageMaxHeight = kLargestImage;
    if (kind == PictureKind::kSixel) {
        int width = 0, height = 0;
        SixelLimit(answers, width, height);
        room.imageMaxWidth = std::min(width, kLargestImage);
        room.imageMaxHeight = std::min(height, kLargestImage);
    }
    return kind;
}

PictureScreen LayOutPicture(const PictureView& picture, PictureKind kind,
                            const TerminalRoom& room) {
    PictureScreen screen;
    screen.kind = kind;
    if (picture.width <= 0 || picture.height <= 0 || room.columnCount <= 0 || room.rowCount <= 0)
        return screen;
    // The bottom row stays free for the hint, and so that an image never scrolls the window.
    const int pictureRows = room.rowCount > 1 ? room.rowCount - 1 : 1;
    Picture reduced;
    PictureView shown = picture;
    if (kind == PictureKind::kBraille) {
        const int dotsWide = room.columnCount * 2, dotsHigh = pictureRows * 4;
        if (picture.width > dotsWide || picture.height > dotsHigh) {
            reduced = Reduce(picture, std::min(picture.width, dotsWide),
                             std::min(picture.height, dotsHigh));
            shown = reduced.View();
            screen.reduced = true;
        }
        screen.braille = EncodeBraille(shown);
        screen.shownWidth = shown.width;
        screen.shownHeight = shown.height;
    } else {
        // Sixel paints bands of 6 rows; the last band must stay inside the room too.
        const int unit = kind == PictureKind::kSixel ? 6 : 1;
        int roomWidth = room.columnCount * room.cellWidth;
        int roomHeight = pictureRows * room.cellHeight;
        if (room.imageMaxWidth > 0) roomWidth = std::min(roomWidth, room.imageMaxWidth);
        if (room.imageMaxHeight > 0) roomHeight = std::min(roomHeight, room.imageMaxHeight);
        Scale scale =
            ChooseScale(picture.width, picture.height, PixelShape(picture.width, picture.height),
                        roomWidth, roomHeight, unit);
        if (scale.x == 0) {
            const int fitHeight = roomHeight / unit * unit;
            reduced = Reduce(picture, std::max(1, std::min(picture.width, roomWidth)),
                             std::max(1, std::min(picture.height, fitHeight)));
            shown = reduced.View();
            screen.reduced = true;
            scale = {1, 1};
        }
        screen.scaleX = scale.x;
        screen.scaleY = scale.y;
        screen.shownWidth = shown.width * scale.x;
        screen.shownHeight = shown.height * scale.y;
        screen.image = kind == PictureKind::kKitty ? EncodeKitty(shown, scale.x, scale.y)
                                                   : EncodeSixel(shown, scale.x, scale.y);
    }
    if (screen.reduced && room.rowCount > 1) screen.hintRow = room.rowCount - 1;
    return screen;
}

std::string ImageBytes(const PictureScreen& screen) {
    std::string out;
    if (screen.image.empty()) return out;
    if (screen.kind == PictureKind::kKitty) out += kKittyDeleteAll;
    out += "\0337\033[1;1H";  // save the cursor, go to the top left
    out += screen.image;
    out += "\0338";  // the cursor back where it was
    return out;
}

std::string_view ReducedHint(PictureKind kind) {
    if (kind == PictureKind::kBraille)
        return "Formindsket billede: forstør vinduet, eller brug en terminal med sixel/kitty."_cp;
    return "Formindsket billede: forstør vinduet for at se hele billedet."_cp;
}

}  // namespace terminal_graphics
