#pragma once
// The keys of a fuzz input, queued on the in-memory console: every byte is a key, and a 0 byte
// says that the next one is an extended key's scan code. Keys the filter refuses are left out.
// The scan code of an event (0 240) queues a mouse report or a paste made of the bytes after
// it: an even byte a mouse report (action, column and row from the next three bytes), an odd
// one a paste (its length from the next byte, then that many bytes of text, those the filter
// refuses left out).
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/input_events.h"
#include "console/memory_backend.h"

template <class Keep>
std::size_t QueueFuzzEvent(const std::uint8_t* data, std::size_t size, std::size_t i, Keep keep) {
    if (i >= size) return i;
    if (data[i] % 2 == 0) {
        if (i + 3 >= size) return size;
        console::MouseEvent mouse;
        mouse.action = static_cast<console::MouseAction>(data[i + 1] % 5);
        mouse.button = data[i + 1] / 5 % 3;
        mouse.shift = data[i + 1] >= 240;
        mouse.column = data[i + 2] % 82;  // 0 and 81 lie outside the screen
        mouse.row = data[i + 3] % 46;
        mouse.pixelX = data[i + 2] * 3;  // where a picture shows, somewhere on it or beside it
        mouse.pixelY = data[i + 3] * 2;
        console::memory_console::QueueMouse(mouse);
        return i + 3;
    }
    if (i + 1 >= size) return size;
    std::size_t length = data[i + 1];
    std::string text;
    for (i += 2; i < size && length > 0; ++i, --length)
        if (keep(data[i])) text += static_cast<char>(data[i]);
    console::memory_console::QueuePaste(text);
    return i - 1;
}

template <class Keep>
void QueueFuzzKeys(const std::uint8_t* data, std::size_t size, Keep keep) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (++i == size) break;
            if (data[i] == console::kEventScanCode)
                i = QueueFuzzEvent(data, size, i + 1, keep);
            else
                console::memory_console::QueueExtended(data[i]);
        } else if (keep(data[i])) {
            console::memory_console::QueueKey(data[i]);
        }
    }
}
