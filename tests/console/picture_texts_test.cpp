// A picture's texts placed on terminal cells: near their places, never meeting or touching,
// lines of menus moved whole and kept in order, labels left out where they find no room.
#include "console/picture_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/cp865.h"
#include "console/terminal_picture.h"

namespace console {

namespace {

using terminal_graphics::PlacedText;

// The board of 720 x 344 on 80 x 23 cells: a text at (x, y) belongs at column (x + 4) / 9 and
// row (y + 4) * 23 / 344, both rounded down.
terminal_graphics::TextRoom Room() {
    terminal_graphics::TextRoom room;
    room.pictureWidth = 720;
    room.pictureHeight = 344;
    room.columnsAcross = 80;
    room.rowsDown = 23;
    room.columnCount = 80;
    room.rowCount = 23;
    return room;
}

PictureText Text(int x, int y, std::string_view ascii, bool flows, std::uint8_t look = 0) {
    PictureText t;
    t.x = x;
    t.y = y;
    t.text = std::string(ascii);
    t.looks.assign(t.text.size(), look);
    t.flows = flows;
    return t;
}

// Each placed text as "row,column text".
std::vector<std::string> Placed(const std::vector<PictureText>& texts,
                                const terminal_graphics::TextRoom& room = Room()) {
    std::vector<std::string> out;
    for (const PlacedText& p : terminal_graphics::PlaceTexts(texts, room)) {
        std::string text;
        for (char32_t c : p.characters) cp865::AppendUtf8(text, c);
        out.push_back(std::to_string(p.row) + "," + std::to_string(p.column) + " " + text);
    }
    return out;
}

using Strings = std::vector<std::string>;

TEST(PictureTexts, ATextGoesToTheCellsOfItsPlace) {
    struct Case {
        int x, y;
        const char* want;
    };
    const Case cases[] = {
        {8, 8, "0,1 Tekst"},
        {88, 100, "6,10 Tekst"},
        {0, 340, "22,0 Tekst"},
        {712, 0, "0,75 Tekst"},  // pushed in from the right edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(Placed({Text(c.x, c.y, "Tekst", false)}), (Strings{c.want})) << c.x << "," << c.y;
}

TEST(PictureTexts, LinesOfAMenuMoveWholeBelowTheLinesAbove) {
    // A frame's title and the bar under it (both in row 0), then a pull-down whose first item
    // belongs in row 1 and second in row 2: each line goes below the one above it, the bar's
    // texts together.
    const std::vector<PictureText> menu = {
        Text(320, 0, "Grafmenu", true),   Text(8, 8, "Variable", true),
        Text(96, 8, "Akser", true),       Text(160, 8, "Graftype", true),
        Text(248, 8, "Slet", true),       Text(320, 8, "Tegn", true),
        Text(96, 24, "Overskrift", true), Text(96, 32, "Koordinatsystem", true),
    };
    EXPECT_EQ(Placed(menu),
              (Strings{"0,36 Grafmenu", "1,1 Variable", "1,11 Akser", "1,18 Graftype", "1,28 Slet",
                       "1,36 Tegn", "2,11 Overskrift", "3,11 Koordinatsystem"}));
    // A line sharing no column with the one above stays in its row.
    EXPECT_EQ(Placed({Text(0, 0, "links", true), Text(400, 8, "rechts", true)}),
              (Strings{"0,0 links", "0,44 rechts"}));
    // Texts of another group on one pixel row are a line of their own: the help window's
    // line goes below the help line above it, the dialog's stays, its field with it.
    std::vector<PictureText> windows = {Text(400, 16, "<END>", true),
                                        Text(8, 24, "Indlaesning", true), Text(200, 24, "OK", true),
                                        Text(400, 24, "<DEL>", true)};
    windows[0].group = windows[3].group = 2;
    windows[1].group = windows[2].group = 1;
    EXPECT_EQ(Placed(windows), (Strings{"1,44 <END>", "1,1 Indlaesning", "1,22 OK", "2,44 <DEL>"}));
    windows[2].group = 2;  // OK in the help's group: on its line, below <END> too
    EXPECT_EQ(Placed(windows), (Strings{"1,44 <END>", "1,1 Indlaesning", "2,22 OK", "2,44 <DEL>"}));
}

TEST(PictureTexts, TextsOfALineKeepACellBetweenThem) {
    // Nominal columns 0 and 3: "abc" takes 0 .. 2, so "de" goes to 4.
    EXPECT_EQ(Placed({Text(0, 0, "abc", true), Text(27, 0, "de", true)}),
              (Strings{"0,0 abc", "0,4 de"}));
    // Near the right edge they are pushed back left together.
    EXPECT_EQ(Placed({Text(680, 0, "abcd", true), Text(712, 0, "ef", true)}),
              (Strings{"0,73 abcd", "0,78 ef"}));
}

TEST(PictureTexts, LabelsMoveALittleOrAreLeftOut) {
    // Four labels on one place: the first there, the next a row below, then a row above; the
    // fourth finds no room within a row and three columns.
    const PictureText label = Text(100, 160, "1.00", false);
    EXPECT_EQ(Placed({label, label, label, label}),
              (Strings{"10,11 1.00", "11,11 1.00", "9,11 1.00"}));
    // Menu lines over a label's place push it out when it cannot move aside.
    EXPECT_EQ(Placed({Text(0, 150, "Menulinie en", true), Text(0, 158, "Menulinie to", true),
                      Text(16, 160, "0.20", false)}),
              (Strings{"10,0 Menulinie en", "11,0 Menulinie to"}));
}

// The graph menu's bar and its "Graftype" pull-down as the kit records them: the frame's title
// and the bar, in a window of text rows 0 .. 2 across the board; the items, in a window of text
// columns 19 .. 38 and rows 2 .. 8, the first (a blank) highlighted.
std::vector<PictureText> GraftypeMenu() {
    std::vector<PictureText> texts = {
        Text(328, 0, "Grafmenu", true),    Text(8, 8, "Variable", true),
        Text(96, 8, "Akser", true),        Text(160, 8, "Graftype", true),
        Text(248, 8, "Slet", true),        Text(320, 8, "Tegn", true),
        Text(392, 8, "Dump", true),        Text(464, 8, "Quit", true),
        Text(160, 24, "          ", true), Text(160, 32, "Linier   <", true),
        Text(160, 40, "Punkter", true),    Text(160, 48, "Sojle", true),
        Text(160, 56, "Cirkel", true),     Text(8, 39, "y*10", false),
        Text(16, 58, "0.80", false),
    };
    for (std::size_t i = 0; i < 13; ++i) {
        PictureText& t = texts[i];
        const bool item = i >= 8;
        t.group = item ? 5 : 4;
        t.windowLeft = item ? 152 : 0;
        t.windowRight = item ? 311 : 719;
        t.windowTop = item ? 16 : 0;
        t.windowBottom = item ? 71 : 23;
    }
    return texts;
}

terminal_graphics::Picture DarkBoard() {
    terminal_graphics::Picture board;
    board.width = 720;
    board.height = 344;
    board.rows.assign(static_cast<std::size_t>(90) * 344, 0);
    return board;
}

TEST(PictureTexts, AWindowGrowsToHoldItsLines) {
    // Reduced so far that a cell row is taller than two text lines, the pull-down's items take
    // more rows than its frame covers: the frame (a one-pixel outline here) is drawn lower, so
    // that each item lies inside it, in its own row and in order, below the bar.
    using terminal_graphics::PictureKind;
    terminal_graphics::Picture board = DarkBoard();
    terminal_graphics::Fill(board, 152, 16, 160, 1, true);
    terminal_graphics::Fill(board, 152, 71, 160, 1, true);
    terminal_graphics::Fill(board, 152, 16, 1, 56, true);
    terminal_graphics::Fill(board, 311, 16, 1, 56, true);
    const std::vector<PictureText> texts = GraftypeMenu();
    struct Case {
        const char* name;
        PictureKind kind;
        terminal_graphics::TerminalRoom room;
    };
    const Case cases[] = {
        {"sixel 80 x 25, 6 x 13 cells", PictureKind::kSixel, {80, 25, 6, 13}},
        {"braille 80 x 24", PictureKind::kBraille, {80, 24, 0, 0}},
        {"braille 80 x 25", PictureKind::kBraille, {80, 25, 0, 0}},
    };
    for (const Case& c : cases) {
        const terminal_graphics::PictureScreen screen =
            terminal_graphics::LayOutPicture(board.View(), c.kind, c.room, texts);
        // Whether column 32 (inside the frame, right of the items) shows the outline in a row.
        const auto outlineIn = [&](int row) {
            if (c.kind == PictureKind::kBraille)
                return row < screen.braille.rowCount && screen.braille.At(32, row) != 0;
            for (int y = row * 13; y < (row + 1) * 13 && y < screen.pixels.height; ++y)
                for (int x = 32 * 6; x < 33 * 6; ++x)
                    if (terminal_graphics::Lit(screen.pixels.View(), x, y)) return true;
            return false;
        };
        int barRow = -1, firstItem = -1, lastItem = -1, items = 0;
        for (const PlacedText& p : screen.texts) {
            if (p.source == 3) barRow = p.row;
            if (p.source < 8 || p.source > 12) continue;
            EXPECT_GT(p.row, lastItem) << c.name << ": item " << p.source;
            if (firstItem < 0) firstItem = p.row;
            lastItem = p.row;
            ++items;
        }
        ASSERT_EQ(items, 5) << c.name;
        EXPECT_LT(barRow, firstItem) << c.name;
        int top = -1, bottom = -1;
        for (int row = 0; row < c.room.rowCount; ++row)
            if (outlineIn(row)) {
                if (top < 0) top = row;
                bottom = row;
            }
        EXPECT_LT(top, firstItem) << c.name;
        EXPECT_GT(bottom, lastItem) << c.name;
        for (int row = firstItem; row <= lastItem; ++row)
            EXPECT_FALSE(outlineIn(row)) << c.name << ": the frame's line crosses row " << row;
        // The labels beside the pull-down stay.
        EXPECT_EQ(std::count_if(screen.texts.begin(), screen.texts.end(),
                                [](const PlacedText& p) { return p.source >= 13; }),
                  2)
            << c.name;
    }
}

TEST(PictureTexts, AWindowDrawnTallerStaysUnderTheWindowsAboveIt) {
    // A dialog with a lit inside and two lines (at columns 1 .. 4) and over its right edge a
    // key help with a dark inside and seven lines (from column 29 on), higher on the board than
    // the dialog's top but ending above its bottom: the help grows over the dialog's lower
    // rows, and where they meet its dark inside shows.
    terminal_graphics::Picture board = DarkBoard();
    terminal_graphics::Fill(board, 0, 16, 240, 72, true);
    terminal_graphics::Fill(board, 200, 0, 240, 72, false);
    std::vector<PictureText> texts;
    for (int y : {24, 80}) {
        texts.push_back(Text(8, y, "Felt", true, kTextInverted));
        texts.back().group = 1;
        texts.back().windowLeft = 0, texts.back().windowRight = 239;
        texts.back().windowTop = 16, texts.back().windowBottom = 87;
    }
    for (int line = 0; line < 7; ++line) {
        texts.push_back(Text(264, 8 + 8 * line, "<HOME>", true));
        texts.back().group = 2;
        texts.back().windowLeft = 200, texts.back().windowRight = 439;
        texts.back().windowTop = 0, texts.back().windowBottom = 71;
        texts.back().windowLayer = 1;
    }
    const terminal_graphics::PictureScreen screen = terminal_graphics::LayOutPicture(
        board.View(), terminal_graphics::PictureKind::kBraille, {80, 24, 0, 0}, texts);
    int helpBottom = 0;
    for (const PlacedText& p : screen.texts)
        if (p.source >= 2) helpBottom = std::max(helpBottom, p.row);
    ASSERT_GT(helpBottom, 4);
    for (int row = 1; row <= helpBottom; ++row)
        EXPECT_EQ(screen.braille.At(25, row), 0) << "row " << row;  // the help's inside
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(screen.braille.At(20, row), 0xFF) << "row " << row;  // the dialog's
}

TEST(PictureTexts, RaisedCharactersAsSuperscriptsOrAfterACaret) {
    PictureText t = Text(0, 0, "x*10-1", false);
    t.looks = {0, 0, 0, 0, kTextRaised, kTextRaised};
    auto utf8 = [](const PlacedText& p) {
        std::string text;
        for (char32_t c : p.characters) cp865::AppendUtf8(text, c);
        return text;
    };
    EXPECT_EQ(utf8(terminal_graphics::TextCharacters(t, true)), "x*10⁻¹");
    EXPECT_EQ(utf8(terminal_graphics::TextCharacters(t, false)), "x*10^-1");
    PictureText inverted = Text(0, 0, "Ok", false, kTextInverted);
    EXPECT_EQ(terminal_graphics::TextCharacters(inverted, true).looks,
              (std::vector<std::uint8_t>{kTextInverted, kTextInverted}));
}

TEST(PictureTexts, ThePlacedTextsGlyphsLeaveThePicture) {
    // 32 x 16 pixels, the left half lit: an inverted text placed on the dark half makes its
    // cell lit, a plain one on the lit half makes its cell dark, and one not placed keeps its
    // pixels.
    terminal_graphics::Picture picture;
    picture.width = 32;
    picture.height = 16;
    picture.rows.assign(4 * 16, 0);
    for (int y = 0; y < 16; ++y) picture.rows[static_cast<std::size_t>(4 * y)] = 0xFF;
    for (int y = 0; y < 16; ++y) picture.rows[static_cast<std::size_t>(4 * y + 1)] = 0xFF;
    const std::vector<PictureText> texts = {Text(16, 0, "A", true, kTextInverted),
                                            Text(0, 8, "B", true), Text(24, 8, "C", true)};
    std::vector<PlacedText> placed(2);
    placed[0].source = 0;
    placed[1].source = 1;
    const terminal_graphics::Picture without =
        terminal_graphics::WithoutPlacedTexts(picture.View(), texts, placed);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(terminal_graphics::Lit(without.View(), x, y),
                      (x < 16 && !(x < 8 && y >= 8)) || (x >= 16 && x < 24 && y < 8))
                << x << ", " << y;
}

}  // namespace

}  // namespace console
