// Value formatting. Numbers are converted through their exact decimal expansion: a Real80 is
// m * 2^e with a 64-bit m, so its digits are produced from exact big-integer arithmetic, then
// taken to 18 significant digits (half up) and rounded again at the shown decimals (half up).
#include "formula/cell_format.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/uint128.h"

namespace formula {

namespace format = core::format;
using core::CellFormat;
using core::ColumnWidth;
using core::PadRight;
using core::Real80;
using core::sheet;

namespace {

// ---- Exact decimal digits of a Real80 -------------------------------------------------------

// Unsigned big integer, 64-bit limbs, least significant first. 272 limbs hold 17,408 bits,
// more than the largest operand: |value| / 10^E is formed as r / s with r and s at most about
// 2^16450 (a power of five up to 5^4951, or a Real80 below 2^16384, times a few bits of
// normalisation and one factor of ten).
constexpr int kLimbs = 272;

using Wide = core::Uint128;

struct BigNumber {
    std::uint64_t limb[kLimbs];
    int size = 0;  // limbs in use; the top one is non-zero
};

void SetU64(BigNumber& a, std::uint64_t value) {
    a.size = value != 0 ? 1 : 0;
    a.limb[0] = value;
}

void Assign(BigNumber& to, const BigNumber& from) {
    std::copy(from.limb, from.limb + from.size, to.limb);
    to.size = from.size;
}

void Trim(BigNumber& a) {
    while (a.size > 0 && a.limb[a.size - 1] == 0) --a.size;
}

void MulSmall(BigNumber& a, std::uint64_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < a.size; ++i) {
        Wide t = static_cast<Wide>(a.limb[i]) * factor + carry;
        a.limb[i] = static_cast<std::uint64_t>(t);
        carry = static_cast<std::uint64_t>(t >> 64);
    }
    if (carry != 0) a.limb[a.size++] = carry;
}

// a *= 5^power, in steps of 5^27, the largest power of five below 2^64.
void MulPow5(BigNumber& a, int power) {
    constexpr std::uint64_t kPow5Step = 7450580596923828125ull;  // 5^27
    for (; power >= 27; power -= 27) MulSmall(a, kPow5Step);
    std::uint64_t rest = 1;
    for (; power > 0; --power) rest *= 5;
    if (rest != 1) MulSmall(a, rest);
}

void ShiftLeft(BigNumber& a, int bits) {
    if (a.size == 0 || bits <= 0) return;
    int limbs = bits / 64, shift = bits % 64;
    a.limb[a.size + limbs] = 0;
    for (int i = a.size - 1; i >= 0; --i) {
        std::uint64_t v = a.limb[i];
        if (shift != 0) a.limb[i + limbs + 1] |= v >> (64 - shift);
        a.limb[i + limbs] = v << shift;
    }
    std::fill(a.limb, a.limb + limbs, std::uint64_t{0});
    a.size += limbs + 1;
    Trim(a);
}

int Compare(const BigNumber& a, const BigNumber& b) {
    if (a.size != b.size) return a.size < b.size ? -1 : 1;
    for (int i = a.size - 1; i >= 0; --i)
        if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
    return 0;
}

// a -= factor * b, where a >= factor * b.
void MulSubtract(BigNumber& a, const BigNumber& b, std::uint64_t factor) {
    std::uint64_t carry = 0, borrow = 0;
    for (int i = 0; i < a.size; ++i) {
        Wide product = static_cast<Wide>(i < b.size ? b.limb[i] : 0) * factor + carry;
        carry = static_cast<std::uint64_t>(product >> 64);
        Wide difference =
            static_cast<Wide>(a.limb[i]) - static_cast<std::uint64_t>(product) - borrow;
        a.limb[i] = static_cast<std::uint64_t>(difference);
        borrow = (difference >> 64) != 0 ? 1 : 0;
    }
    Trim(a);
}

enum class ValueClass { Zero, Finite, Infinite, NotANumber };

// A Real80 decoded from its bits: |value| = significand * 2^exponent.
struct DecodedValue {
    ValueClass kind;
    bool negative;
    std::uint64_t significand;
    int exponent;
};

// Decodes the ten bytes directly, so that every encoding (also the unnormal ones a sheet file
// may carry) yields its mathematical value.
DecodedValue Decode(Real80 value) {
    std::uint8_t bytes[10];
    core::Real80ToBytes(value, bytes);
    std::uint64_t significand = 0;
    for (int i = 7; i >= 0; --i) significand = significand << 8 | bytes[i];
    int biased = (bytes[9] & 0x7F) << 8 | bytes[8];
    bool negative = (bytes[9] & 0x80) != 0;
    if (biased == 0x7FFF) {
        bool infinite = (significand << 1) == 0;
        return {infinite ? ValueClass::Infinite : ValueClass::NotANumber, negative, 0, 0};
    }
    if (significand == 0) return {ValueClass::Zero, negative, 0, 0};
    int exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
    int zeros = std::countr_zero(significand);
    return {ValueClass::Finite, negative, significand >> zeros, exponent + zeros};
}

// |value| as a canonical Real80 (exact: the significand has at most 64 bits).
Real80 Magnitude(const DecodedValue& v) {
    return core::ScaleB(Real80(v.significand), v.exponent);
}

// An estimate of the decimal exponent of |value|, the exponent or one below it:
// floor((bits - 1) log10 2), log10 2 ~ 78913 / 2^18, where 2^(bits-1) <= |value|.
int DecimalExponentEstimate(const DecodedValue& v) {
    const long bits = 64 - std::countl_zero(v.significand) + v.exponent;
    return static_cast<int>(((bits - 1) * 78913) >> 18);
}

// The value taken to 18 significant digits, rounded half up: digit[0] is the leading digit,
// at decimal exponent 'exponent'. Zero has all digits 0 and exponent 0.
struct Digits18 {
    std::uint8_t digit[18];
    int exponent;
};

// Adds one unit at digit index 'last' of d.digit[0..last]; a carry out of the leading digit
// makes it 1 with a higher exponent.
void RoundUp(Digits18& d, int last) {
    for (int i = last; i >= 0; --i) {
        if (d.digit[i] < 9) {
            ++d.digit[i];
            return;
        }
        d.digit[i] = 0;
    }
    d.digit[0] = 1;
    ++d.exponent;
}

bool shortDigitPath = true;

// The leading 19 digits from 128-bit integers, for values from 1E-9 to below 1E19 (nearly
// every value a sheet shows): |value| * 10^(18 - E) = m * 5^(18 - E) * 2^(e + 18 - E), with
// 5^(18 - E) below 2^64, is a 128-bit product shifted exactly. False outside that range.
bool ShortDigits(const DecodedValue& v, std::uint8_t digits[19], int& exponent) {
    constexpr std::uint64_t kLow = 1000000000000000000ull;  // 10^18
    int e10 = DecimalExponentEstimate(v);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int power = 18 - e10;
        if (power < 0 || power > 27) return false;
        std::uint64_t pow5 = 1;
        for (int i = 0; i < power; ++i) pow5 *= 5;
        const Wide product = static_cast<Wide>(v.significand) * pow5;
        const int shift = v.exponent + power;
        Wide scaled;
        if (shift >= 0) {
            const int room = product >> 64 != 0
                                 ? std::countl_zero(static_cast<std::uint64_t>(product >> 64))
                                 : 64 + std::countl_zero(static_cast<std::uint64_t>(product));
            if (shift >= room) {  // far too large: the estimate was too low
                ++e10;
                continue;
            }
            scaled = product << shift;
        } else {
            scaled = -shift >= 128 ? 0 : product >> -shift;
        }
        if (scaled < kLow) {
            --e10;
            continue;
        }
        if (scaled >= static_cast<Wide>(kLow) * 10) {
            ++e10;
            continue;
        }
        auto whole = static_cast<std::uint64_t>(scaled);
        for (int i = 18; i >= 0; --i) {
            digits[i] = static_cast<std::uint8_t>(whole % 10);
            whole /= 10;
        }
        exponent = e10;
        return true;
    }
    return false;
}

