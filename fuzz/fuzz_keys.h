#pragma once
// The keys of a fuzz input, queued on the in-memory console: every byte is a key, and a 0 byte
// says that the next one is an extended key's scan code. Keys the filter refuses are left out.
#include <cstddef>
#include <cstdint>

#include "console/memory_backend.h"

template <class Keep>
void QueueFuzzKeys(const std::uint8_t* data, std::size_t size, Keep keep) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (++i == size) break;
            console::memory_console::QueueExtended(data[i]);
        } else if (keep(data[i])) {
            console::memory_console::QueueKey(data[i]);
        }
    }
}
