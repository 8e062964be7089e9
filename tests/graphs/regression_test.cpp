#include "graphs/regression.h"

#include <gtest/gtest.h>

#include "graph_fixture.h"

namespace graphs {

using kit::PixelSet;

using kit::Real48;

TEST(RegressionText, NumbersRoundHalfAwayFromZero) {
    struct Case {
        double value;
        const char* exponent;
        const char* twoDecimals;
    } cases[] = {
        {1.5, " 1.50E+00", " 1.50"},        {-0.025, "-2.50E-02", "-0.03"},
        {0, " 0.00E+00", " 0.00"},          {2, " 2.00E+00", " 2.00"},
        {0.97, " 9.70E-01", " 0.97"},       {-0.5, "-5.00E-01", "-0.50"},
        {1.125, " 1.13E+00", " 1.13"},      {-1.125, "-1.13E+00", "-1.13"},
        {0.125, " 1.25E-01", " 0.13"},      {999.5, " 1.00E+03", "999.50"},
        {-0.004, "-4.00E-03", " 0.00"},     {1e30, " 1.00E+30", nullptr},
        {123456, " 1.23E+05", "123456.00"}, {9.9951171875, " 1.00E+01", "10.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Real48 v = Real48::FromDouble(c.value);
        EXPECT_EQ(ExponentNotation(v), c.exponent);
        if (c.twoDecimals != nullptr) {
            EXPECT_EQ(TwoDecimals(v), c.twoDecimals);
        }
    }
}

class RegressionTest : public GraphTest {
  protected:
    // Points column-wise: x in column A, y in column B, from row 1 on.
    void Points(std::initializer_list<std::pair<double, double>> points) {
        int row = 1;
        for (auto [x, y] : points) {
            Number(1, row, core::Real80::FromDouble(x));
            Number(2, row, core::Real80::FromDouble(y));
            ++row;
        }
        graphSettings.firstXCell = "A1";
        graphSettings.lastXCell = "A" + std::to_string(row - 1);
        graphSettings.firstYCell = "B1";
        ASSERT_TRUE(CheckSeries());
    }
};

TEST_F(RegressionTest, TheExamplesLines) {
    Points({{1, 2}, {2, 4}, {3, 6}});
    Regression line = ComputeRegression();
    ASSERT_TRUE(line.drawn);
    EXPECT_EQ(RegressionText(line), "Regressionslinie Y =  2.00E+00*X+ 0.00E+00  korr =  1.00");

    Points({{1, 3}, {2, 2}, {3, 1}});
    line = ComputeRegression();
    ASSERT_TRUE(line.drawn);
    EXPECT_EQ(RegressionText(line), "Regressionslinie Y = -1.00E+00*X+ 4.00E+00  korr = -1.00");

    // Equal x values: Qxx is 0, so the line is flat at the mean of y and r is 0.
    Points({{5, 1}, {5, 2}, {5, 6}});
    line = ComputeRegression();
    ASSERT_TRUE(line.drawn);
    EXPECT_EQ(RegressionText(line), "Regressionslinie Y =  0.00E+00*X+ 3.00E+00  korr =  0.00");
}

TEST_F(RegressionTest, NoLineForOnePointOrWhenTheRangeGivesOut) {
    Points({{1, 2}});
    EXPECT_FALSE(ComputeRegression().drawn);
    // Squares beyond the Real48 range (about 1.7e38) overflow the sums.
    Points({{1e35, 1}, {-1e35, 2}, {1e35, 3}});
    EXPECT_FALSE(ComputeRegression().drawn);
    EXPECT_TRUE(kit::Real48Overflowed());
    kit::ClearReal48Overflow();
}

TEST_F(RegressionTest, DrawsTheTextAndTheLineAcrossTheXRange) {
    Points({{1, 2}, {2, 4}, {3, 6}});
    kit::ActivateWindow(chartWindow);
    DrawRegression();
    // The line y = 2x runs from x = -10 (off the bottom) to 10 (off the top): through the
    // origin, at the window's centre, and through (5, 10) at the top edge.
    const int originX = kit::active.originX, originY = kit::active.originY;
    EXPECT_TRUE(PixelSet(originX + kit::WorldToDeviceX(0), originY + kit::WorldToDeviceY(0)));
    EXPECT_TRUE(PixelSet(originX + kit::WorldToDeviceX(2), originY + kit::WorldToDeviceY(4)));
    EXPECT_FALSE(PixelSet(originX + kit::WorldToDeviceX(2), originY + kit::WorldToDeviceY(0)));
}

}  // namespace graphs