Digits18 ExactDigits(const DecodedValue& v) {
    Digits18 d{};
    if (v.kind != ValueClass::Finite) return d;
    std::uint8_t shortDigits[19];
    if (shortDigitPath && ShortDigits(v, shortDigits, d.exponent)) {
        std::memcpy(d.digit, shortDigits, 18);
        if (shortDigits[18] >= 5) RoundUp(d, 17);
        return d;
    }
    // With E an estimate of the decimal exponent, |value| / 10^E = m * 2^(e - E) * 5^(-E)
    // is held exactly as r / s; then E is corrected until 1 <= r / s < 10.
    int exponent = DecimalExponentEstimate(v);
    BigNumber r, s;
    SetU64(r, v.significand);
    SetU64(s, 1);
    if (exponent < 0)
        MulPow5(r, -exponent);
    else
        MulPow5(s, exponent);
    int twos = v.exponent - exponent;
    if (twos > 0)
        ShiftLeft(r, twos);
    else
        ShiftLeft(s, -twos);
    while (Compare(r, s) < 0) {
        MulSmall(r, 10);
        --exponent;
    }
    BigNumber tenS;
    for (;;) {
        Assign(tenS, s);
        MulSmall(tenS, 10);
        if (Compare(r, tenS) < 0) break;
        Assign(s, tenS);
        ++exponent;
    }
    // Normalise s so that its top limb has the high bit set: then the top limbs give each
    // digit to within 2, and the remainder is corrected by subtraction.
    int normalise = std::countl_zero(s.limb[s.size - 1]);
    ShiftLeft(r, normalise);
    ShiftLeft(s, normalise);
    const int top = s.size - 1;
    const Wide divisor = static_cast<Wide>(s.limb[top]) + 1;
    // 19 digits by long division; the 19th decides the rounding to 18.
    std::uint8_t digits[19];
    for (int i = 0; i < 19; ++i) {
        std::uint64_t high = r.size > top + 1 ? r.limb[top + 1] : 0;
        std::uint64_t low = r.size > top ? r.limb[top] : 0;
        auto digit = static_cast<std::uint64_t>((static_cast<Wide>(high) << 64 | low) / divisor);
        if (digit != 0) MulSubtract(r, s, digit);
        while (Compare(r, s) >= 0) {
            MulSubtract(r, s, 1);
            ++digit;
        }
        digits[i] = static_cast<std::uint8_t>(digit);
        MulSmall(r, 10);
    }
    std::memcpy(d.digit, digits, 18);
    d.exponent = exponent;
    if (digits[18] >= 5) RoundUp(d, 17);
    return d;
}

