/*
 * Checks the numbers and pixels behind the chart kinds on a small sheet with the chart window
 * open. Each drawing test fills cells, sets the series in graphSettings where the default will not
 * do, and needs CheckSeries to accept it before a Draw function or PieSlices reads it. The result
 * is judged as the set of pixels that Changed saw flip, or by probing single pixels. For lines,
 * markers and bars the expected positions go through the same world-to-device mapping as the
 * drawing, so they hold at any screen size.
 */
#include "graphs/charts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graph_fixture.h"
#include "support/real80_literal.h"

namespace graphs {

using kit::PixelSet;
using kit::PixelSetList;

using core::NewTextCell;
using core::Real80;
using core::sheet;

using kit::Real48;

namespace {

class ChartsTest : public GraphTest {
  protected:
    // The pixels a drawing step changed in the chart window's area, window-relative.
    template <typename Step>
    PixelSetList Changed(Step step) {
        // kit::active describes the window activated last, so the chart window has to be made
        // active before its origin and size are read.
        kit::ActivateWindow(chartWindow);
        const int x0 = kit::active.originX, y0 = kit::active.originY;
        const int x1 = x0 + kit::active.width, y1 = y0 + kit::active.height;
        const PixelSetList before = kit::SetPixels(x0, y0, x1, y1);
        step();
        const PixelSetList after = kit::SetPixels(x0, y0, x1, y1);
        PixelSetList changed;
        // Together the two loops give the symmetric difference: a pixel the step cleared counts as
        // changed just like one it set.
        for (const auto& p : after)
            if (!before.count(p)) changed.insert(p);
        for (const auto& p : before)
            if (!after.count(p)) changed.insert(p);
        return changed;
    }
};

constexpr double kPi = 3.14159265358979323846;

}  // namespace

TEST_F(ChartsTest, CellsBecomeChartNumbers) {
    Text(1, 7, "Tekst");
    Number(2, 1, 2.5_r80);
    Number(2, 2, 7);
    core::SetRecordStatus(core::CellAt(2, 2), 1);  // in error
    Number(2, 3, 1e40_r80);
    Number(2, 4, -1e40_r80);
    Number(2, 5, 1e-40_r80);
    Number(2, 6, core::DefaultNaN());
    Number(2, 7, core::Infinity());
    Number(2, 8, -core::Infinity());
    EXPECT_EQ(GraphValue(1, 7), Real48(7));  // a text counts as its row number
    EXPECT_EQ(GraphValue(1, 8), Real48(0));  // empty
    EXPECT_EQ(GraphValue(2, 1), Real48::FromDouble(2.5));
    EXPECT_EQ(GraphValue(2, 2), Real48(0));
    EXPECT_EQ(GraphValue(2, 3), Real48::FromDouble(1e35));
    EXPECT_EQ(GraphValue(2, 4), Real48::FromDouble(-1e35));
    EXPECT_EQ(GraphValue(2, 5), Real48(0));
    EXPECT_EQ(GraphValue(2, 6), Real48(0));
    EXPECT_EQ(GraphValue(2, 7), Real48::FromDouble(1e35));
    EXPECT_EQ(GraphValue(2, 8), Real48::FromDouble(-1e35));
    // 1e40 and the infinities come out as 1e35 with their sign, and the flag must still be clear:
    // the limit has to be applied without an overflow on the way.
    EXPECT_FALSE(kit::Real48Overflowed());
}

// The default series is the single pair A2 and B2, and a line through one point is one pixel.
// Comparing the whole set also shows that no axis, frame or title is drawn along with it.
TEST_F(ChartsTest, TheDefaultSeriesIsASinglePointLine) {
    Number(1, 2, 3);
    Number(2, 2, 4);
    ASSERT_TRUE(CheckSeries());
    const PixelSetList changed = Changed([] { DrawLineChart(); });
    EXPECT_EQ(changed, (PixelSetList{{kit::WorldToDeviceX(3), kit::WorldToDeviceY(4)}}));
}

TEST_F(ChartsTest, PointMarkersArePlusSigns) {
    Number(1, 2, 0);
    Number(2, 2, 0);
    ASSERT_TRUE(CheckSeries());
    const PixelSetList changed = Changed([] { DrawPointChart(); });
    const int x = kit::WorldToDeviceX(0), y = kit::WorldToDeviceY(0);
    EXPECT_EQ(changed, (PixelSetList{{x, y}, {x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}));
    // After its strokes the marker must leave the drawing position at its centre, not at the end
    // of an arm.
    EXPECT_EQ(kit::active.currentX, x);
    EXPECT_EQ(kit::active.currentY, y);
}

TEST_F(ChartsTest, BarsAreCentredOnTheirIndexes) {
    for (int row = 3; row <= 8; ++row) Number(2, row, row);  // y = 3 .. 8
    graphSettings.firstXCell = "A3";
    graphSettings.lastXCell = "A8";
    graphSettings.firstYCell = "B3";
    ASSERT_TRUE(CheckSeries());
    DrawBarChart();
    // World x from 1 to 10; bars half a unit wide at 3 .. 8.
    EXPECT_EQ(kit::active.xMin, Real48(1));
    EXPECT_EQ(kit::active.xMin + kit::active.xSpan, Real48(10));
    const int x0 = kit::active.originX, y0 = kit::active.originY;
    // y = 2 lies below the smallest value, 3, so a line at this height crosses the sides of every
    // bar.
    const int mid = kit::WorldToDeviceY(2);
    for (int i = 3; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(PixelSet(x0 + kit::WorldToDeviceX(Real48::FromDouble(i - 0.25)), y0 + mid));
        EXPECT_TRUE(PixelSet(x0 + kit::WorldToDeviceX(Real48::FromDouble(i + 0.25)), y0 + mid));
        // The bar at 3 has its sides at 2.75 and 3.25. Its middle is clear because bars are
        // outlines, and 3.5 is clear because it lies in the gap before the next side at 3.75.
        EXPECT_FALSE(PixelSet(x0 + kit::WorldToDeviceX(i), y0 + mid));
        EXPECT_FALSE(PixelSet(x0 + kit::WorldToDeviceX(Real48::FromDouble(i + 0.5)), y0 + mid));
    }
}

TEST_F(ChartsTest, PieOfOneTwoOne) {
    ASSERT_TRUE(NewTextCell(1, 1, "Alfa"));
    ASSERT_TRUE(NewTextCell(1, 2, "Beta"));
    ASSERT_TRUE(NewTextCell(1, 3, "Gamma"));
    sheet.formats[1][2] &= static_cast<std::uint8_t>(~core::format::kRightJustify);  // "Beta      "
    Number(2, 1, 1);
    Number(2, 2, 2);
    Number(2, 3, 1);
    graphSettings.firstXCell = "A1";
    graphSettings.lastXCell = "A3";
    graphSettings.firstYCell = "B1";
    ASSERT_TRUE(CheckSeries());
    const std::vector<PieSlice> slices = PieSlices();
    ASSERT_EQ(slices.size(), 3u);
    // Angles are running totals, each the end of its slice: of the sum 4, one part ends at a
    // quarter turn, three parts at three quarters, four at the full turn.
    EXPECT_NEAR(slices[0].angle.ToDouble(), kPi / 2, 1e-9);
    EXPECT_NEAR(slices[1].angle.ToDouble(), 3 * kPi / 2, 1e-9);
    EXPECT_NEAR(slices[2].angle.ToDouble(), 2 * kPi, 1e-9);
    // Right-justified texts lose their leading blanks; the left-justified one keeps its
    // trailing ones, and only it lies in the left half: w = 16 + 8 * 10 left of its anchor.
    EXPECT_EQ(slices[0].label, "Alfa");
    EXPECT_EQ(slices[1].label, "Beta      ");
    EXPECT_EQ(slices[2].label, "Gamma");
    const double stretch = Real48::FromDouble(1.35).ToDouble();
    EXPECT_NEAR(slices[0].labelX.ToDouble(), 278 + 100 * stretch * std::cos(kPi / 4), 1e-6);
    EXPECT_NEAR(slices[0].labelY.ToDouble(), 115 + 100 * std::sin(kPi / 4), 1e-6);
    // Labels hang at the middle of their slice. Here that is angle pi, halfway from pi/2 to 3
    // pi/2, so the anchor is 278 - 135 = 143 and the label starts 96 further left, at 47.
    EXPECT_NEAR(slices[1].labelX.ToDouble(), 278 - 100 * stretch - 96, 1e-6);
    EXPECT_NEAR(slices[1].labelY.ToDouble(), 115, 1e-6);
    EXPECT_NEAR(slices[2].labelX.ToDouble(), 278 + 100 * stretch * std::cos(7 * kPi / 4), 1e-6);

    DrawPieChart();
    EXPECT_EQ(kit::display.aspect, 147);
    // Drawing a pie leaves the shared aspect at 147; it is put back so that nothing later draws
    // with the pie's value.
    kit::display.aspect = 130;
}

TEST_F(ChartsTest, APieThatSumsToZeroHasNoSlices) {
    // The series is 1 and -1. With a sum of zero there is no whole that a slice could be a share
    // of.
    Number(2, 2, 1);
    Number(2, 3, -1);
    graphSettings.lastXCell = "A3";
    ASSERT_TRUE(CheckSeries());
    EXPECT_TRUE(PieSlices().empty());
    const PixelSetList changed = Changed([] { DrawPieChart(); });
    kit::display.aspect = 130;
    // Only the window's border and title: nothing inside the border.
    for (const auto& [x, y] : changed) {
        const bool onBorder = x <= 1 || y <= 1 || x >= kit::display.screenMaxX - 1 || y >= 300;
        if (!onBorder) ADD_FAILURE() << x << "," << y;
    }
}

}  // namespace graphs
