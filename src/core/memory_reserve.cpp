/*
 * A single owning pointer carries all the state: null means not held.
 */
#include "core/memory_reserve.h"

#include <memory>
#include <new>

namespace core {

namespace memory_reserve {
namespace {

std::unique_ptr<char[]> reserve;

}  // namespace

void Take() {
    // A refused allocation leaves it null, so a later call tries again.
    if (!reserve) reserve.reset(new (std::nothrow) char[kBytes]);
}

void GiveBack() {
    reserve.reset();
}

bool Held() {
    return reserve != nullptr;
}

}  // namespace memory_reserve

}  // namespace core
