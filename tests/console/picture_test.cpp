// Pictures for the terminal: sixel and kitty output decoded back to pixels, braille masks and
// the reduction rule worked out by hand, the choice of scale factors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/braille_encoder.h"
#include "console/kitty_encoder.h"
#include "console/picture_decoders.h"
#include "console/picture_fit.h"
#include "console/sixel_encoder.h"
#include "console/terminal_picture.h"

namespace console {

namespace {

using terminal_graphics::Picture;
using terminal_graphics::PictureView;

// A test picture from a rule: pixel (x, y) lit when lit(x, y). The padding bits of each row
// are set, so an encoder that reads them shows it.
template <typename Rule>
Picture Make(int width, int height, Rule lit) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    const int rowBytes = (width + 7) / 8;
    picture.rows.assign(static_cast<std::size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < rowBytes * 8; ++x)
            if (x >= width || lit(x, y))
                picture.rows[static_cast<std::size_t>(y) * rowBytes + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
    return picture;
}

bool LitAt(const Picture& picture, int x, int y) {
    return terminal_graphics::Lit(picture.View(), x, y);
}

// A picture like the graph screen's: a frame, a circle, diagonals and some noise.
Picture Board(int width, int height) {
    std::uint32_t seed = 12345;
    return Make(width, height, [&](int x, int y) {
        seed = seed * 1103515245u + 12345u;
        const int dx = x - width / 2, dy = y - height / 2;
        const int r2 = dx * dx + dy * dy;
        return x == 0 || y == 0 || x == width - 1 || y == height - 1 || x == y ||
               (r2 >= 100 * 100 && r2 <= 102 * 102) || ((seed >> 16) % 97) == 0;
    });
}

struct Case {
    const char* name;
    Picture picture;
    int scaleX, scaleY;
};

std::vector<Case> Cases() {
    return {
        {"all clear", Make(16, 12, [](int, int) { return false; }), 1, 1},
        {"all set", Make(17, 13, [](int, int) { return true; }), 2, 3},
        {"checkerboard", Make(64, 48, [](int x, int y) { return (x + y) % 2 == 0; }), 1, 1},
        {"checkerboard scaled", Make(9, 7, [](int x, int y) { return (x + y) % 2 == 0; }), 3, 4},
        {"one pixel", Make(1, 1, [](int, int) { return true; }), 1, 1},
        {"721 x 343", Board(721, 343), 1, 1},
        {"720 x 344", Board(720, 344), 1, 1},
        {"720 x 344 at 2 x 3", Board(720, 344), 2, 3},
    };
}

void ExpectSame(const Case& c, const picture_decoders::Pixels& got) {
    ASSERT_EQ(got.width, c.picture.width * c.scaleX) << c.name;
    ASSERT_EQ(got.height, c.picture.height * c.scaleY) << c.name;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            ASSERT_EQ(got.At(x, y), LitAt(c.picture, x / c.scaleX, y / c.scaleY))
                << c.name << " at " << x << ", " << y;
}

TEST(PictureEncoders, SixelAndKittyDecodeBackToThePixels) {
    struct Format {
        const char* name;
        std::string (*encode)(const PictureView&, int, int);
        bool (*decode)(std::string_view, picture_decoders::Pixels&, std::string&);
    };
    const Format formats[] = {
        {"sixel", terminal_graphics::EncodeSixel, picture_decoders::DecodeSixel},
        {"kitty",
         [](const PictureView& p, int x, int y) { return terminal_graphics::EncodeKitty(p, x, y); },
         picture_decoders::DecodeKitty},
    };
    for (const Format& format : formats) {
        for (const Case& c : Cases()) {
            const std::string bytes = format.encode(c.picture.View(), c.scaleX, c.scaleY);
            picture_decoders::Pixels got;
            std::string why;
            ASSERT_TRUE(format.decode(bytes, got, why))
                << format.name << ", " << c.name << ": " << why;
            ExpectSame(c, got);
        }
    }
}

TEST(PictureEncoders, KittyChunksHoldAtMost4096Base64Bytes) {
    // A noisy picture gives a PNG of many chunks.
    std::uint32_t seed = 7;
    const Picture noise = Make(400, 300, [&](int, int) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 31) != 0;
    });
    const std::string bytes = terminal_graphics::EncodeKitty(noise.View(), 1, 1);
    EXPECT_GT(bytes.size(), 3 * 4096u);
    EXPECT_EQ(bytes.find("m=0"), bytes.rfind("m="));  // only the last chunk ends the image
    picture_decoders::Pixels got;
    std::string why;
    ASSERT_TRUE(picture_decoders::DecodeKitty(bytes, got, why)) << why;
    ExpectSame({"noise", noise, 1, 1}, got);
}

