// The kit's key reader.
#include "kit/kit_keys.h"

#include "console/console.h"

namespace kit {

std::uint8_t kitKey = 0;
std::uint8_t kitKeyExtended = 0;

std::uint8_t MapControlKey(std::uint8_t control) {
    for (const ControlKeyMapping& m : kControlKeyMap)
        if (m.control == control) return m.code;
    return control;
}

void ReadKitKey() {
    kitKeyExtended = 0;
    const std::uint8_t c = console::ReadRawKey();
    if (c == 0) {
        kitKeyExtended = kExtendedKey;
        kitKey = console::ReadRawKey();
    } else if (c < 32) {
        kitKeyExtended = kExtendedKey;
        kitKey = MapControlKey(c);
    } else {
        kitKey = c;
    }
}

}  // namespace kit
