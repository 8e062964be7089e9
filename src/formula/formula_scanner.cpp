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

namespace {

// Powers of ten that are exact in Real80 (5^27 < 2^64).
constexpr int kExactPowers = 27;
const std::array<Real80, kExactPowers + 1> kPowersOfTen = [] {
    std::array<Real80, kExactPowers + 1> t{};
    Real80 p = 1;
    for (auto& v : t) {
        v = p;
        p *= 10;
    }
    return t;
}();

// Converts a literal of the form digits [. digits] [E [sign] digits] (it may begin with a
// point) to the nearest Real80. False when the exponent is missing or out of range, or the
// value is too large.
bool ConvertNumber(const char* text, int length, Real80& value) {
    int i = 0;
    std::uint64_t mantissa = 0;
    int significant = 0;  // digits in mantissa, leading zeros not counted
    int scale = 0;        // decimal exponent correction from the fraction digits
    bool inFraction = false;
    for (; i < length && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            inFraction = true;
            continue;
        }
        if (significant > 0 || text[i] != '0') {
            if (significant < 19) mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
            ++significant;
        }
        if (inFraction) --scale;
    }
    int exponent = 0;
    if (i < length) {  // "E"
        ++i;
        bool negative = false;
        if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        if (i == length) return false;
        for (; i < length; ++i) exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
        if (exponent <= -4999 || exponent >= 4999) return false;
    }
    if (significant == 0) {
        value = 0;
        return true;
    }
    // Exact operands and one correctly rounded operation give the nearest value.
    int decimalExponent = exponent + scale;
    if (significant <= 19 && decimalExponent >= -kExactPowers && decimalExponent <= kExactPowers) {
        auto m = static_cast<Real80>(mantissa);
        value = decimalExponent >= 0 ? m * kPowersOfTen[decimalExponent]
                                     : m / kPowersOfTen[-decimalExponent];
        return true;
    }
    Real80 converted;
    if (!core::ParseDecimal(std::string_view(text, static_cast<std::size_t>(length)), converted) ||
        !core::IsFinite(converted))
        return false;
    value = converted;
    return true;
}

}  // namespace

[[gnu::noinline]] void ScanNumber() {
    const char* text = evaluator.text;
    int start = evaluator.position;
    int p = start;
    bool point = false;
    while (p < evaluator.length && (IsDigit(text[p]) || (text[p] == '.' && !point))) {
        if (text[p] == '.') point = true;
        ++p;
    }
    if (p - start == 1 && text[start] == '.') {
        evaluator.token.kind = BadToken;
        return;
    }
    if (p < evaluator.length && text[p] == 'E') {
        ++p;
        if (p < evaluator.length && (text[p] == '+' || text[p] == '-')) ++p;
        for (int digits = 0; digits < 4 && p < evaluator.length && IsDigit(text[p]); ++digits) ++p;
    }
    Real80 value = 0;
    if (!ConvertNumber(text + start, p - start, value)) {
        evaluator.numericError = true;
        value = 0;
    }
    evaluator.token.kind = NumberToken;
    evaluator.token.number = value;
    evaluator.position = p;
}

namespace {

// The first function name, in the order of kFunctions, that the text begins with, or -1.
// The names with one initial follow each other in that order; this is where each initial's
// names begin (10 for none).
constexpr std::array<std::uint8_t, 256> kFirstFunction = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(10);
    for (int f = 9; f >= 0; --f)
        t[static_cast<unsigned char>(kFunctions[f].name[0])] = static_cast<std::uint8_t>(f);
    return t;
}();

// For each initial, the letters that follow it in some name (bit 0 for A): most references
// are turned away by this one test.
constexpr std::array<std::uint32_t, 256> kSecondLetters = [] {
    std::array<std::uint32_t, 256> t{};
    for (const FunctionSpelling& spelling : kFunctions)
        t[static_cast<unsigned char>(spelling.name[0])] |= std::uint32_t{1}
                                                           << (spelling.name[1] - 'A');
    return t;
}();

}  // namespace

int MatchFunction(const char* text, int remaining) {
    if (remaining < 2) return -1;  // every name has two letters at least
    unsigned second = static_cast<unsigned char>(text[1]) - 'A';
    if (second >= 26 || (kSecondLetters[static_cast<unsigned char>(text[0])] >> second & 1) == 0)
        return -1;
    for (int f = kFirstFunction[static_cast<unsigned char>(text[0])];
         f < 10 && kFunctions[f].name[0] == text[0]; ++f) {
        const FunctionSpelling& spelling = kFunctions[f];
        if (spelling.length > remaining) continue;
        int i = 1;
        while (i < spelling.length && spelling.name[i] == text[i]) ++i;
        if (i == spelling.length) return f;
    }
    return -1;
}

}  // namespace engine

using namespace engine;

void InitFormulaEngine() {
    // The decimal reader sets up what it needs at its first number, now rather than later.
    Real80 value;
    core::ParseDecimal("1E100", value);
}

}  // namespace formula
