// Decimal text to Real80: glibc's strtold on the hardware path and MPFR's mpfr_strtofr on the
// software path, both correctly rounded in every direction.
#include "core/real80_text.h"

#include <string>

#ifdef TAVLEKALK_REAL80_HARDWARE
#include <locale.h>
#include <stdlib.h>

#include <cfenv>
#endif

namespace core {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Gate before the library parsers, which on their own would also take leading blanks, hexadecimal,
// "inf" or "nan" and would stop quietly at trailing characters. One index walks the text once, and
// the text passes only if that index ends exactly at its end.
bool PlainDecimal(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counted on both sides of the point together, so "5." and ".5" pass while "." or a lone sign
    // fails.
    std::size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

#ifdef TAVLEKALK_REAL80_HARDWARE
// strtold takes its decimal point from the current locale, so a "C" numeric locale keeps '.'
// valid. It is made at the first call and kept for the life of the process.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}
#endif

}  // namespace

bool ParseDecimal(std::string_view text, Real80& value, Rounding rounding) {
    value = 0;
    if (!PlainDecimal(text)) return false;
    // A string_view need not end in a null character, which the C parsers rely on.
    const std::string number(text);
#ifdef TAVLEKALK_REAL80_HARDWARE
    // Indexed by Rounding, so the order must stay Nearest, Down, Up.
    constexpr int kModes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD};
    const int saved = std::fegetround();
    if (rounding != Rounding::Nearest) std::fesetround(kModes[static_cast<int>(rounding)]);
    const locale_t c = CLocale();
    const long double v = c != nullptr ? strtold_l(number.c_str(), nullptr, c)
                                       : std::strtold(number.c_str(), nullptr);
    if (rounding != Rounding::Nearest) std::fesetround(saved);
    std::uint8_t bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof v);
    value = Real80::FromBytes(bytes);
#else
    value = real80_soft::ParseDecimal(number.c_str(), rounding);
#endif
    return true;
}

}  // namespace core
