// Drawing primitives on the pixel surface: the stepping rule and line styles, the pixel and glyph
// rules of the three drawing modes, world coordinates, clipping, boxes, circles, text and fills.
#include <gtest/gtest.h>

#include <cstring>

#include "console/cp865.h"
#include "kit_fixture.h"

namespace kit {

using console::operator""_cp;

namespace {

// Opens a pixel window over x 0..559, y 0..231 (width 559, height 231) and makes it active.
void OpenChartWindow() {
    KitWindow* w = nullptr;
    DefinePixelWindow(w, 0, 559, 0, 231);
    OpenWindow(w);
}

PixelSetList Row(int y, int from, int to) {
    PixelSetList p;
    for (int x = from; x <= to; ++x) p.insert({x, y});
    return p;
}

}  // namespace

TEST(DrawSegment, SteppingRule) {
    struct Case {
        int x1, y1, x2, y2;
        PixelSetList pixels;
    } cases[] = {
        {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {3, 1, 0, 0, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},  // y-major: e starts at 2 - 3
        {5, 5, 5, 5, {{5, 5}}},
        {2, 4, 2, 1, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
    };
    for (const Case& c : cases) {
        StartGraphics();
        DrawSegment(c.x1 + 100, c.y1 + 100, c.x2 + 100, c.y2 + 100);
        EXPECT_EQ(SetPixels(100, 100, 110, 110), c.pixels)
            << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(DrawSegment, LineStylesLeaveGapsForOneBitsFromTheTopBit) {
    struct Case {
        std::uint16_t style;
        PixelSetList pixels;
    } cases[] = {
        {0x0000, Row(0, 0, 17)},
        {0x8000,
         [] {
             PixelSetList p = Row(0, 1, 17);
             p.erase({16, 0});  // the pattern comes round again after 16 pixels
             return p;
         }()},
        {0xAAAA, {{1, 0}, {3, 0}, {5, 0}, {7, 0}, {9, 0}, {11, 0}, {13, 0}, {15, 0}, {17, 0}}},
        {0xFFFF, {}},
    };
    for (const Case& c : cases) {
        StartGraphics();
        display.lineStyle = c.style;
        DrawSegment(0, 0, 17, 0);
        DrawSegment(0, 2, 17, 2);  // every segment starts the pattern afresh
        display.lineStyle = 0;
        EXPECT_EQ(SetPixels(0, 0, 30, 0), c.pixels) << std::hex << c.style;
        EXPECT_EQ(SetPixels(0, 2, 30, 2), c.pixels) << std::hex << c.style;
    }
}

TEST(DrawingModes, PixelRuleAndReadingBack) {
    StartGraphics();
    active.drawMode = 255;
    PlotAbsolute(10, 10);
    PlotAbsolute(10, 10);
    EXPECT_TRUE(PixelSet(10, 10));
    EXPECT_TRUE(ReadScreenPixel(10, 10));
    EXPECT_FALSE(ReadScreenPixel(11, 10));
    active.drawMode = 0;
    EXPECT_FALSE(ReadScreenPixel(10, 10));  // mode 0 reads a set pixel as clear
    EXPECT_TRUE(ReadScreenPixel(11, 10));
    PlotAbsolute(10, 10);
    EXPECT_FALSE(PixelSet(10, 10));
    for (int mode : {1, 128, 254, 256}) {  // any other value inverts
        active.drawMode = mode;
        PlotAbsolute(12, 10);
        EXPECT_TRUE(PixelSet(12, 10)) << mode;
        PlotAbsolute(12, 10);
        EXPECT_FALSE(PixelSet(12, 10)) << mode;
    }
    EXPECT_FALSE(ReadScreenPixel(-1, 0));
    EXPECT_FALSE(ReadScreenPixel(720, 0));
}

TEST(WorldCoordinates, ConversionsTruncateAndClamp) {
    StartGraphics();
    OpenChartWindow();
    SetWorldCoordinates(windows.activeWindow, -10, 10, -10, 10);
    ActivateWindow(windows.activeWindow);
    EXPECT_EQ(WorldToDeviceX(0), 279);  // 10 * 559 / 20 = 279.5
    EXPECT_EQ(WorldToDeviceX(10), 559);
    EXPECT_EQ(WorldToDeviceX(25), 978);
    EXPECT_EQ(WorldToDeviceX(-10), 0);
    EXPECT_EQ(WorldToDeviceY(5), 173);  // 15 * 231 / 20 = 173.25
    SetWorldCoordinates(windows.activeWindow, 0, 1, 0, 1);
    ActivateWindow(windows.activeWindow);
    EXPECT_EQ(WorldToDeviceX(1000000), 32767);
    EXPECT_EQ(WorldToDeviceX(-1000000), -32767);
}

TEST(WorldCoordinates, AZeroSpanGivesClampedValuesAndTheOverflowFlag) {
    StartGraphics();
    OpenChartWindow();
    SetWorldCoordinates(windows.activeWindow, 5, 5, -1, 1);
    ActivateWindow(windows.activeWindow);
    ClearReal48Overflow();
    EXPECT_EQ(WorldToDeviceX(6), 32767);
    EXPECT_EQ(WorldToDeviceX(4), -32767);
    EXPECT_EQ(WorldToDeviceX(5), 0);
    EXPECT_TRUE(Real48Overflowed());
    MoveTo(4, 0);
    LineTo(6, 0);  // clipped to the window: a line across it
    EXPECT_EQ(SetPixels(0, 115, 559, 115), Row(0, 0, 559));
}

TEST(WorldCoordinates, LinesAreClippedAndTheCurrentPointIsTheUnclippedEnd) {
    StartGraphics();
    OpenChartWindow();
    SetWorldCoordinates(windows.activeWindow, -10, 10, -10, 10);
    ActivateWindow(windows.activeWindow);
    MoveTo(0, 0);
    LineTo(25, 0);
    EXPECT_EQ(SetPixels(0, 115, 719, 115), Row(0, 279, 559));
    EXPECT_EQ(active.currentX, 978);
    EXPECT_EQ(active.currentY, 115);
    // Wholly left of the window: nothing, and the current point moves to the converted end.
    MoveTo(-30, 5);
    LineTo(-20, 8);
    EXPECT_EQ(SetPixels(0, 0, 719, 343).size(), 281u);
    EXPECT_EQ(active.currentX, -279);  // -10 * 559 / 20 = -279.5
    EXPECT_EQ(active.currentY, 207);   // 18 * 231 / 20 = 207.9
}

TEST(ClipLine, CohenSutherlandInReal48) {
    struct Case {
        int x1, y1, x2, y2;
        bool drawn;
        int cx1, cy1, cx2, cy2;
    } cases[] = {
        {-10, 5, 10, 5, true, 0, 5, 10, 5},
        {10, 5, -10, 5, true, 0, 5, 10, 5},  // the ends come back exchanged
        {-10, -10, -5, 50, false, 0, 0, 0, 0},
        {20, 120, 50, 101, false, 0, 0, 0, 0},
        {50, -20, 50, 200, true, 50, 100, 50, 0},  // the inside end is exchanged to the front
        // 1/19 rounded to 40 bits lies just below 1/19, so 19 times it truncates to 0, not 1: the
        // quotient is formed first and then multiplied.
        {0, -1, 19, 18, true, 0, 0, 19, 18},
        {-32767, -32767, 32767, 32767, true, 100, 100, 0, 0},
    };
    for (const Case& c : cases) {
        int x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
        ASSERT_EQ(ClipLine(x1, y1, x2, y2, 100, 100), c.drawn) << c.x1 << "," << c.y1;
        if (!c.drawn) continue;
        EXPECT_EQ(std::tuple(x1, y1, x2, y2), std::tuple(c.cx1, c.cy1, c.cx2, c.cy2))
            << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(ClipLine, DrawLineInAWindowOfWidth100) {
    StartGraphics();
    active.width = 100;
    active.height = 100;
    DrawLine(-10, 5, 10, 5);
    EXPECT_EQ(SetPixels(0, 0, 200, 200), Row(5, 0, 10));
}

TEST(DrawBox, SidesBeyondTheWindowAreLeftOut) {
    struct Case {
        int x1, y1, x2, y2;
        int sides;  // left, bottom, right, top as bits 1, 2, 4, 8
        int ex1, ey1, ex2, ey2;
    } cases[] = {
        {10, 20, 30, 40, 15, 10, 20, 30, 40},
        {30, 40, 10, 20, 15, 10, 20, 30, 40},  // corners in the wrong order
        {10, 20, 150, 40, 11, 10, 20, 100, 40},
        {-5, -5, 30, 40, 12, 0, 0, 30, 40},
        {10, 20, 30, 500, 7, 10, 20, 30, 100},
        {110, 20, 130, 40, 0, 0, 0, 0, 0},  // wholly outside: nothing
    };
    for (const Case& c : cases) {
        StartGraphics();
        active.originX = 16;
        active.originY = 8;
        active.width = 100;
        active.height = 100;
        DrawBox(c.x1, c.y1, c.x2, c.y2);
        PixelSetList expected;
        for (int x = c.ex1; x <= c.ex2; ++x) {
            if (c.sides & 2) expected.insert({x, c.ey1});
            if (c.sides & 8) expected.insert({x, c.ey2});
        }
        for (int y = c.ey1; y <= c.ey2; ++y) {
            if (c.sides & 1) expected.insert({c.ex1, y});
            if (c.sides & 4) expected.insert({c.ex2, y});
        }
        EXPECT_EQ(SetPixels(16, 8, 719, 343), expected)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(DrawDeviceCircle, SmallRadii) {
    const auto mirrored = [](std::initializer_list<std::pair<int, int>> quarter) {
        PixelSetList p;
        for (auto [x, y] : quarter)
            for (int sx : {-1, 1})
                for (int sy : {-1, 1}) p.insert({50 + sx * x, 50 + sy * y});
        return p;
    };
    const PixelSetList radius5 = mirrored({{4, 0}, {0, 4}, {4, 1}, {1, 4}, {4, 2}, {2, 4}, {3, 3}});
    PixelSetList radius5Inverted = radius5;
    for (auto p :
         {std::pair{54, 50}, {46, 50}, {50, 54}, {50, 46}, {53, 53}, {47, 53}, {47, 47}, {53, 47}})
        radius5Inverted.erase(p);
    struct Case {
        int r, mode, aspect;
        PixelSetList pixels;
    } cases[] = {
        {0, 255, 100, {}},
        {1, 255, 100, {{50, 50}}},
        {1, 1, 100, {}},  // the centre is plotted eight times: inverted, it cancels
        {5, 255, 100, radius5},
        {5, 1, 100, radius5Inverted},  // points on the axes and diagonals are plotted twice
        {5, 255, 200, mirrored({{8, 0}, {0, 4}, {8, 1}, {2, 4}, {8, 2}, {4, 4}, {6, 3}})},
        {-3, 255, 100, {}},
    };
    for (const Case& c : cases) {
        StartGraphics();
        display.aspect = c.aspect;
        active.drawMode = c.mode;
        DrawDeviceCircle(50, 50, c.r);
        EXPECT_EQ(SetPixels(0, 0, 100, 100), c.pixels) << "r " << c.r << " mode " << c.mode;
    }
}

TEST(DrawDeviceCircle, HugeRadiiStayInsideTheWindow) {
    StartGraphics();
    active.originX = 100;
    active.width = 100;
    active.height = 100;
    DrawDeviceCircle(50, 50, 32767);
    DrawDeviceCircle(50, 50, 100000);
    DrawDeviceCircle(-32767, -32767, 32767);
    EXPECT_TRUE(SetPixels(0, 0, 99, 343).empty());
    EXPECT_TRUE(SetPixels(201, 0, 719, 343).empty());
}

TEST(ISqrtRound, NearestIntegerByOddNumberSubtraction) {
    for (int n = 0; n <= 40000; ++n) {
        // Odd numbers 1, 3, 5, ... are subtracted while n stays non-negative; k is half the next
        // odd number rounded up; the result is k - 1 when n < k^2 - k + 1, else k.
        int rest = n, odd = 1;
        while (rest - odd >= 0) {
            rest -= odd;
            odd += 2;
        }
        const int k = (odd + 1) / 2;
        const int expected = n < k * k - k + 1 ? k - 1 : k;
        ASSERT_EQ(ISqrtRound(n), expected) << n;
    }
    EXPECT_EQ(ISqrtRound(32767 * 32767), 32767);
}

TEST(DrawTextAtPixel, PlacementReplacementsAndModes) {
    StartGraphics();
    const auto glyphAt = [](int byteColumn, int bottomRow, int k) {
        return board.memory[PixelOffset(8 * byteColumn, bottomRow + 7 - k)];
    };
    active.originX = 16;
    active.originY = 40;
    active.width = 300;
    active.height = 100;
    DrawTextAtPixel(3, 10, "A{B");  // the first cell goes to the byte starting at x = 8
    const std::uint8_t expected[3] = {'A', static_cast<std::uint8_t>("æ"_cp[0]), 'B'};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(glyphAt(3 + i, 50, k), display.glyphs[expected[i]][k]) << i << " " << k;
    EXPECT_EQ(SetPixels(0, 0, 23, 343).size(), 0u);
    EXPECT_EQ(SetPixels(48, 0, 719, 343).size(), 0u);

    // Mode 0 stores the complement, a positive mode inverts with the glyph.
    active.drawMode = 0;
    DrawTextAtPixel(0, 10, "A");
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(glyphAt(2, 50, k), static_cast<std::uint8_t>(~display.glyphs['A'][k]));
    active.drawMode = 1;
    DrawTextAtPixel(0, 10, "A");
    for (int k = 0; k < 8; ++k) EXPECT_EQ(glyphAt(2, 50, k), 0xFF);
}

TEST(DrawTextAtPixel, TextIsCutAtTheWindowAndDroppedOutsideIt) {
    struct Case {
        int x, y;
        const char* s;
        int cells;
    } cases[] = {
        {0, 0, "ABCDEFGHIJKLMNOP", 12},  // (100 - 0 + 1) / 8 cells fit
        {5, 0, "ABCDEFGHIJKLMNOP", 12},  // (100 - 5 + 1) / 8
        {94, 0, "AB", 0},                // 94 + 7 > 100
        {-1, 0, "AB", 0},
        {0, 94, "AB", 0},
        {0, -1, "AB", 0},
        {0, 93, "AB", 2},
    };
    for (const Case& c : cases) {
        StartGraphics();
        active.width = 100;
        active.height = 100;
        display.glyphs['A'][0] = display.glyphs['B'][0] = 0xFF;
        for (auto& glyph : display.glyphs)
            for (std::uint8_t& row : glyph) row = 0xFF;
        DrawTextAtPixel(c.x, c.y, c.s);
        EXPECT_EQ(static_cast<int>(SetPixels(0, 0, 719, 343).size()), 64 * c.cells)
            << c.x << "," << c.y;
    }
}

TEST(FillRows, WholeBytesFromTheByteOfX) {
    StartGraphics();
    FillRows(13, 5, 17, 6, 0xA5);  // (17 + 7) / 8 = 3 bytes from the byte of x 13
    for (int y = 4; y <= 7; ++y)
        for (int c = 0; c < 6; ++c) {
            const std::uint8_t expected = (y == 5 || y == 6) && c >= 1 && c <= 3 ? 0xA5 : 0;
            EXPECT_EQ(board.memory[PixelOffset(8 * c, y)], expected) << c << "," << y;
        }
}

TEST(Primitives, ArgumentsFarOutsideStayOnTheSurface) {
    StartGraphics();
    std::memset(board.memory, 0x5A, sizeof board.memory);
    FillRows(100000, 0, 8, 10, 0xFF);
    FillRows(0, 0, -20, 10, 0xFF);
    DrawSegment(-32767, -32767, 32767, 32767);
    PlotAbsolute(720, 0);
    PlotAbsolute(0, 344);
    DrawBox(-40000, -40000, 40000, 40000);
    active.originX = 712;
    active.width = 1000;
    active.height = 1000;
    DrawTextAtPixel(0, 336, "ABC");
    FillRows(-100, -50, 100000, 100000, 0xFF);
    // Everything on the screen is set; the bytes of the board that hold no pixel (below the
    // bottom row of each strip, and after the last strip) are untouched.
    EXPECT_EQ(SetPixels(0, 0, 719, 343).size(), 720u * 344);
    for (std::size_t i = 0; i < sizeof board.memory; ++i) {
        const bool holdsNoPixel = i >= 704 * 45 || i % 704 >= 688;
        if (holdsNoPixel) {
            ASSERT_EQ(board.memory[i], 0x5A) << i;
        }
    }
}

TEST(Primitives, WorldOperationsNeedGraphicsMode) {
    const std::function<void()> operations[] = {
        [] { MoveTo(0, 0); },
        [] { LineTo(1, 1); },
        [] { DrawRectangle(0, 1, 0, 1); },
        [] { DrawCircle(5, 5, 1); },
        [] { DrawTextWorld(1, 1, "x"); },
    };
    for (const auto& operation : operations) {
        const ChildOutcome outcome = RunInChild([&operation] {
            StartKit();
            EXPECT_EQ(WorldToDeviceX(0), 0);  // the conversions work in text mode
            operation();
        });
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.output,
                  KitErrorOutput("TGK-graf: Procedure kan kun anvendes i grafiktilstand"));
    }
}

}  // namespace kit
