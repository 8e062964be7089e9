// The record of the texts on the pixel surface: glyphs recorded where and how they are drawn,
// kept in step with the pixels when they are drawn over, filled over, or saved and given back
// by windows, and read out as runs of text.
#include "kit/surface_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp865.h"
#include "kit_fixture.h"

namespace kit {

namespace {

// Each run as "x,y text looks", looks one digit a character, "F" for a line that flows and
// "^n" for characters raised n rows.
std::vector<std::string> Runs() {
    std::vector<std::string> runs;
    for (const console::PictureText& t : SurfaceTextRuns()) {
        std::string run = std::to_string(t.x) + "," + std::to_string(t.y) + " " +
                          console::cp865::ToUtf8(t.text) + " ";
        for (std::uint8_t look : t.looks) run += static_cast<char>('0' + look);
        if (t.flows) run += " F";
        if (t.raisedBy != 0) run += " ^" + std::to_string(t.raisedBy);
        runs.push_back(run);
    }
    return runs;
}

using Strings = std::vector<std::string>;

// Text drawn with its lower left at (x, y) of the base window has its top at surface row
// 343 - (y + 7).
TEST(SurfaceTexts, GlyphsAreRecordedWhereAndHowTheyAreDrawn) {
    StartGraphics();
    DrawTextAtPixel(16, 100, "Ab{");  // { shows as æ
    active.drawMode = kClearPixels;
    DrawTextAtPixel(3, 20, "Hi");  // from the next byte column on, dark on lit
    EXPECT_EQ(Runs(), (Strings{"16,236 Abæ 000", "8,316 Hi 11"}));
}

TEST(SurfaceTexts, TheRecordFollowsDrawingOverFillingAndExclusiveOr) {
    StartGraphics();
    DrawTextAtPixel(16, 100, "abc");
    DrawTextAtPixel(24, 103, "X");  // over the b, three rows higher
    EXPECT_EQ(Runs(), (Strings{"24,233 X 0", "16,236 a 0", "32,236 c 0"}));
    FillRows(16, 107, 8, 107, 0);  // the top row of the a's cell
    EXPECT_EQ(Runs(), (Strings{"24,233 X 0", "32,236 c 0"}));
    // Exclusive or: the same character twice on the same cell leaves the pixels as they were.
    active.drawMode = 1;
    DrawTextAtPixel(80, 100, "Q");
    EXPECT_EQ(Runs().size(), 3u);
    DrawTextAtPixel(80, 100, "Q");
    EXPECT_EQ(Runs(), (Strings{"24,233 X 0", "32,236 c 0"}));
    EXPECT_TRUE(SetPixels(80, 100, 87, 107).empty());
}

TEST(SurfaceTexts, WindowsKeepTheTextsUnderThemAndTheirOwn) {
    StartGraphics();
    DrawTextAtPixel(0, 300, "Beneath the window");  // columns 0 .. 17, top row 36
    KitWindow* w = nullptr;
    DefineTextWindow(w, 4, 10, 3, 6);  // over columns 4 .. 10 of rows 24 .. 55
    SetWindowModes(w, kClearPixels, 255);
    OpenWindow(w);
    WriteTextAt(1, 1, "Menu");
    EXPECT_EQ(Runs(), (Strings{"40,32 Menu 1111 F", "0,36 Bene 0000", "96,36 window 000000"}));
    // The window's line knows the window's rectangle; the texts under it have none.
    const std::vector<console::PictureText> texts = SurfaceTextRuns();
    EXPECT_EQ(std::vector<int>({texts[0].windowLeft, texts[0].windowTop, texts[0].windowRight,
                                texts[0].windowBottom}),
              std::vector<int>({32, 24, 87, 55}));
    EXPECT_LT(texts[1].windowRight, texts[1].windowLeft);
    // Hidden, the window keeps its own texts in its image and shows them again.
    HideWindow(w);
    EXPECT_EQ(Runs(), (Strings{"0,36 Beneath the window 000000000000000000"}));
    OpenWindow(w);
    EXPECT_EQ(Runs(), (Strings{"40,32 Menu 1111 F", "0,36 Bene 0000", "96,36 window 000000"}));
    CloseWindow(w);
    EXPECT_EQ(Runs(), (Strings{"0,36 Beneath the window 000000000000000000"}));
}

TEST(SurfaceTexts, RunsLeaveOutFramesAndBlanksLikeTheirSurroundings) {
    StartGraphics();
    KitWindow* w = nullptr;
    DefineTextWindow(w, 0, 20, 0, 4);
    SetWindowModes(w, kClearPixels, 255);  // dark letters on a lit box
    SetWindowTitle(w, "Top");
    OpenWindow(w);
    DrawTextFrame();
    WriteTextAt(0, 0, "  Item   ");
    // A cursor: an unlit blank after the text, in the lit box.
    active.drawMode = kSetPixels;
    WriteTextAt(0, 1, " ");
    active.drawMode = kClearPixels;
    WriteTextAt(1, 1, "A2   ");
    // A frame's line between two letters is part of the text.
    WriteTextAt(0, 2, "<\x11\xC4>");
    // Blanks alone: a highlight against the frame's mostly dark line stays, since the box on
    // its other side is lit; blanks like the box on both sides go.
    active.drawMode = kSetPixels;
    WriteTextAt(15, 2, "    ");
    active.drawMode = kClearPixels;
    WriteTextAt(10, 2, "  ");
    EXPECT_EQ(Runs(), (Strings{"72,0 Top 111 F", "24,8 Item 1111 F", "8,16  A2 011 F",
                               "8,24 <◄─> 1111 F", "128,24      0000 F"}));
}

TEST(SurfaceTexts, AnExponentJoinsTheTextItFollowsRaised) {
    StartGraphics();
    DrawTextAtPixel(0, 50, "y*10");
    DrawTextAtPixel(32, 52, "-1");
    DrawTextAtPixel(200, 50, "10");  // digits on the line itself stay a text of their own
    DrawTextAtPixel(216, 52, "2");
    EXPECT_EQ(Runs(), (Strings{"216,284 2 0", "0,286 y*10-1 000022 ^2", "200,286 10 00"}));
}

}  // namespace

}  // namespace kit
