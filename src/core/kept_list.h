#pragma once
// A view of items that live elsewhere, such as a compiled formula's steps in the store it was
// compiled into.

#include <cstddef>
#include <cstdint>

namespace core {

// A list whose items are kept elsewhere.
template <class T>
class KeptList {
  public:
    void Set(const T* first, std::size_t count) {
        first_ = first;
        count_ = static_cast<std::uint32_t>(count);
    }
    const T* data() const { return first_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const T* begin() const { return first_; }
    const T* end() const { return first_ + count_; }
    const T& operator[](std::size_t i) const { return first_[i]; }

  private:
    const T* first_ = nullptr;
    std::uint32_t count_ = 0;
};

}  // namespace core
