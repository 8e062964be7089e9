#pragma once
// Memory held back for the way out of a shortage. When the system refuses memory to an action
// (std::bad_alloc), the place that stops the action gives the reserve back, so that the screen
// can be drawn again, the message shown and the sheet saved; it is taken again once there is
// room. The cell store has its own memory and never needs it.

#include <cstddef>

namespace core {

namespace memory_reserve {

inline constexpr std::size_t kBytes = 1024 * 1024;  // more than the largest sheet file

// Takes the reserve when it is not held and the system gives it.
void Take();
// Gives the reserve back, when held.
void GiveBack();
bool Held();

}  // namespace memory_reserve

}  // namespace core
