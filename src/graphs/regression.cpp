/*
 * Fits a least-squares line to the series and puts it on the chart with its equation and
 * correlation. DrawRegression drives the work: ComputeRegression gathers the sums over the points,
 * RegressionText words the result, and the line is drawn only if the drawn flag is set. The sums
 * are kept in Real48, while the formulas on them are worked out in Real80 and rounded back once
 * per result. The two number formatters round on the exact decimal expansion, so a tie is a true
 * tie and not an effect of printf's own rounding.
 */
#include "graphs/regression.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "graphs/graph_settings.h"
#include "kit/drawing.h"
#include "kit/windows.h"

namespace graphs {

using kit::Real48;

namespace {

// The exact decimal digits of the value (a Real48 is exactly a double, whose expansion has
// fewer than 200 significant digits here), rounded half away from zero to `digits`
// significant ones; the decimal exponent of the first.
void RoundedDigits(double value, int digits, std::string& out, int& exponent) {
    char exact[256];
    std::snprintf(exact, sizeof exact, "%.200e", std::fabs(value));
    std::string all;  // every digit, the first before the point
    const char* p = exact;
    for (; *p != 'e'; ++p)
        if (*p != '.') all += *p;
    exponent = std::atoi(p + 1);
    out = all.substr(0, static_cast<std::size_t>(digits));
    // The first dropped digit decides alone. For 999.5 the digits kept are 999 and the next is 5:
    // the nines turn to 000, a 1 goes in front, the last 0 is dropped and the exponent rises from
    // 2 to 3, giving 1.00E+03.
    if (all[static_cast<std::size_t>(digits)] >= '5') {  // half or more: away from zero
        int i = digits - 1;
        for (; i >= 0 && out[static_cast<std::size_t>(i)] == '9'; --i)
            out[static_cast<std::size_t>(i)] = '0';
        if (i >= 0) {
            ++out[static_cast<std::size_t>(i)];
        } else {
            out.insert(out.begin(), '1');
            out.pop_back();
            ++exponent;
        }
    }
}

}  // namespace

std::string ExponentNotation(Real48 value) {
    const double v = value.ToDouble();
    std::string digits = "000";
    int exponent = 0;
    if (v != 0) RoundedDigits(v, 3, digits, exponent);
    char text[16];
    std::snprintf(text, sizeof text, "%c%c.%c%cE%c%02d", v < 0 ? '-' : ' ', digits[0], digits[1],
                  digits[2], exponent < 0 ? '-' : '+', std::abs(exponent) % 100);
    return text;
}

std::string TwoDecimals(Real48 value) {
    const double v = value.ToDouble();
    // Every fraction digit of a Real48 lies within 200 decimals.
    char exact[320];
    std::snprintf(exact, sizeof exact, "%.200f", std::fabs(v));
    const std::string all = exact;
    const std::size_t point = all.find('.');
    // Without the point a carry can run from the decimals into the whole part: 0.998 gives "099",
    // the dropped digit rounds it to "100", and the text becomes " 1.00". If all digits are nines,
    // a leading 1 is added, as when 9.996 becomes "10.00".
    std::string digits = all.substr(0, point) + all.substr(point + 1, 2);  // in hundredths
    if (all[point + 3] >= '5') {  // half or more: away from zero
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    // Tested after rounding, so that -0.004 comes out as " 0.00" without a minus sign.
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string text = (v < 0 && !zero ? "-" : "") + digits.substr(0, digits.size() - 2) + "." +
                       digits.substr(digits.size() - 2);
    if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
    return text;
}

Regression ComputeRegression() {
    const int first = FirstPointIndex(), last = LastPointIndex();
    const int n = last - first + 1;
    // This also catches a last index before the first, where n is zero or negative, so the
    // divisions by count below are never by zero.
    if (n < 2) return {false, 0, 0, 0};
    // Cleared so that an overflow from earlier arithmetic cannot suppress this line; the flag is
    // read again once everything is computed. GraphValue lets through values up to 1E35, whose
    // squares are too large for a Real48.
    kit::ClearReal48Overflow();
    Real48 sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (int i = first; i <= last; ++i) {
        const PointCells cells = PointCellsOf(i);
        const Real48 x = GraphValue(cells.xColumn, cells.xRow);
        const Real48 y = GraphValue(cells.yColumn, cells.yRow);
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    const core::Real80 count = n;
    // Sums of squared deviations from the means, got without a second pass. For (1,2), (2,4),
    // (3,6): qxx = 14 - 36/3 = 2, qyy = 56 - 144/3 = 8, qxy = 28 - 72/3 = 4, so the slope is 2,
    // the intercept 0 and the correlation 2 * sqrt(2/8) = 1.
    const Real48 qxx = Real48::FromReal80(sxx.ToReal80() - sx.ToReal80() * sx.ToReal80() / count);
    const Real48 qyy = Real48::FromReal80(syy.ToReal80() - sy.ToReal80() * sy.ToReal80() / count);
    const Real48 qxy = Real48::FromReal80(sxy.ToReal80() - sx.ToReal80() * sy.ToReal80() / count);
    // When qxx is 0, as with equal x values, the slope is set to 0 instead of dividing, and the
    // line lies level at the mean of y.
    const Real48 b = qxx == 0 ? Real48(0) : Real48::FromReal80(qxy.ToReal80() / qxx.ToReal80());
    const Real48 a = Real48::FromReal80((sy.ToReal80() - b.ToReal80() * sx.ToReal80()) / count);
    // Rounding can leave the quotient below zero, and the range can give out: then there is no
    // line to show.
    if (qyy != 0 && qxx.ToReal80() / qyy.ToReal80() < 0) return {false, b, a, 0};
    const Real48 r =
        qyy == 0 ? Real48(0)
                 : Real48::FromReal80(b.ToReal80() * core::Sqrt(qxx.ToReal80() / qyy.ToReal80()));
    if (kit::Real48Overflowed()) return {false, b, a, r};
    return {true, b, a, r};
}

std::string RegressionText(const Regression& line) {
    return "Regressionslinie Y = " + ExponentNotation(line.slope) + "*X+" +
           ExponentNotation(line.intercept) + "  korr = " + TwoDecimals(line.correlation);
}

void DrawRegression() {
    const Regression line = ComputeRegression();
    if (!line.drawn) return;
    kit::WriteTextAt(3, 0, RegressionText(line));
    const Real48 xMin = graphSettings.xAxisMin, xMax = graphSettings.xAxisMax;
    // The ends come from the axis limits and not from the data: Y = 2X on an x axis from -10 to 10
    // runs from (-10, -20) to (10, 20).
    kit::MoveTo(xMin, Real48::FromReal80(line.intercept.ToReal80() +
                                         line.slope.ToReal80() * xMin.ToReal80()));
    kit::LineTo(xMax, Real48::FromReal80(line.intercept.ToReal80() +
                                         line.slope.ToReal80() * xMax.ToReal80()));
}

}  // namespace graphs
