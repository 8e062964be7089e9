// Decimal texts of Real80 values: exact digits from the binary value, the shortest of them
// that reads back, and the reading of plain decimal numbers.
#include "convert/number_text.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/real80_text.h"

namespace convert {

using core::Real80;

namespace {

// ---- The number type, through its own functions

struct Parts {
    bool negative;
    std::uint64_t significand;
    int exponent;
};

// |value| = significand * 2^exponent with the significand's top bit set; false for zeros,
// infinities and NaNs.
bool Split(Real80 value, Parts& parts) {
    core::Real80Parts decomposed{};
    if (!core::Decompose(value, decomposed)) return false;
    parts = {decomposed.negative, decomposed.significand, decomposed.exponent};
    return true;
}

// A text that PlainNumberShape accepted, with '.' as its mark; false beyond the range.
bool ConvertDecimal(const std::string& text, Real80& value) {
    return core::ParseDecimal(text, value) && core::IsFinite(value);
}

// ---- Exact decimal digits

// A whole number in limbs of nine decimal digits, least significant first.
using Limbs = std::vector<std::uint32_t>;
constexpr std::uint32_t kLimbBase = 1000000000;

void MultiplySmall(Limbs& n, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : n) {
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product % kLimbBase);
        carry = product / kLimbBase;
    }
    while (carry != 0) {
        n.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
        carry /= kLimbBase;
    }
}

// Multiplies by base^count, in steps of base^step (each below 2^32).
void MultiplyPower(Limbs& n, std::uint32_t base, int step, int count) {
    std::uint32_t stepFactor = 1;
    for (int i = 0; i < step; ++i) stepFactor *= base;
    for (; count >= step; count -= step) MultiplySmall(n, stepFactor);
    std::uint32_t rest = 1;
    for (; count > 0; --count) rest *= base;
    if (rest != 1) MultiplySmall(n, rest);
}

std::string DecimalDigits(const Limbs& n) {
    std::string digits = std::to_string(n.back());
    for (std::size_t i = n.size() - 1; i-- > 0;) {
        const std::string limb = std::to_string(n[i]);
        digits.append(9 - limb.size(), '0');
        digits += limb;
    }
    return digits;
}

// The exact digits of a finite non-zero value (no leading or trailing zeros) and the decimal
// exponent of the first: value = 0.d1d2d3... * 10^(pointAt).
struct ExactDecimal {
    std::string digits;
    int pointAt;
};

ExactDecimal ExactDigits(const Parts& parts) {
    Limbs n;
    for (std::uint64_t m = parts.significand; m != 0; m /= kLimbBase)
        n.push_back(static_cast<std::uint32_t>(m % kLimbBase));
    int scale = 0;  // value = n * 10^scale
    if (parts.exponent >= 0) {
        MultiplyPower(n, 2, 29, parts.exponent);
    } else {  // m / 2^k = m * 5^k / 10^k
        MultiplyPower(n, 5, 13, -parts.exponent);
        scale = parts.exponent;
    }
    ExactDecimal exact{DecimalDigits(n), 0};
    exact.pointAt = static_cast<int>(exact.digits.size()) + scale;
    exact.digits.erase(exact.digits.find_last_not_of('0') + 1);
    return exact;
}

// The first 'count' digits, rounded half up at the next one; pointAt moves when 9s carry over.
ExactDecimal RoundedTo(const ExactDecimal& exact, std::size_t count) {
    if (exact.digits.size() <= count) return exact;
    ExactDecimal rounded{exact.digits.substr(0, count), exact.pointAt};
    if (exact.digits[count] >= '5') {
        std::size_t i = count;
        while (i > 0 && rounded.digits[i - 1] == '9') rounded.digits[--i] = '0';
        if (i == 0) {
            rounded.digits.insert(0, 1, '1');
            rounded.digits.pop_back();
            ++rounded.pointAt;
        } else {
            ++rounded.digits[i - 1];
        }
    }
    rounded.digits.erase(rounded.digits.find_last_not_of('0') + 1);
    return rounded;
}

// Fixed notation from 1E-6 up to 1E21, else d.dddE+x.
std::string Written(const ExactDecimal& d, bool negative, char mark) {
    std::string text = negative ? "-" : "";
    const int length = static_cast<int>(d.digits.size());
    if (d.pointAt > 21 || d.pointAt < -5) {
        text += d.digits[0];
        if (length > 1) text += mark + d.digits.substr(1);
        const int exponent = d.pointAt - 1;
        text += exponent < 0 ? "E-" : "E+";
        text += std::to_string(std::abs(exponent));
    } else if (d.pointAt <= 0) {
        text += "0";
        text += mark;
        text.append(static_cast<std::size_t>(-d.pointAt), '0');
        text += d.digits;
    } else if (d.pointAt >= length) {
        text += d.digits;
        text.append(static_cast<std::size_t>(d.pointAt - length), '0');
    } else {
        text += d.digits.substr(0, static_cast<std::size_t>(d.pointAt));
        text += mark;
        text += d.digits.substr(static_cast<std::size_t>(d.pointAt));
    }
    return text;
}

// The shape of a plain decimal number; false for anything else.
bool PlainNumberShape(std::string_view text, char mark) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    if (i < text.size() && text[i] == mark) {
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++exponentDigits;
        if (exponentDigits == 0 || exponentDigits > 4) return false;
    }
    return i == text.size();
}

}  // namespace

bool ReadPlainNumber(std::string_view text, bool decimalComma, Real80& value) {
    const char mark = decimalComma ? ',' : '.';
    value = 0;
    if (!PlainNumberShape(text, mark)) return false;
    std::string pointed(text);
    for (char& c : pointed)
        if (c == mark) c = '.';
    return ConvertDecimal(pointed, value);
}

std::string ShortestNumberText(Real80 value, bool decimalComma) {
    if (core::IsNaN(value)) return "NAN";
    if (core::IsInfinite(value)) return core::SignBit(value) ? "-INF" : "INF";
    Parts parts{};
    if (!Split(value, parts)) return core::SignBit(value) ? "-0" : "0";
    const char mark = decimalComma ? ',' : '.';
    const ExactDecimal exact = ExactDigits(parts);
    // The nearest text of n digits reads back for every n from the shortest one on (it is at
    // least as near as the shorter one padded with zeros), and 21 digits always do: the
    // shortest is found by halving the range.
    const auto readsBack = [&](std::size_t count) {
        Real80 back = 0;
        return ReadPlainNumber(Written(RoundedTo(exact, count), parts.negative, mark), decimalComma,
                               back) &&
               core::Identical(back, value);
    };
    std::size_t low = 1, high = 21;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (readsBack(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return Written(RoundedTo(exact, low), parts.negative, mark);
}

bool IsFiniteNumber(Real80 value) {
    return core::IsFinite(value);
}

bool InDoubleRange(Real80 value) {
    if (!core::IsFinite(value)) return false;
    const Real80 magnitude = Abs(value);
    return magnitude == 0 || (magnitude >= Real80::FromDouble(DBL_MIN) &&
                              magnitude <= Real80::FromDouble(DBL_MAX));
}

std::string ShortestDoubleText(double value) {
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*G", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

double NearestDouble(Real80 value) {
    return value.ToDouble();
}

}  // namespace convert
