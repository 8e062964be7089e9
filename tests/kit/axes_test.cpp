// Coordinate axes: the ticks, labels and exponent of an axis for ranges worked out by hand
// (every step below is exact in Real48 unless said otherwise), ranges that must not hang, and
// the picture DrawAxes draws with the drawing area it leaves.
#include "kit/axes.h"

#include <gtest/gtest.h>

#include "kit/drawing.h"
#include "kit/windows.h"
#include "kit_fixture.h"

namespace kit {

namespace {

Real48 R(double v) {
    return Real48::FromDouble(v);
}

struct Expected {
    int pixel;
    const char* label;  // nullptr: an unlabelled tick
};

// The vertical axis of a window 212 pixels high: ticks from 12 to below 212, labels 8 apart.
AxisLayout Vertical(double min, double max, double unit) {
    return LayOutAxis(R(min), R(max) - R(min), R(unit), 12, 212, 8);
}

void ExpectTicks(const AxisLayout& layout, int exponent, const std::vector<Expected>& ticks,
                 const char* name) {
    EXPECT_EQ(layout.exponent, exponent) << name;
    ASSERT_GE(layout.ticks.size(), ticks.size()) << name;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const AxisTick& t = layout.ticks[i];
        EXPECT_EQ(t.pixel, ticks[i].pixel) << name << " tick " << i;
        EXPECT_EQ(t.labelled, ticks[i].label != nullptr) << name << " tick " << i;
        if (t.labelled && ticks[i].label != nullptr) {
            EXPECT_EQ(FormatScaled(t.labelValue, layout.exponent), ticks[i].label)
                << name << " tick " << i;
        }
    }
}

}  // namespace

TEST(Axes, DecimalExponentAndScaledLabels) {
    const struct {
        double v;
        int e;
    } exponents[] = {{0, 0},    {10, 1},   {-10, 1},  {1, 0},      {0.05, -2},   {0.75, -1},
                     {0.5, -1}, {5000, 3}, {-300, 2}, {123456, 5}, {1.7e38, 38}, {3e-39, -39}};
    for (const auto& c : exponents) EXPECT_EQ(DecimalExponent(R(c.v)), c.e) << c.v;
    EXPECT_EQ(FormatScaled(-10, 1), "-1.00");
    EXPECT_EQ(FormatScaled(R(0.03), -2), " 3.00");
    EXPECT_EQ(FormatScaled(12345, 0), "12345.00");
    EXPECT_EQ(FormatScaled(R(-0.001), 0), " 0.00");
}