constexpr int kMaxDecimals = 20;

// The Real80 nearest to 1E36.
constexpr Real80 kScientificFrom = Real80::FromEncoding(0x4076, 0xC097CE7BC90715B3ull);

std::string NonFinite(const DecodedValue& v, bool signPlace) {
    if (v.kind == ValueClass::NotANumber) return signPlace ? " NAN" : "NAN";
    if (v.negative) return "-INF";
    return signPlace ? " INF" : "INF";
}

// Scientific notation with n significant digits: sign place, d.ddd, E, sign, four digits.
std::string Scientific(Real80 value, int n) {
    n = std::clamp(n, 2, 18);
    DecodedValue v = Decode(value);
    if (v.kind == ValueClass::Infinite || v.kind == ValueClass::NotANumber)
        return NonFinite(v, true);
    Digits18 d = ExactDigits(v);
    if (n < 18 && d.digit[n] >= 5) RoundUp(d, n - 1);
    std::string s;
    s += v.negative && v.kind == ValueClass::Finite ? '-' : ' ';
    s += static_cast<char>('0' + d.digit[0]);
    s += '.';
    for (int i = 1; i < n; ++i) s += static_cast<char>('0' + d.digit[i]);
    s += 'E';
    s += d.exponent < 0 ? '-' : '+';
    int e = std::abs(d.exponent);
    for (int divisor = 1000; divisor >= 1; divisor /= 10)
        s += static_cast<char>('0' + e / divisor % 10);
    return s;
}

std::string ScientificForWidth(Real80 value, int width) {
    return core::PadLeft(Scientific(value, width - 8), width);
}

void InsertThousandsSeparators(std::string& s) {
    std::size_t point = s.find('.');
    // p is 1-based: the position of the "." or one past the end.
    std::size_t p = (point == std::string::npos ? s.size() : point) + 1;
    while (p > 4) {
        p -= 3;
        if (s[p - 2] != '-') s.insert(p - 1, 1, ',');
    }
}

std::string Justify(std::string s, int width, CellFormat cellFormat) {
    if (width < 0) width = 0;
    auto w = static_cast<std::size_t>(width);
    if (cellFormat & format::kRightJustify) {
        if (s.size() >= w) return s.substr(0, w);
        s.insert(0, w - s.size(), ' ');
        return s;
    }
    return PadRight(s, width);
}

}  // namespace

void UseShortDigitPath(bool on) {
    shortDigitPath = on;
}

