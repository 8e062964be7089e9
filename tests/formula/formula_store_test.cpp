#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "formula/evaluator.h"

namespace formula {

namespace {

struct Handed {
    unsigned char* room;
    std::size_t size;
};

// Every room is aligned for a Real80, none overlaps another, and each keeps what was written
// into it while the others are filled; requests larger than a block get a block of their own.
TEST(FormulaStoreTest, RoomsAreAlignedApartAndKeepTheirBytes) {
    FormulaStore store(256);
    EXPECT_NE(store.Allocate(0), nullptr);  // an empty list has its room too
    store.Clear();
    std::vector<Handed> handed;
    for (int round = 0; round < 2; ++round) {
        handed.clear();
        for (std::size_t i = 0; i < 200; ++i) {
            const std::size_t size = i % 7 == 0 ? 600 : i % 50;
            auto* room = static_cast<unsigned char*>(store.Allocate(size));
            ASSERT_NE(room, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room) % alignof(core::Real80), 0u);
            std::memset(room, static_cast<int>(i), size);
            handed.push_back({room, size});
        }
        for (std::size_t i = 0; i < handed.size(); ++i)
            for (std::size_t k = 0; k < handed[i].size; ++k)
                ASSERT_EQ(handed[i].room[k], static_cast<unsigned char>(i)) << i;
        // After a Clear the same blocks are handed out again, from the first.
        const unsigned char* first = handed[0].room;
        store.Clear();
        EXPECT_EQ(store.Used(), 0u);
        if (round == 0) {
            EXPECT_EQ(store.Allocate(8), first);
            store.Clear();
        }
    }
    // A swapped store takes the rooms with it.
    FormulaStore other;
    other.Swap(store);
    EXPECT_NE(other.Allocate(16), nullptr);
    EXPECT_EQ(store.Used(), 0u);
}

}  // namespace

}  // namespace formula
