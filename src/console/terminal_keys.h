#pragma once
// The terminal's bytes decoded into PC keys.

#include <string>
#include <string_view>
#include <vector>

#include "console/console_backend.h"

namespace console {

namespace terminal_console {

// The decoding of the bytes a terminal sends into PC keys: ordinary characters become code page
// 865 bytes, escape sequences become extended keys (character 0 and the PC scan code).
struct KeyDecoder {
    std::string pending;      // bytes of a sequence not yet complete
    bool discarding = false;  // inside an over-long control sequence that is being dropped
};

// Decodes the bytes that arrived, appending the complete keys. Returns true when an incomplete
// sequence waits for more bytes (the caller waits the escape delay, then calls FlushKeys).
bool DecodeKeys(KeyDecoder& decoder, std::string_view bytes, std::vector<RawKey>& keys);
// No more bytes came within the escape delay: a lone Esc becomes the Esc key, an incomplete
// sequence is dropped.
void FlushKeys(KeyDecoder& decoder, std::vector<RawKey>& keys);

}  // namespace terminal_console

}  // namespace console
