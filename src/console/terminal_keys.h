#pragma once
// The terminal's bytes decoded into PC keys.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_backend.h"
#include "console/input_events.h"

namespace console {

namespace terminal_console {

// The decoding of the bytes a terminal sends into PC keys: ordinary characters become code page
// 865 bytes, escape sequences become extended keys (character 0 and the PC scan code). Mouse
// reports and pastes become events: the key {0, kEventScanCode} in the keys, and the event
// itself in `events`, one for each such key in the same order.
struct KeyDecoder {
    std::string pending;      // bytes of a sequence not yet complete
    bool discarding = false;  // inside an over-long control sequence that is being dropped
    bool pasting = false;     // between the start and the end of a bracketed paste
    std::string paste;        // the paste's bytes so far (at most kMaxPasteBytes are kept)
    std::deque<console::InputEvent> events;
    // Mouse reports come in pixels (mode 1016) from cells of this size; 0: in cells.
    int pixelCellWidth = 0, pixelCellHeight = 0;
};

// A paste keeps this many of the terminal's bytes; the rest of a longer one is dropped.
inline constexpr std::size_t kMaxPasteBytes = 1 << 20;

// A paste's bytes (UTF-8) as the code page 865 text of its event.
std::string PasteText(std::string_view bytes);

// Decodes the bytes that arrived, appending the complete keys. Returns true when an incomplete
// sequence waits for more bytes (the caller waits the escape delay, then calls FlushKeys).
bool DecodeKeys(KeyDecoder& decoder, std::string_view bytes, std::vector<RawKey>& keys);
// No more bytes came within the escape delay: a lone Esc becomes the Esc key, an incomplete
// sequence is dropped, and a paste whose end never came ends with what arrived.
void FlushKeys(KeyDecoder& decoder, std::vector<RawKey>& keys);

}  // namespace terminal_console

}  // namespace console