TEST(Axes, TicksAndLabelsOfRangesWorkedOutByHand) {
    // -10..10 by 2: 10 units over 200 pixels, 20 apart; the labels a tenth of the values.
    ExpectTicks(Vertical(-10, 10, 2), 1,
                {{12, "-1.00"},
                 {32, "-0.80"},
                 {52, "-0.60"},
                 {72, "-0.40"},
                 {92, "-0.20"},
                 {112, " 0.00"},
                 {132, " 0.20"},
                 {152, " 0.40"},
                 {172, " 0.60"},
                 {192, " 0.80"}},
                "-10..10");
    EXPECT_EQ(Vertical(-10, 10, 2).ticks.size(), 10u);  // the 11th would be at 212
    // 0..0.05 by 0.01 (not exact in binary, so the steps are a hair off 40 pixels).
    ExpectTicks(Vertical(0, 0.05, 0.01), -2,
                {{12, " 0.00"}, {52, " 1.00"}, {92, " 2.00"}, {132, " 3.00"}, {172, " 4.00"}},
                "0..0.05");
    // A unit beyond the range: a tick every 8 pixels, each labelled, values from the minimum
    // on by 8/200 of the range.
    const AxisLayout wide = Vertical(0, 1, 5);
    ExpectTicks(wide, 0, {{12, " 0.00"}, {20, " 0.04"}, {28, " 0.08"}}, "0..1 by 5");
    EXPECT_EQ(wide.ticks.size(), 25u);
    EXPECT_EQ(wide.ticks.back().pixel, 204);
    // Negative: the exponent of the end farther from zero.
    ExpectTicks(Vertical(-300, -100, 50), 2,
                {{12, "-3.00"}, {62, "-2.50"}, {112, "-2.00"}, {162, "-1.50"}}, "-300..-100");
    // A minimum that is no multiple of the unit: the first tick half a unit before the axis.
    ExpectTicks(Vertical(-0.75, 0.25, 0.5), -1, {{-38, "-10.00"}, {62, "-5.00"}, {162, " 0.00"}},
                "-0.75..0.25");
    EXPECT_EQ(Vertical(-0.75, 0.25, 0.5).ticks.size(), 3u);
    // Large.
    ExpectTicks(Vertical(0, 50000, 10000), 4,
                {{12, " 0.00"}, {52, " 1.00"}, {92, " 2.00"}, {132, " 3.00"}, {172, " 4.00"}},
                "0..50000");
    ExpectTicks(Vertical(0, 3e30, 1e30), 30, {{12, " 0.00"}, {79, " 1.00"}, {145, " 2.00"}},
                "0..3e30");
    // The horizontal axis of a window 453 pixels wide: 13 units over 403 pixels, 31 apart;
    // labels at least 48 pixels apart, so every second tick.
    ExpectTicks(LayOutAxis(0, 13, 1, 50, 453, 48), 1,
                {{50, " 0.00"},
                 {81, nullptr},
                 {112, " 0.20"},
                 {143, nullptr},
                 {174, " 0.40"},
                 {205, nullptr},
                 {236, " 0.60"},
                 {267, nullptr},
                 {298, " 0.80"},
                 {329, nullptr},
                 {360, " 1.00"},
                 {391, nullptr},
                 {422, " 1.20"}},
                "0..13");
    EXPECT_EQ(LayOutAxis(0, 13, 1, 50, 453, 48).ticks.size(), 13u);
    // A range upside down, and an empty one: a tick every 8 pixels.
    ExpectTicks(Vertical(10, -10, 2), 1, {{12, " 1.00"}, {20, " 0.92"}}, "10..-10");
    ExpectTicks(Vertical(5, 5, 1), 0, {{12, " 5.00"}, {20, " 5.00"}}, "5..5");
}

TEST(Axes, UnitsThatWouldNeverEnd) {
    EXPECT_TRUE(Vertical(-10, 10, 0).ticks.empty());
    EXPECT_TRUE(Vertical(-10, 10, -1).ticks.empty());
    // More ticks than pixels: a mark on every pixel, the first one labelled.
    const AxisLayout dense = Vertical(0, 1, 1e-6);
    ASSERT_EQ(dense.ticks.size(), 201u);
    for (int i = 0; i <= 200; ++i) {
        EXPECT_EQ(dense.ticks[i].pixel, 12 + i);
        EXPECT_EQ(dense.ticks[i].labelled, i == 0);
    }
    // A step too small to add to the position, and a range beyond Real48.
    EXPECT_EQ(Vertical(0, 1, 1e-30).ticks.size(), 1u);
    const Real48 huge = Real48Max();
    EXPECT_EQ(LayOutAxis(-huge, huge + huge, 1, 12, 212, 8).ticks.size(), 1u);
    EXPECT_LE(LayOutAxis(-huge, huge, huge, 12, 212, 8).ticks.size(), 26u);
}

namespace {

// A chart window whose drawing area inside the border is 453 x 212 pixels, from device (1, 1).
KitWindow* OpenChart(double xMin, double xMax, double yMin, double yMax) {
    StartGraphics();
    KitWindow* chart = nullptr;
    DefinePixelWindow(chart, 0, 452, 0, 214);
    SetWorldCoordinates(chart, R(xMin), R(xMax), R(yMin), R(yMax));
    OpenWindow(chart);
    return chart;
}

// Inside the border: device pixel (x + 1, y + 1).
bool Inner(int x, int y) {
    return PixelSet(x + 1, y + 1);
}

// Whether the text s is drawn in mode 255 with its first cell in the screen byte column at the
// device row y of the cell's bottom.
bool TextAt(int byteColumn, int y, std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        for (int k = 0; k < 8; ++k)
            if (SurfaceByteValue(8 * (byteColumn + static_cast<int>(i)), y + 7 - k) !=
                display.glyphs[static_cast<std::uint8_t>(s[i])][k])
                return false;
    return true;
}

}  // namespace

