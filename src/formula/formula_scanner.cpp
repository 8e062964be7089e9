// The scanner: characters, cell references, numbers and function names read from the front of
// the formula text, and the text helpers the other layers share with it.
#include <array>
#include <cstdint>
#include <cstring>

#include "core/real80_text.h"
#include "formula/evaluator_internals.h"

namespace formula {

using core::Real80;

namespace engine {

// The cell reference at the front of the text, if one begins there.
CellRefMatch ReadReference(const char* text, std::size_t size) {
    return core::ReadCellAddress(std::string_view(text, size), core::kReferenceInFormula);
}

const std::array<Real80, kExactPowers + 1> kPowersOfTen = [] {
    std::array<Real80, kExactPowers + 1> t{};
    Real80 p = 1;
    for (auto& v : t) {
        v = p;
        p *= 10;
    }
    return t;
}();

namespace {

// The digits from p as a whole number (modulo 2^64: only up to 19 digits are used), and where
// they end.
[[gnu::always_inline]] inline const char* ReadDigits(const char* p, const char* end,
                                                     std::uint64_t& mantissa) {
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
        if (digit >= 10) break;
        mantissa = mantissa * 10 + digit;
    }
    return p;
}

}  // namespace

const char* ReadNumber(const char* p, const char* end, Real80& value) {
    const char* const start = p;
    std::uint64_t mantissa = 0;
    p = ReadDigits(p, end, mantissa);
    int digits = static_cast<int>(p - start);
    int fraction = 0;
    if (p < end && *p == '.') {
        const char* const first = p + 1;
        p = ReadDigits(first, end, mantissa);
        fraction = static_cast<int>(p - first);
        digits += fraction;
    }
    if (digits == 0) return nullptr;  // a point alone
    bool valid = true;
    int exponent = 0;
    if (p < end && (*p == 'E' || *p == 'e')) {  // the text may not be upper-cased
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        int exponentDigits = 0;
        for (; exponentDigits < 4 && p < end && IsDigit(*p); ++exponentDigits, ++p)
            exponent = exponent * 10 + (*p - '0');
        if (negative) exponent = -exponent;
        valid = exponentDigits > 0 && exponent > -4999 && exponent < 4999;
    }
    value = 0;
    // Up to 19 digits are exact in the mantissa, and up to 27 powers of ten are exact: one
    // correctly rounded operation on them gives the nearest value. Other literals go to the
    // full decimal reader.
    const int decimalExponent = exponent - fraction;
    if (!valid) {
        evaluator.numericError = true;
    } else if (digits <= 19 && decimalExponent >= -kExactPowers &&
               decimalExponent <= kExactPowers) {
        const auto m = static_cast<Real80>(mantissa);
        value = decimalExponent >= 0 ? m * kPowersOfTen[decimalExponent]
                                     : m / kPowersOfTen[-decimalExponent];
    } else {
        Real80 converted;
        if (core::ParseDecimal(std::string_view(start, static_cast<std::size_t>(p - start)),
                               converted) &&
            core::IsFinite(converted))
            value = converted;
        else
            evaluator.numericError = true;
    }
    return p;
}

void ScanNumber() {
    const char* const text = evaluator.text;
    Real80 value = 0;
    const char* end = ReadNumber(text + evaluator.position, text + evaluator.length, value);
    if (end == nullptr) {
        evaluator.token.kind = BadToken;
        return;
    }
    evaluator.token.kind = NumberToken;
    evaluator.token.number = value;
    evaluator.position = static_cast<int>(end - text);
}

int MatchFunction(const char* text, int remaining) {
    return MatchFunctionInline(text, remaining);
}

}  // namespace engine

using namespace engine;

void InitFormulaEngine() {
    // The decimal reader sets up what it needs at its first number, now rather than later.
    Real80 value;
    core::ParseDecimal("1E100", value);
}

}  // namespace formula
