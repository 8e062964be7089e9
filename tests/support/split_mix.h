#pragma once
// SplitMix64: random numbers that are the same on every processor and with every compiler, for
// tests and checks whose arguments must not depend on the machine.

#include <cstdint>

struct SplitMix {
    std::uint64_t state;
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= result < n.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
};
