#pragma once
// Real80 numbers written as literals in tests: 0.1_r80 is the Real80 nearest to 0.1, read by the
// program's own decimal reader (as a long double literal is read by the compiler on x86).

#include <cstdlib>

#include "core/real80_text.h"

inline core::Real80 operator""_r80(const char* text) {
    core::Real80 value;
    if (!core::ParseDecimal(text, value)) std::abort();
    return value;
}

// The neighbours of a positive normal value, one unit in the last place away.
inline core::Real80 NextUp(core::Real80 x) {
    const std::uint64_t significand = x.Significand() + 1;
    if (significand == 0)
        return core::Real80::FromEncoding(static_cast<std::uint16_t>(x.SignExponent() + 1),
                                          0x8000000000000000ull);
    return core::Real80::FromEncoding(x.SignExponent(), significand);
}
inline core::Real80 NextDown(core::Real80 x) {
    if (x.Significand() == 0x8000000000000000ull)
        return core::Real80::FromEncoding(static_cast<std::uint16_t>(x.SignExponent() - 1),
                                          0xFFFFFFFFFFFFFFFFull);
    return core::Real80::FromEncoding(x.SignExponent(), x.Significand() - 1);
}
