#pragma once
// The least-squares line through the points of a line or point chart, with its equation and
// correlation written at the top of the chart window.

#include <string>

#include "kit/real48.h"

namespace graphs {

struct Regression {
    bool drawn;  // false for fewer than two points, or where the range gave out
    kit::Real48 slope, intercept, correlation;
};

// The line of the series' points (x and y as GraphValue gives them).
Regression ComputeRegression();
// "Regressionslinie Y = " b "*X+" a "  korr = " r, b and a in exponent notation.
std::string RegressionText(const Regression& line);
// Computes the line and, where there is one, writes its text and draws it across the whole x
// range of the coordinate system.
void DrawRegression();

// The value in exponent notation: a blank or minus sign, one digit, a point, two decimals, E,
// the exponent's sign and its last two digits (" 1.50E+00"), its digits from the exact value
// rounded half away from zero.
std::string ExponentNotation(kit::Real48 value);
// The value with two decimals, rounded half away from zero, right-aligned in 5 characters.
std::string TwoDecimals(kit::Real48 value);

}  // namespace graphs