TEST(PictureEncoders, Base64OfEveryTailLength) {
    std::string out;
    terminal_graphics::AppendBase64("M", out);
    EXPECT_EQ(out, "TQ==");
    out.clear();
    terminal_graphics::AppendBase64("Ma", out);
    EXPECT_EQ(out, "TWE=");
    out.clear();
    terminal_graphics::AppendBase64("Man", out);
    EXPECT_EQ(out, "TWFu");
}

TEST(Braille, MasksWorkedOutByHand) {
    // 5 x 6 pixels: 3 columns, 2 rows of characters. Rows as strings, 'x' lit.
    const char* rows[] = {
        "x...x",  // (0,0) 0x01 in char 0; (4,0) 0x01 in char 2
        ".x...",  // (1,1) 0x10 in char 0
        "..xx.",  // (2,2) 0x04, (3,2) 0x20 in char 1
        "x..x.",  // (0,3) 0x40 in char 0; (3,3) 0x80 in char 1
        "...x.",  // (3,4) 0x08 in char 1 of row 1
        "x...x",  // (0,5) 0x02 in char 0 of row 1; (4,5) 0x02 in char 2 of row 1
    };
    const Picture picture = Make(5, 6, [&](int x, int y) { return rows[y][x] == 'x'; });
    const terminal_graphics::BrailleCells cells = terminal_graphics::EncodeBraille(picture.View());
    ASSERT_EQ(cells.columnCount, 3);
    ASSERT_EQ(cells.rowCount, 2);
    const std::uint8_t want[2][3] = {{0x51, 0xA4, 0x01}, {0x02, 0x08, 0x02}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(cells.At(c, r), want[r][c]) << c << ", " << r;
    std::string utf8;
    terminal_graphics::AppendBrailleUtf8(0x51, utf8);
    terminal_graphics::AppendBrailleUtf8(0xFF, utf8);
    EXPECT_EQ(utf8, "\u2851\u28FF");
}

TEST(Braille, EveryDotOfABlock) {
    const std::uint8_t dots[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x) {
            const Picture one = Make(2, 4, [&](int px, int py) { return px == x && py == y; });
            EXPECT_EQ(terminal_graphics::EncodeBraille(one.View()).At(0, 0), dots[y][x]);
        }
}

TEST(Reduction, ALitPixelAnywhereInAnAreaLightsItsCharacter) {
    // 720 x 344 onto 80 x 24 characters (160 x 96 dots): x falls on x * 160 / 720, y on
    // y * 96 / 344.
    struct {
        int x, y;         // the one lit pixel
        int column, row;  // its character
        std::uint8_t mask;
    } cases[] = {
        {0, 0, 0, 0, 0x01},       {4, 3, 0, 0, 0x01},   // 4 * 160 / 720 = 0, 3 * 96 / 344 = 0
        {5, 4, 0, 0, 0x10},                             // dot (1, 1)
        {719, 343, 79, 23, 0x80}, {9, 26, 1, 1, 0x40},  // dot (0, 3) of character (1, 1)
        {360, 172, 40, 12, 0x01},
    };
    for (const auto& c : cases) {
        const Picture one = Make(720, 344, [&](int x, int y) { return x == c.x && y == c.y; });
        const Picture reduced = terminal_graphics::Reduce(one.View(), 160, 96);
        const terminal_graphics::BrailleCells cells =
            terminal_graphics::EncodeBraille(reduced.View());
        ASSERT_EQ(cells.columnCount, 80);
        ASSERT_EQ(cells.rowCount, 24);
        for (int row = 0; row < 24; ++row)
            for (int column = 0; column < 80; ++column)
                ASSERT_EQ(cells.At(column, row), column == c.column && row == c.row ? c.mask : 0)
                    << "pixel " << c.x << ", " << c.y << " at " << column << ", " << row;
    }
}

TEST(Reduction, AllSetStaysAllSetAndAllClearStaysClear) {
    const Picture set = Make(721, 343, [](int, int) { return true; });
    const Picture reduced = terminal_graphics::Reduce(set.View(), 100, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_TRUE(LitAt(reduced, x, y));
    const Picture clear = Make(721, 343, [](int, int) { return false; });
    const Picture none = terminal_graphics::Reduce(clear.View(), 100, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_FALSE(LitAt(none, x, y));
}

TEST(Scale, WholeFactorsThatFitWithTheBoardsPixelShape) {
    struct {
        int roomWidth, roomHeight, unit;
        int x, y;
    } cases[] = {
        {720, 344, 1, 1, 1},                           // exactly the board
        {719, 344, 1, 0, 0},                           // one pixel short
        {720, 343, 1, 0, 0},   {720, 344, 6, 0, 0},    // sixel bands: 344 rows take 348
        {720, 348, 6, 1, 1},   {1920, 1040, 1, 2, 3},  // 2:3 is closer to 1.3 than 1:1 or 2:2
        {1440, 1376, 1, 2, 3},                         // 2:4 fits but is farther
        {3000, 1800, 1, 3, 4},                         // 3:4 (1.33) beats 4:5 (1.25)
        {1500, 700, 1, 2, 2},                          // as close as 1:1, and larger
    };
    for (const auto& c : cases) {
        const terminal_graphics::Scale scale =
            terminal_graphics::ChooseScale(720, 344, 1.3, c.roomWidth, c.roomHeight, c.unit);
        EXPECT_EQ(scale.x, c.x) << c.roomWidth << " x " << c.roomHeight;
        EXPECT_EQ(scale.y, c.y) << c.roomWidth << " x " << c.roomHeight;
    }
    // The other board: pixels twice as tall as wide.
    const terminal_graphics::Scale other = terminal_graphics::ChooseScale(
        560, 256, terminal_graphics::PixelShape(560, 256), 1200, 1100, 1);
    EXPECT_EQ(other.x, 2);
    EXPECT_EQ(other.y, 4);
}

TEST(Layout, BrailleFullSizeOrReducedWithAHint) {
    const Picture board = Board(720, 344);
    using terminal_graphics::PictureKind;
    // 360 x 86 characters and a row for the hint: full resolution.
    auto screen =
        terminal_graphics::LayOutPicture(board.View(), PictureKind::kBraille, {360, 87, 0, 0});
    EXPECT_FALSE(screen.reduced);
    EXPECT_EQ(screen.hintRow, -1);
    EXPECT_EQ(screen.braille.columnCount, 360);
    EXPECT_EQ(screen.braille.rowCount, 86);
    // 80 x 25: reduced to 80 x 24 characters, the hint on the bottom row.
    screen = terminal_graphics::LayOutPicture(board.View(), PictureKind::kBraille, {80, 25, 0, 0});
    EXPECT_TRUE(screen.reduced);
    EXPECT_EQ(screen.hintRow, 24);
    EXPECT_EQ(screen.braille.columnCount, 80);
    EXPECT_EQ(screen.braille.rowCount, 24);
}

TEST(Layout, PixelKindsScaleOrReduceToTheWindow) {
    const Picture board = Board(720, 344);
    using terminal_graphics::PictureKind;
    // 200 x 60 cells of 10 x 20 pixels: 2000 x 1180 pixels above the bottom row; 2:3 fits.
    auto screen =
        terminal_graphics::LayOutPicture(board.View(), PictureKind::kKitty, {200, 60, 10, 20});
    EXPECT_FALSE(screen.reduced);
    EXPECT_EQ(screen.scaleX, 2);
    EXPECT_EQ(screen.scaleY, 3);
    picture_decoders::Pixels got;
    std::string why;
    ASSERT_TRUE(picture_decoders::DecodeKitty(terminal_graphics::EncodeImage(screen), got, why))
        << why;
    ExpectSame({"board 2:3", board, 2, 3}, got);
    // 80 x 25 cells of 6 x 13: 480 x 312 pixels, so the picture is reduced to that.
    screen = terminal_graphics::LayOutPicture(board.View(), PictureKind::kSixel, {80, 25, 6, 13});
    EXPECT_TRUE(screen.reduced);
    EXPECT_EQ(screen.hintRow, 24);
    EXPECT_EQ(screen.shownWidth, 480);
    EXPECT_EQ(screen.shownHeight, 312);
    ASSERT_TRUE(picture_decoders::DecodeSixel(terminal_graphics::EncodeImage(screen), got, why))
        << why;
    const Picture reduced = terminal_graphics::Reduce(board.View(), 480, 312);
    ExpectSame({"board reduced", reduced, 1, 1}, got);
}

TEST(Layout, SixelImagesStayWithinTheTerminalsLimit) {
    const Picture board = Board(720, 344);
    using terminal_graphics::PictureKind;
    terminal_graphics::ProbeAnswers silent;
    int maxWidth = 0, maxHeight = 0;
    terminal_graphics::SixelLimit(silent, maxWidth, maxHeight);  // xterm's usual 1000 x 1000
    EXPECT_EQ(maxWidth, 1000);
    EXPECT_EQ(maxHeight, 1000);
    // A window of 1560 x 1157 pixels would take 2:3 (1440 x 1032); 1000 x 1000 takes 1:1.
    auto screen = terminal_graphics::LayOutPicture(board.View(), PictureKind::kSixel,
                                                   {260, 90, 6, 13, maxWidth, maxHeight});
    EXPECT_FALSE(screen.reduced);
    EXPECT_EQ(screen.scaleX, 1);
    EXPECT_EQ(screen.scaleY, 1);
    terminal_graphics::ProbeAnswers told;
    told.sixelMaxWidth = 2000;
    told.sixelMaxHeight = 1100;
    terminal_graphics::SixelLimit(told, maxWidth, maxHeight);
    screen = terminal_graphics::LayOutPicture(board.View(), PictureKind::kSixel,
                                              {260, 90, 6, 13, maxWidth, maxHeight});
    EXPECT_EQ(screen.scaleX, 2);
    EXPECT_EQ(screen.scaleY, 3);
}

TEST(Layout, HugeCellsGiveNoHugeImage) {
    const Picture board = Board(720, 344);
    terminal_graphics::ProbeAnswers answers;
    answers.kitty = true;
    answers.cellWidth = answers.cellHeight = 1000;  // a garbled but well-formed report
    terminal_graphics::TerminalRoom room;
    const auto kind = terminal_graphics::RoomAndKind(answers, 80, 25, 0, 0, 200, 60, room);
    const auto screen = terminal_graphics::LayOutPicture(board.View(), kind, room);
    EXPECT_EQ(screen.kind, terminal_graphics::PictureKind::kKitty);
    EXPECT_LE(screen.shownWidth, 4096);
    EXPECT_LE(screen.shownHeight, 4096);
    EXPECT_GT(screen.scaleX, 1);
}

TEST(Layout, KindFollowsTheAnswersAndNeedsTheCellSize) {
    using terminal_graphics::PictureKind;
    terminal_graphics::ProbeAnswers both;
    both.kitty = both.sixel = true;
    EXPECT_EQ(terminal_graphics::ChooseKind(both, {80, 25, 10, 20}), PictureKind::kKitty);
    terminal_graphics::ProbeAnswers sixel;
    sixel.sixel = true;
    EXPECT_EQ(terminal_graphics::ChooseKind(sixel, {80, 25, 10, 20}), PictureKind::kSixel);
    EXPECT_EQ(terminal_graphics::ChooseKind(both, {80, 25, 0, 0}), PictureKind::kBraille);
    EXPECT_EQ(terminal_graphics::ChooseKind({}, {80, 25, 10, 20}), PictureKind::kBraille);
}

TEST(Layout, CellSizeFromTheReportElseTheWindowElseTheTextArea) {
    terminal_graphics::ProbeAnswers answers;
    int w = 0, h = 0;
    terminal_graphics::CellSize(answers, 80, 25, 0, 0, 80, 25, w, h);
    EXPECT_EQ(w, 0);
    answers.areaWidth = 480;
    answers.areaHeight = 325;
    terminal_graphics::CellSize(answers, 80, 25, 0, 0, 100, 30, w, h);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 13);
    terminal_graphics::CellSize(answers, 80, 25, 1000, 600, 100, 30, w, h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
    answers.cellWidth = 7;
    answers.cellHeight = 14;
    terminal_graphics::CellSize(answers, 80, 25, 1000, 600, 100, 30, w, h);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 14);
}

TEST(Layout, HalfBlocksShowTwoPixelsACell) {
    // Lit: (0, 0), (1, 1), (2, 0), (2, 1) and (0, 2) of a 3 x 3 picture.
    const Picture small = Make(3, 3, [](int x, int y) {
        return (x == 0 && y == 0) || (x == 1 && y == 1) || (x == 2 && y < 2) || (x == 0 && y == 2);
    });
    const terminal_graphics::CharacterCells cells =
        terminal_graphics::EncodeHalfBlocks(small.View());
    ASSERT_EQ(cells.columnCount, 3);
    ASSERT_EQ(cells.rowCount, 2);
    EXPECT_EQ(std::u32string(cells.characters.begin(), cells.characters.end()),
              U"\u2580\u2584\u2588\u2580  ");
    // The board on 80 x 25: reduced to 80 x 48 pixels in 80 x 24 characters, the hint below;
    // the frame's pixels all show.
    const Picture board = Board(720, 344);
    const auto screen = terminal_graphics::LayOutPicture(
        board.View(), terminal_graphics::PictureKind::kHalfBlocks, {80, 25, 0, 0});
    EXPECT_TRUE(screen.reduced);
    EXPECT_EQ(screen.hintRow, 24);
    ASSERT_EQ(screen.halfBlocks.columnCount, 80);
    ASSERT_EQ(screen.halfBlocks.rowCount, 24);
    for (int column = 0; column < 80; ++column) {
        EXPECT_NE(screen.halfBlocks.At(column, 0), U' ') << column;
        EXPECT_NE(screen.halfBlocks.At(column, 23), U' ') << column;
    }
}

// A text the kit drew on the board: "Ok" at (8, 8), drawn inverted or not.
std::vector<PictureText> OkAt8(bool inverted) {
    PictureText ok;
    ok.x = ok.y = 8;
    ok.text = "Ok";
    ok.looks.assign(2, inverted ? kTextInverted : 0);
    ok.flows = true;
    return {ok};
}

TEST(Layout, AReducedImageShowsItsTextsAsCharactersOnTheirBackgrounds) {
    using terminal_graphics::PictureKind;
    const Picture board = Board(720, 344);
    for (bool inverted : {false, true}) {
        // Cells of 6 x 13: the board reduced to 480 x 312, 80 x 24 cells, "Ok" in (1, 0), (2, 0).
        const auto texts = OkAt8(inverted);
        const auto screen = terminal_graphics::LayOutPicture(board.View(), PictureKind::kSixel,
                                                             {80, 25, 6, 13}, texts);
        ASSERT_EQ(screen.texts.size(), 1u);
        EXPECT_EQ(screen.texts[0].row, 0);
        EXPECT_EQ(screen.texts[0].column, 1);
        EXPECT_EQ(screen.texts[0].characters, U"Ok");
        for (int y = 0; y < 13; ++y)
            for (int x = 6; x < 18; ++x)
                ASSERT_EQ(LitAt(screen.pixels, x, y), inverted) << x << ", " << y;
        // Pixel for pixel at a whole scale: no characters over it.
        const auto exact = terminal_graphics::LayOutPicture(board.View(), PictureKind::kKitty,
                                                            {80, 25, 10, 20}, texts);
        EXPECT_FALSE(exact.reduced);
        EXPECT_TRUE(exact.texts.empty());
    }
    // Braille: the characters in the cells, no dots left of the glyphs they show.
    const Picture lit = Make(720, 344, [](int, int) { return true; });
    const auto texts = OkAt8(true);
    const auto braille =
        terminal_graphics::LayOutPicture(lit.View(), PictureKind::kBraille, {80, 24, 0, 0}, texts);
    ASSERT_EQ(braille.texts.size(), 1u);
    EXPECT_EQ(braille.texts[0].column, 1);
    EXPECT_EQ(braille.braille.At(1, 0), 0xFF);  // the inverted text's cells stay lit
}

TEST(Layout, APictureChangedInAFewPixelsIsSentOnlyWhereItChanged) {
    using terminal_graphics::PictureKind;
    struct Room {
        PictureKind kind;
        terminal_graphics::TerminalRoom room;
    };
    const Room rooms[] = {
        {PictureKind::kSixel, {80, 25, 6, 13}},    // reduced
        {PictureKind::kKitty, {80, 25, 6, 13}},    // reduced, below its texts
        {PictureKind::kSixel, {80, 25, 10, 20}},   // pixel for pixel
        {PictureKind::kKitty, {160, 60, 10, 20}},  // at 2 x 3
    };
    const Picture before = Board(720, 344);
    // A glyph's cell drawn anew in the middle of the board.
    const Picture after = Make(720, 344, [&](int x, int y) {
        return LitAt(before, x, y) !=
               (x >= 360 && x < 368 && y >= 160 && y < 168 && (x + y) % 3 == 0);
    });
    for (const Room& r : rooms) {
        const auto first =
            terminal_graphics::LayOutPicture(before.View(), r.kind, r.room, OkAt8(true));
        const auto next =
            terminal_graphics::LayOutPicture(after.View(), r.kind, r.room, OkAt8(false));
        // The changed glyph and the text cells whose background changed: two small places.
        const std::vector<terminal_graphics::CellArea> areas =
            terminal_graphics::AreasOf(terminal_graphics::ChangedCells(
                first.pixels, next.pixels, next.cellWidth, next.cellHeight));
        EXPECT_EQ(areas.size(), next.reduced ? 2u : 1u);
        picture_decoders::Canvas canvas{r.room.cellWidth, r.room.cellHeight, {}};
        std::string why;
        ASSERT_TRUE(
            picture_decoders::ApplyOutput(terminal_graphics::ImageBytes(first), canvas, why))
            << why;
        std::string part;
        for (const auto& area : areas) part += terminal_graphics::PartBytes(next, area);
        EXPECT_LT(part.size() * 4, terminal_graphics::ImageBytes(next).size());
        ASSERT_TRUE(picture_decoders::ApplyOutput(part, canvas, why)) << why;
        ASSERT_EQ(canvas.pixels.width, next.pixels.width);
        ASSERT_EQ(canvas.pixels.height, next.pixels.height);
        for (int y = 0; y < next.pixels.height; ++y)
            for (int x = 0; x < next.pixels.width; ++x)
                ASSERT_EQ(canvas.pixels.At(x, y), LitAt(next.pixels, x, y)) << x << ", " << y;
        // Nothing changed: nothing to send.
        EXPECT_TRUE(terminal_graphics::AreasOf(
                        terminal_graphics::ChangedCells(next.pixels, next.pixels, next.cellWidth,
                                                        next.cellHeight))
                        .empty());
    }
}

}  // namespace

}  // namespace console

