// The scanner: characters, cell references, numbers and function names read from the front of
// the formula text, and the text helpers the other layers share with it.
#include <array>
#include <bit>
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

namespace {

// Each name's letters as a word, the first in the lowest byte, and the mask of its bytes.
struct FunctionWord {
    std::uint64_t letters;
    std::uint64_t mask;
    int length;
};
constexpr std::array<FunctionWord, 10> kFunctionWords = [] {
    std::array<FunctionWord, 10> t{};
    for (int f = 0; f < 10; ++f) {
        const FunctionSpelling& spelling = kFunctions[f];
        t[f].length = spelling.length;
        for (int i = 0; i < spelling.length; ++i) {
            t[f].letters |= std::uint64_t{static_cast<unsigned char>(spelling.name[i])} << (8 * i);
            t[f].mask |= std::uint64_t{0xFF} << (8 * i);
        }
    }
    return t;
}();

// The names that begin with the same two letters follow each other in kFunctions; for each
// pair of letters (A = 0), the first of them, or 10 for none.
constexpr unsigned PairIndex(unsigned first, unsigned second) {
    return (first - 'A') * 26 + (second - 'A');
}
constexpr std::array<std::uint8_t, 26 * 26> kFirstOfPair = [] {
    std::array<std::uint8_t, 26 * 26> t{};
    t.fill(10);
    for (int f = 9; f >= 0; --f)
        t[PairIndex(static_cast<unsigned char>(kFunctions[f].name[0]),
                    static_cast<unsigned char>(kFunctions[f].name[1]))] =
            static_cast<std::uint8_t>(f);
    return t;
}();

}  // namespace

int MatchFunction(const char* text, int remaining) {
    if (remaining < 2) return -1;  // every name has two letters at least
    // Either case: clearing bit 5 turns a..z into A..Z, and nothing else into a letter.
    constexpr unsigned kFold = 0xDF;
    const unsigned first = static_cast<unsigned char>(text[0]) & kFold;
    const unsigned second = static_cast<unsigned char>(text[1]) & kFold;
    if (first - 'A' >= 26 || second - 'A' >= 26) return -1;
    int f = kFirstOfPair[PairIndex(first, second)];
    if (f == 10) return -1;
    // The first eight characters as one word (the text's room reaches past them), compared
    // with each candidate's letters at once.
    std::uint64_t word;
    std::memcpy(&word, text, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    word &= 0xDFDFDFDFDFDFDFDFu;
    for (; f < 10 && (kFunctionWords[f].letters & 0xFFFF) == (word & 0xFFFF); ++f) {
        const FunctionWord& name = kFunctionWords[f];
        if (name.length <= remaining && (word & name.mask) == name.letters) return f;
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
