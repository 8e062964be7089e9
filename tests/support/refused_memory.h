#pragma once
// A test program's memory as its tests limit it: while refusedFrom is set, every throwing
// allocation of at least that many bytes fails with std::bad_alloc (the ones that ask for
// nothing back keep working). Included by one file of a test program only: it replaces the
// program's allocation functions.

#include <cstdlib>
#include <new>

namespace refused_memory {

inline std::size_t refusedFrom = 0;  // 0: nothing refused

inline void* Allocate(std::size_t size) {
    if (refusedFrom != 0 && size >= refusedFrom) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace refused_memory

void* operator new(std::size_t size) {
    return refused_memory::Allocate(size);
}
void* operator new[](std::size_t size) {
    return refused_memory::Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