TEST(Axes, DrawAxesWithAGrid) {
    OpenChart(0, 13, -1, 1);
    DrawAxes(1, R(0.25), true);
    // The border and the two axes.
    EXPECT_TRUE(PixelSet(0, 0));
    EXPECT_TRUE(PixelSet(455, 214));
    EXPECT_TRUE(Inner(50, 13) && Inner(50, 204));
    EXPECT_TRUE(Inner(51, 12) && Inner(453, 12));
    // A vertical tick every 25 pixels (8 units of 0.25 over 200), each labelled, with a grid
    // line of dots every 3 pixels. The label's last byte ends at x = 46 and covers the tick's
    // outer pixel.
    for (int x = 47; x <= 50; ++x) EXPECT_TRUE(Inner(x, 37)) << x;
    for (int x = 47; x <= 50; ++x) EXPECT_TRUE(Inner(x, 12 + 25 * 7)) << x;
    EXPECT_TRUE(Inner(53, 37) && Inner(56, 37) && Inner(452, 37));
    EXPECT_FALSE(Inner(51, 37) || Inner(52, 37) || Inner(54, 37));
    EXPECT_TRUE(TextAt(1, 38, "-0.75"));  // the label's cells: bytes 1..5, rows 38..45
    EXPECT_TRUE(TextAt(1, 1 + 202, "y*10"));
    EXPECT_TRUE(TextAt(5, 1 + 204, "0"));  // the exponent, two pixels higher
    // Horizontal ticks every 31 pixels; the labelled ones (every second) two pixels wide, with
    // their label ending at the tick and a dotted grid line up the area.
    for (int y = 8; y <= 12; ++y) EXPECT_TRUE(Inner(81, y) && Inner(111, y) && Inner(112, y));
    EXPECT_FALSE(Inner(80, 10));
    EXPECT_TRUE(Inner(112, 15) && Inner(112, 18) && Inner(112, 204));
    EXPECT_FALSE(Inner(112, 16) || Inner(112, 17));
    EXPECT_FALSE(Inner(81, 15));
    EXPECT_TRUE(TextAt(10, 1, " 0.20"));  // from x = 72 inside: the byte at device x 80
    EXPECT_TRUE(TextAt(1, 1, "x*10"));
    EXPECT_TRUE(TextAt(5, 3, "1"));
    // The drawing area is now right of and above the axes: the world's lower-left corner is
    // the pixel on the vertical axis one row above the horizontal one.
    EXPECT_EQ(active.originX, 51);
    EXPECT_EQ(active.originY, 14);
    EXPECT_EQ(active.width, 403);
    EXPECT_EQ(active.height, 199);
    EXPECT_EQ(WorldToDeviceX(0), 0);
    EXPECT_EQ(WorldToDeviceY(-1), 0);
    // The y = 0 line: (0 - -1) * 199 / 2 = 99.5, so device row 14 + 99.
    for (int x = 51; x <= 454; x += 37) EXPECT_TRUE(PixelSet(x, 113)) << x;
}

TEST(Axes, AUnitOfZeroAndZeroLinesOutsideTheRange) {
    OpenChart(5, 15, -1, 1);
    DrawAxes(1, 0, false);
    EXPECT_FALSE(TextAt(1, 1 + 202, "y*10"));
    for (int y = 13; y <= 212; ++y) EXPECT_FALSE(Inner(46, y)) << y;  // no vertical ticks
    EXPECT_TRUE(TextAt(1, 1, "x*10"));
    for (int y = 8; y <= 12; ++y) EXPECT_TRUE(Inner(50 + 40, y));  // 10 units over 403 pixels
    EXPECT_FALSE(Inner(90, 15));                                   // no grid
    // y = 0 crosses the whole area; x = 0 lies left of it and is clipped away.
    for (int x = 51; x <= 454; x += 31) EXPECT_TRUE(PixelSet(x, 113)) << x;
    for (int y = 14; y <= 212; y += 10) EXPECT_FALSE(PixelSet(52, y)) << y;
}

TEST(Axes, OnlyInGraphicsMode) {
    const ChildOutcome outcome = RunInChild([] {
        StartKit();
        DrawAxes(1, 1, false);
    });
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.output,
              KitErrorOutput("TGK-graf: Procedure kan kun anvendes i grafiktilstand"));
}

}  // namespace kit
