// Real48 numbers read from and written as decimal text.
#include "kit/real48_text.h"

#include <algorithm>
#include <cstdio>

#include "core/real80_text.h"

namespace kit {

namespace {

// The decimal number's text without the blanks around it (sign, digits, point, exponent, as
// the decimal reader takes them), or empty when the text is not a number.
std::string NumberSyntax(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    core::Real80 value;
    if (!core::ParseDecimal(text, value)) return {};
    return std::string(text);
}

core::Real80 ReadRounded(const std::string& number, core::Rounding rounding) {
    core::Real80 v;
    core::ParseDecimal(number, v, rounding);
    return v;
}

}  // namespace

bool ParseReal48(std::string_view text, Real48& value) {
    value = Real48{};
    const std::string number = NumberSyntax(text);
    if (number.empty()) return false;
    // The decimal number lies between its two neighbours in 64 bits, lo <= exact <= hi. When
    // both round to the same Real48, so does the exact value. Otherwise the halfway point of the
    // two Real48 values has 41 bits, so it is lo or hi itself, and the exact value lies on the
    // far side of it from that end.
    const core::Real80 lo = ReadRounded(number, core::Rounding::Down);
    const core::Real80 hi = ReadRounded(number, core::Rounding::Up);
    const Real48 a = Real48::FromReal80(lo), b = Real48::FromReal80(hi);
    if (a == b) {
        value = a;
    } else {
        const core::Real80 halfway = (a.ToReal80() + b.ToReal80()) / 2;
        value = halfway == lo ? b : a;
    }
    return true;
}

std::string FormatFixed(Real48 value, int decimals, int width) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    // Every Real48 is a multiple of 2^-167 below 2^127: 200 decimals hold its exact expansion.
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%.200f", std::abs(value.ToDouble()));
    std::string digits(buffer);
    const std::size_t point = digits.find('.');
    const bool roundUp = digits[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
    digits.resize(point + 1 + static_cast<std::size_t>(decimals));
    if (decimals == 0) digits.pop_back();
    if (roundUp) {
        std::size_t i = digits.size();
        while (i > 0) {
            --i;
            if (digits[i] == '.') continue;
            if (digits[i] != '9') {
                ++digits[i];
                break;
            }
            digits[i] = '0';
            if (i == 0) digits.insert(digits.begin(), '1');
        }
    }
    const bool zero = digits.find_first_not_of("0.") == std::string::npos;
    if (value.ToDouble() < 0 && !zero) digits.insert(digits.begin(), '-');
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<std::size_t>(width - static_cast<int>(digits.size())), ' ');
    return digits;
}

}  // namespace kit
