#pragma once
// Real80: every number of the sheet, its formulas and its files is an 80-bit extended real
// (1 sign bit, 15-bit exponent with bias 16383, 64-bit significand with explicit leading bit),
// stored in files as 10 bytes little-endian. On x86 Linux this is the C++ long double.

#include <cfloat>
#include <cstdint>
#include <cstring>

namespace core {

static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384 && sizeof(long double) >= 10,
              "Tavlekalk needs long double to be the 80-bit x87 extended format");

using Real80 = long double;

// The 10 bytes of a Real80 as they appear in memory and in sheet files.
// The value's first 10 bytes hold the whole number; the rest of a long double is padding.
inline void Real80ToBytes(Real80 value, std::uint8_t out[10]) {
    std::memcpy(out, &value, 10);
}

inline Real80 Real80FromBytes(const std::uint8_t in[10]) {
    Real80 value = 0;
    std::memcpy(&value, in, 10);
    return value;
}

}  // namespace core