std::string FixedNotation(Real80 value, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    DecodedValue v = Decode(value);
    if (v.kind == ValueClass::Infinite || v.kind == ValueClass::NotANumber)
        return NonFinite(v, false);
    // The switch point is the Real80 nearest to 1E36, the value a typed 1E36 gets. The decoded
    // magnitude is compared, so that odd encodings cannot slip past the test.
    if (v.kind == ValueClass::Finite && Magnitude(v) >= kScientificFrom) return Scientific(value, 18);
    Digits18 d = ExactDigits(v);
    // Digit slots for the decimal exponents top + 1 (room for a carry) down to -decimals;
    // below the switch point the leading exponent is at most 36.
    int top = std::max(d.exponent, 0);
    int count = top + 2 + decimals;
    std::uint8_t slot[38 + kMaxDecimals];
    for (int j = 0; j < count; ++j) {
        int index = d.exponent - (top + 1 - j);
        slot[j] = v.kind == ValueClass::Finite && index >= 0 && index < 18 ? d.digit[index] : 0;
    }
    // Round half up at the last decimal shown: the first dropped digit decides.
    int dropped = d.exponent + decimals + 1;
    if (v.kind == ValueClass::Finite && dropped >= 0 && dropped < 18 && d.digit[dropped] >= 5) {
        for (int j = count - 1; j >= 0; --j) {
            if (slot[j] < 9) {
                ++slot[j];
                break;
            }
            slot[j] = 0;
        }
    }
    std::string s;
    if (v.negative && v.kind == ValueClass::Finite) s += '-';
    int units = top + 1;  // slot of exponent 0
    int first = 0;
    while (first < units && slot[first] == 0) ++first;
    for (int j = first; j <= units; ++j) s += static_cast<char>('0' + slot[j]);
    if (decimals > 0) {
        s += '.';
        for (int j = units + 1; j < count; ++j) s += static_cast<char>('0' + slot[j]);
    }
    return s;
}

std::string FormatNumber(Real80 value, int column, CellFormat cellFormat, DisplayMode mode) {
    if (mode == DisplayMode::Status) return FixedNotation(value, 8);
    int w = ColumnWidth(column);
    std::string s;
    if (cellFormat & format::kExponent) {
        s = ScientificForWidth(value, w);
    } else {
        s = FixedNotation(value, cellFormat & format::kDecimalsMask);
        if (cellFormat & format::kThousands) InsertThousandsSeparators(s);
    }
    return Justify(std::move(s), w, cellFormat);
}

std::string NumberText(Real80 value, int column, CellFormat cellFormat) {
    std::string s = cellFormat & format::kExponent
                        ? Scientific(value, ColumnWidth(column) - 8)
                        : FixedNotation(value, cellFormat & format::kDecimalsMask);
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

std::string FormatText(std::string_view text, int column, CellFormat cellFormat, DisplayMode mode) {
    if (mode == DisplayMode::Status) return std::string(text);
    return Justify(std::string(text), ColumnWidth(column), cellFormat);
}

// The continuation of a text spilling into the empty position from the left.
static DisplayText SpilledText(int column, int row) {
    int w = ColumnWidth(column);
    int start = 0;  // 0-based offset into the text
    for (int c = column - 1; c >= 1; --c) {
        start += ColumnWidth(c);
        const core::CellRecord* record = sheet.cells[c][row];
        if (record == nullptr) continue;
        if (core::RecordKind(record) != core::TextCell) break;
        const std::uint8_t* bytes = core::RecordBytes(record);
        std::string_view text(reinterpret_cast<const char*>(bytes + 3), bytes[2]);
        std::string_view rest = static_cast<std::size_t>(start) < text.size()
                                    ? text.substr(static_cast<std::size_t>(start))
                                    : "";
        return {PadRight(rest, w), 15};
    }
    return {core::Spaces(w), 0};
}

DisplayText CellDisplayText(int column, int row, DisplayMode mode) {
    return CellDisplayText(column, row, mode, sheet.formulaView);
}

DisplayText CellDisplayText(int column, int row, DisplayMode mode, bool formulaTexts) {
    const core::CellRecord* r = sheet.cells[column][row];
    CellFormat f = sheet.formats[column][row];
    int w = ColumnWidth(column);
    bool grid = mode == DisplayMode::Grid;
    if (r == nullptr) {
        if (grid && (f & format::kSpilled)) return SpilledText(column, row);
        return {core::Spaces(w), 0};  // in status mode too
    }
    core::CellKind kind = core::RecordKind(r);
    if (core::RecordStatus(r) == 1 && (grid || kind == core::NumberCell))
        return {PadRight("FEJL!", w), 140};
    if (kind == core::TextCell) return {FormatText(core::RecordText(r), column, f, mode), 15};
    if (kind == core::FormulaCell && formulaTexts)
        return {FormatText(core::RecordText(r), column, f, mode), 13};
    return {FormatNumber(core::RecordValue(r), column, f, mode), 11};
}

}  // namespace formula
