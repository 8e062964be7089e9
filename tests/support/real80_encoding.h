#pragma once
// Real80s in tests by their encoding: E(0x3FFF, kTop) is 1, and Hex shows a value as
// "3fff:8000000000000000", sign and exponent then significand, so that two results compare as
// their bits.

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/real80.h"

namespace core::test_encoding {

constexpr std::uint64_t kTop = 0x8000000000000000ull;  // the significand's leading bit

inline Real80 E(std::uint16_t signExponent, std::uint64_t significand) {
    return Real80::FromEncoding(signExponent, significand);
}

inline std::string Hex(Real80 v) {
    char text[24];
    std::snprintf(text, sizeof text, "%04x:%016llx", v.SignExponent(),
                  static_cast<unsigned long long>(v.Significand()));
    return text;
}

}  // namespace core::test_encoding