namespace console {
namespace {

// Where a click on a cell points on the picture: the middle of the cell's dots, scaled back to
// the picture's pixels, or the character of a text placed there.
TEST(Layout, ACellPointsAtThePixelItShows) {
    const Picture board = Board(720, 344);
    using terminal_graphics::PictureKind;
    const auto pixelOf = [](const terminal_graphics::PictureScreen& screen, int column, int row,
                            std::span<const PictureText> texts = {}) {
        const terminal_graphics::PictureGeometry geometry =
            terminal_graphics::GeometryOf(screen, 720, 344);
        int x = -1, y = -1;
        if (!terminal_graphics::PixelOfCell(geometry, texts, column, row, x, y)) return std::string("off");
        return std::to_string(x) + "," + std::to_string(y);
    };
    // Braille at full size: a cell is 2 x 4 pixels; its middle dot is (1, 2) inside.
    auto screen =
        terminal_graphics::LayOutPicture(board.View(), PictureKind::kBraille, {360, 87, 0, 0});
    EXPECT_EQ(pixelOf(screen, 10, 5), "21,22");
    EXPECT_EQ(pixelOf(screen, 359, 85), "719,342");
    EXPECT_EQ(pixelOf(screen, 0, 86), "off");  // the hint's row
    // Reduced into 80 x 24 characters (160 x 96 dots): dot (21, 22) of 160 x 96.
    screen = terminal_graphics::LayOutPicture(board.View(), PictureKind::kBraille, {80, 25, 0, 0});
    EXPECT_EQ(pixelOf(screen, 10, 5), std::to_string(21 * 720 / 160) + "," + std::to_string(22 * 344 / 96));
    // Kitty at 2:3 in cells of 10 x 20: the cell's middle (35, 50) is pixel (17, 16).
    screen =
        terminal_graphics::LayOutPicture(board.View(), PictureKind::kKitty, {200, 60, 10, 20});
    EXPECT_EQ(pixelOf(screen, 3, 2), "17,16");
    EXPECT_EQ(pixelOf(screen, 150, 10), "off");  // right of the picture
    // Where the terminal tells the dot it points at, that dot: (37, 47) is pixel (18, 15),
    // one of the 8 x 8 text rows that the cell's middle misses.
    {
        const auto geometry = terminal_graphics::GeometryOf(screen, 720, 344);
        int x = -1, y = -1;
        ASSERT_TRUE(terminal_graphics::PixelOfCell(geometry, {}, 3, 2, x, y, 37, 47));
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(18, 15));
        EXPECT_FALSE(terminal_graphics::PixelOfCell(geometry, {}, 3, 2, x, y, 1500, 47));
    }

    // A text shown as characters points at its own glyphs, wherever it found room.
    const PictureText text{96, 40, "Tegn", {0, 0, 0, 0}};
    screen = terminal_graphics::LayOutPicture(board.View(), PictureKind::kBraille, {80, 25, 0, 0},
                                              std::span(&text, 1));
    ASSERT_EQ(screen.texts.size(), 1u);
    const terminal_graphics::PlacedText& placed = screen.texts[0];
    EXPECT_EQ(pixelOf(screen, placed.column + 2, placed.row, std::span(&text, 1)), "116,44");
}

}  // namespace
}  // namespace console
