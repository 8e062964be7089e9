// PortableUint128, the 128-bit integer of 32-bit processors, against the compiler's own 128-bit
// integer where it has one: every operation on random operands of every width.
#include "core/uint128.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace core {

namespace {

#ifdef __SIZEOF_INT128__

// Each test builds its operands twice, once as PortableUint128 and once as Native, does the same
// work on both and hands the results to ExpectSame. The random test gets its pairs from
// RandomOperand; the edge test writes its values out by hand. All of it is compiled only where
// __SIZEOF_INT128__ is defined, so elsewhere neither test exists.
__extension__ typedef unsigned __int128 Native;

struct Pair {
    PortableUint128 portable;
    Native native;
};

// Operands of 0 to 128 bits, so that carries, borrows and word boundaries all come up.
Pair RandomOperand(std::mt19937_64& random) {
    // The remainder runs from 0 to 128 inclusive, so both zero and full-width operands occur.
    const int bits = static_cast<int>(random() % 129);
    Native v = (static_cast<Native>(random()) << 64) | random();
    // Zero bits is a case of its own because shifting a 128-bit integer by 128 is undefined; 1 bit
    // shifts by 127 and leaves 0 or 1.
    v = bits == 0 ? 0 : v >> (128 - bits);
    const PortableUint128 p =
        PortableUint128(static_cast<std::uint64_t>(v >> 64)) << 64 | static_cast<std::uint64_t>(v);
    return {p, v};
}

// Compares the high and low 64 bits separately, so a failure shows which half differs.
void ExpectSame(PortableUint128 got, Native expected, const char* what) {
    EXPECT_EQ(static_cast<std::uint64_t>(got >> 64), static_cast<std::uint64_t>(expected >> 64))
        << what;
    EXPECT_EQ(static_cast<std::uint64_t>(got), static_cast<std::uint64_t>(expected)) << what;
}

TEST(PortableUint128, AgreesWithTheCompilersInteger) {
    // The fixed seed repeats the same operands on every run, so a failure can be reproduced.
    std::mt19937_64 random(128);
    for (int i = 0; i < 20000; ++i) {
        const Pair a = RandomOperand(random), b = RandomOperand(random);
        // Shifts stop at 127, the largest count defined for Native.
        const int shift = static_cast<int>(random() % 128);
        ExpectSame(a.portable + b.portable, a.native + b.native, "+");
        ExpectSame(a.portable - b.portable, a.native - b.native, "-");
        ExpectSame(a.portable * b.portable, a.native * b.native, "*");
        ExpectSame(a.portable << shift, a.native << shift, "<<");
        ExpectSame(a.portable >> shift, a.native >> shift, ">>");
        ExpectSame(a.portable & b.portable, a.native & b.native, "&");
        ExpectSame(a.portable | b.portable, a.native | b.native, "|");
        // Division by zero is undefined for Native, and zero operands do come up.
        if (b.native != 0) {
            ExpectSame(a.portable / b.portable, a.native / b.native, "/");
            ExpectSame(a.portable % b.portable, a.native % b.native, "%");
        }
        EXPECT_EQ(a.portable < b.portable, a.native < b.native);
        EXPECT_EQ(a.portable == b.portable, a.native == b.native);
    }
}

TEST(PortableUint128, EdgesOfTheRange) {
    const Native top = ~static_cast<Native>(0);
    const PortableUint128 max = PortableUint128(~0ull) << 64 | ~0ull;
    ExpectSame(max + 1, 0, "wraps to 0");
    ExpectSame(PortableUint128(0) - 1, top, "wraps to the top");
    // The product is 2^128 - 2^65 + 1: the high half is 2^64 - 2 and the low half 1.
    ExpectSame(PortableUint128(~0ull) * ~0ull, static_cast<Native>(~0ull) * ~0ull, "64 x 64");
    ExpectSame(max / 3, top / 3, "the largest dividend");
    ExpectSame(max % (max - 1), 1, "a divisor with the top bit set");
    ExpectSame(max / max, 1, "itself");
    ExpectSame(PortableUint128(5) / max, 0, "below the divisor");
}

#endif

}  // namespace

}  // namespace core
