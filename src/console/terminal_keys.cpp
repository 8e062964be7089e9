// Decoding the bytes a terminal sends into PC keys: UTF-8 characters into code page 865 bytes,
// xterm, rxvt and Linux console escape sequences into extended keys. Esc is always the Esc key:
// an Esc before anything but the terminal's own sequences is Esc and then that key. Alt and the
// modifier combinations nobody uses give no key at all, since their PC codes would collide
// with the Danish letters (Alt-W, Alt-E and Shift-Tab are æ, Æ and Å as key codes).
#include "console/terminal_keys.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "console/cp865.h"
#include "console/scan_codes.h"

namespace console {

namespace terminal_console {

namespace {

// A key of the cursor block with its plain and Ctrl scan codes.
struct CursorKey {
    std::uint8_t plain, ctrl;
};
constexpr CursorKey kUpKey{scan::kUp, scan::kCtrlUp}, kDownKey{scan::kDown, scan::kCtrlDown},
    kLeftKey{scan::kLeft, scan::kCtrlLeft}, kRightKey{scan::kRight, scan::kCtrlRight},
    kHomeKey{scan::kHome, scan::kCtrlHome}, kEndKey{scan::kEnd, scan::kCtrlEnd},
    kPgUpKey{scan::kPgUp, scan::kCtrlPgUp}, kPgDnKey{scan::kPgDn, scan::kCtrlPgDn},
    kInsKey{scan::kIns, scan::kCtrlIns}, kDelKey{scan::kDel, scan::kCtrlDel};

// Modifier bits of an xterm-style parameter (the parameter minus 1): Shift and Ctrl; any other
// bit (Alt, Meta) makes a combination nobody uses.
constexpr int kShift = 1, kCtrl = 4;

constexpr std::size_t kMaxSequence = 64;

// A sequence that means no key. The decoder never gives this pair (it is Ctrl-Break's).
constexpr RawKey kNoKey{0, 0};

bool IsNoKey(const RawKey& key) {
    return key.character == 0 && key.scanCode == 0;
}

RawKey Extended(std::uint8_t scanCode) {
    return {0, scanCode};
}

bool UnusedModifiers(int modifiers) {
    return (modifiers & ~(kShift | kCtrl)) != 0;
}

// A key of the cursor block; with Ctrl only where its PC scan code is below 128 (Ctrl-Left,
// Ctrl-Right, Ctrl-Home, Ctrl-End, Ctrl-PgDn).
RawKey CursorBlock(const CursorKey& key, int modifiers) {
    if (UnusedModifiers(modifiers)) return kNoKey;
    if (modifiers & kCtrl) return key.ctrl < 128 ? Extended(key.ctrl) : kNoKey;
    return Extended(key.plain);  // Shift gives the plain key, as on a PC
}

// F1..F12, and F1..F10 with Ctrl or Shift (Ctrl wins, as the PC keyboard does).
RawKey FunctionKey(int number, int modifiers) {
    if (UnusedModifiers(modifiers)) return kNoKey;
    if (number > 10)
        return modifiers == 0 ? Extended(static_cast<std::uint8_t>(scan::kF11 + number - 11))
                              : kNoKey;
    int first = scan::kF1;
    if (modifiers & kCtrl)
        first = scan::kCtrlF1;
    else if (modifiers & kShift)
        first = scan::kShiftF1;
    return Extended(static_cast<std::uint8_t>(first + number - 1));
}

// The final letters that CSI and SS3 sequences share: arrows, Home, End and F1-F4.
bool SharedFinalKey(char final, int modifiers, RawKey& key) {
    switch (final) {
        case 'A':
            key = CursorBlock(kUpKey, modifiers);
            return true;
        case 'B':
            key = CursorBlock(kDownKey, modifiers);
            return true;
        case 'C':
            key = CursorBlock(kRightKey, modifiers);
            return true;
        case 'D':
            key = CursorBlock(kLeftKey, modifiers);
            return true;
        case 'H':
            key = CursorBlock(kHomeKey, modifiers);
            return true;
        case 'F':
            key = CursorBlock(kEndKey, modifiers);
            return true;
        case 'P':
            key = FunctionKey(1, modifiers);
            return true;
        case 'Q':
            key = FunctionKey(2, modifiers);
            return true;
        case 'R':
            key = FunctionKey(3, modifiers);
            return true;
        case 'S':
            key = FunctionKey(4, modifiers);
            return true;
        default:
            return false;
    }
}

// The key of a CSI sequence "ESC [ params final"; false when it means no key.
bool CsiKey(std::string_view params, char final, RawKey& key) {
    if (!params.empty() && (params[0] < '0' || params[0] > ';')) return false;  // private forms
    int numbers[2] = {0, 0};
    int count = 0;
    for (char c : params) {
        if (c == ';') {
            if (++count >= 2) break;
        } else if (c >= '0' && c <= '9') {
            if (numbers[count] < 1000) numbers[count] = numbers[count] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    const int modifiers = numbers[1] > 1 ? numbers[1] - 1 : 0;
    if (SharedFinalKey(final, modifiers, key)) return true;
    if (final != '~') return false;  // Shift-Tab (Z) among them
    switch (numbers[0]) {
        case 1:
        case 7:
            key = CursorBlock(kHomeKey, modifiers);
            return true;
        case 2:
            key = CursorBlock(kInsKey, modifiers);
            return true;
        case 3:
            key = CursorBlock(kDelKey, modifiers);
            return true;
        case 4:
        case 8:
            key = CursorBlock(kEndKey, modifiers);
            return true;
        case 5:
            key = CursorBlock(kPgUpKey, modifiers);
            return true;
        case 6:
            key = CursorBlock(kPgDnKey, modifiers);
            return true;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            key = FunctionKey(numbers[0] - 10, modifiers);
            return true;
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            key = FunctionKey(numbers[0] - 11, modifiers);
            return true;
        case 23:
        case 24:
            key = FunctionKey(numbers[0] - 12, modifiers);
            return true;
        default:
            return false;
    }
}

// The key of an SS3 sequence "ESC O [modifier] final"; false when it means no key.
bool Ss3Key(int modifierParameter, char final, RawKey& key) {
    const int modifiers = modifierParameter > 1 ? modifierParameter - 1 : 0;
    if (SharedFinalKey(final, modifiers, key)) return true;
    switch (final) {
        // rxvt's Ctrl-arrows
        case 'a':
            key = CursorBlock(kUpKey, kCtrl);
            return true;
        case 'b':
            key = CursorBlock(kDownKey, kCtrl);
            return true;
        case 'c':
            key = CursorBlock(kRightKey, kCtrl);
            return true;
        case 'd':
            key = CursorBlock(kLeftKey, kCtrl);
            return true;
        // the keypad in application mode
        case 'M':
            key = {13, 0};
            return true;
        case 'X':
            key = {'=', 0};
            return true;
        default:
            if (final >= 'j' && final <= 'y') {
                key = {static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']), 0};
                return true;
            }
            return false;
    }
}

// The code point of a well-formed UTF-8 sequence at s; its length in used, 0 when more bytes
// are needed, -1 when the bytes are malformed (overlong, surrogate, beyond U+10FFFF).
char32_t DecodeUtf8At(std::string_view s, int& used) {
    const auto lead = static_cast<unsigned char>(s[0]);
    int length;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        used = -1;
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if (static_cast<std::size_t>(k) >= s.size()) {
            used = 0;
            return 0;
        }
        const auto b = static_cast<unsigned char>(s[k]);
        if ((b & 0xC0) != 0x80) {
            used = -1;
            return 0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF)) {
        used = -1;
        return 0;
    }
    used = length;
    return c;
}

bool IsCsiParameter(unsigned char b) {
    return b >= 0x20 && b <= 0x3F;  // parameter and intermediate bytes
}
bool IsCsiFinal(unsigned char b) {
    return b >= 0x40 && b <= 0x7E;
}

// The end of a bracketed paste; its start is read as the control sequence 200~.
constexpr std::string_view kPasteEnd = "\x1b[201~";

void PushEvent(KeyDecoder& decoder, console::InputEvent event, std::vector<RawKey>& keys) {
    decoder.events.push_back(std::move(event));
    keys.push_back(Extended(console::kEventScanCode));
}

// Bits of a mouse report's button code.
constexpr int kMouseShift = 4, kMouseAlt = 8, kMouseCtrl = 16, kMouseMotion = 32,
              kMouseWheel = 64, kMouseExtraButtons = 128;
constexpr int kMaxMouseCell = 10000;

// The event of a mouse report (button code, 1-based cell, whether a release); false for what
// the program takes no notice of: motion without a button, sideways wheels, buttons 4 and up.
bool MouseReport(int code, int column, int row, bool released, console::MouseEvent& event) {
    using console::MouseAction;
    if (column < 1 || row < 1 || column > kMaxMouseCell || row > kMaxMouseCell) return false;
    if (code & kMouseExtraButtons) return false;
    const int low = code & 3;
    event.column = column;
    event.row = row;
    event.shift = (code & kMouseShift) != 0;
    event.alt = (code & kMouseAlt) != 0;
    event.ctrl = (code & kMouseCtrl) != 0;
    event.button = low;
    if (code & kMouseWheel) {
        if (low > 1 || released) return false;
        event.button = 0;
        event.action = low == 0 ? MouseAction::kWheelUp : MouseAction::kWheelDown;
    } else if (code & kMouseMotion) {
        if (low == 3) return false;
        event.action = MouseAction::kDrag;
    } else if (low == 3 || released) {
        event.action = MouseAction::kRelease;  // the old form does not say which button
        if (low == 3) event.button = 0;
    } else {
        event.action = MouseAction::kPress;
    }
    return true;
}

// "ESC [ < code ; column ; row M" (a press, a drag, the wheel) or "... m" (a release).
void SgrMouse(KeyDecoder& decoder, std::string_view params, bool released,
              std::vector<RawKey>& keys) {
    int numbers[3] = {0, 0, 0};
    int count = 0;
    bool digits = false;
    for (char c : params.substr(1)) {
        if (c == ';') {
            if (!digits || ++count >= 3) return;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            if (numbers[count] <= kMaxMouseCell) numbers[count] = numbers[count] * 10 + (c - '0');
            digits = true;
        } else {
            return;
        }
    }
    if (count != 2 || !digits) return;
    console::InputEvent event;
    event.kind = console::InputEvent::Kind::kMouse;
    int column = numbers[1], row = numbers[2];
    const bool pixels = decoder.pixelCellWidth > 0 && decoder.pixelCellHeight > 0;
    if (pixels) {  // 0-based pixels: the cell they lie in
        column = column / decoder.pixelCellWidth + 1;
        row = row / decoder.pixelCellHeight + 1;
    }
    if (!MouseReport(numbers[0], column, row, released, event.mouse)) return;
    if (pixels) {
        event.mouse.pointX = numbers[1];
        event.mouse.pointY = numbers[2];
    }
    PushEvent(decoder, std::move(event), keys);
}

// Decodes the escape sequence at s[0] = ESC. Returns the bytes it takes, 0 when more bytes are
// needed. A broken sequence is dropped up to the byte that broke it, which is read afresh.
std::size_t DecodeEscape(KeyDecoder& decoder, std::string_view s, std::vector<RawKey>& keys) {
    if (s.size() < 2) return 0;
    const auto second = static_cast<unsigned char>(s[1]);
    if (second == '[') {
        std::size_t i = 2;
        while (i < s.size() && IsCsiParameter(static_cast<unsigned char>(s[i]))) ++i;
        if (i >= s.size()) {
            if (i < kMaxSequence) return 0;
            decoder.discarding = true;  // drop the rest of an endless sequence as it comes
            return i;
        }
        const auto final = static_cast<unsigned char>(s[i]);
        if (!IsCsiFinal(final)) return i;
        if (final == '[' && i == 2) {
            // The Linux console's F1..F5: ESC [ [ A..E
            if (s.size() < 4) return 0;
            const char letter = s[3];
            if (letter >= 'A' && letter <= 'E') {
                keys.push_back(FunctionKey(letter - 'A' + 1, 0));
                return 4;
            }
            return 3;
        }
        if (final == 'M' && i == 2) {
            // A mouse report of the old form: three bytes of 32 + button code, column, row.
            if (s.size() < 6) return 0;
            console::InputEvent event;
            event.kind = console::InputEvent::Kind::kMouse;
            const auto at = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]) - 32; };
            if (MouseReport(at(3), at(4), at(5), false, event.mouse))
                PushEvent(decoder, std::move(event), keys);
            return 6;
        }
        const std::string_view params = s.substr(2, i - 2);
        if (!params.empty() && params[0] == '<' && (final == 'M' || final == 'm')) {
            SgrMouse(decoder, params, final == 'm', keys);
            return i + 1;
        }
        if (params == "200" && final == '~') {
            decoder.pasting = true;
            decoder.paste.clear();
            return i + 1;
        }
        RawKey key{};
        if (CsiKey(params, static_cast<char>(final), key) && !IsNoKey(key)) keys.push_back(key);
        return i + 1;
    }
    if (second == 'O') {
        std::size_t i = 2;
        int modifier = 0;  // some terminals put the modifier before the final letter
        while (i < s.size() && i < 5 && s[i] >= '0' && s[i] <= '9')
            modifier = modifier * 10 + (s[i++] - '0');
        if (i >= s.size()) return 0;
        const auto final = static_cast<unsigned char>(s[i]);
        if (final < 0x40 || final > 0x7E) return i;
        RawKey key{};
        if (Ss3Key(modifier, static_cast<char>(final), key) && !IsNoKey(key)) keys.push_back(key);
        return i + 1;
    }
    // Esc before any other key (an Alt-key, Esc twice, Esc and then a key typed at once): the
    // Esc key, and the rest is read afresh.
    keys.push_back({27, 0});
    return 1;
}

// The paste ends: its text becomes an event (an empty paste is none).
void EndPaste(KeyDecoder& decoder, std::vector<RawKey>& keys) {
    decoder.pasting = false;
    console::InputEvent event;
    event.kind = console::InputEvent::Kind::kPaste;
    event.paste = PasteText(decoder.paste);
    decoder.paste.clear();
    decoder.paste.shrink_to_fit();
    if (!event.paste.empty()) PushEvent(decoder, std::move(event), keys);
}

void KeepPasteBytes(KeyDecoder& decoder, std::string_view bytes) {
    const std::size_t room = kMaxPasteBytes - std::min(kMaxPasteBytes, decoder.paste.size());
    decoder.paste.append(bytes.substr(0, room));
}

// Inside a paste: its bytes up to the end mark are kept. Returns the bytes taken; without the
// end mark, all but those that may be its beginning.
std::size_t TakePaste(KeyDecoder& decoder, std::string_view s, std::vector<RawKey>& keys) {
    const std::size_t end = s.find(kPasteEnd);
    if (end != std::string_view::npos) {
        KeepPasteBytes(decoder, s.substr(0, end));
        EndPaste(decoder, keys);
        return end + kPasteEnd.size();
    }
    std::size_t held = std::min(s.size(), kPasteEnd.size() - 1);
    while (held > 0 && s.substr(s.size() - held) != kPasteEnd.substr(0, held)) --held;
    KeepPasteBytes(decoder, s.substr(0, s.size() - held));
    return s.size() - held;
}

}  // namespace

std::string PasteText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const char32_t c = cp865::DecodeUtf8(bytes, i);
        if (c == '\r') {
            text += '\n';
            if (i < bytes.size() && bytes[i] == '\n') ++i;  // CR LF is one line end
        } else if (c == '\n' || c == '\t') {
            text += static_cast<char>(c);
        } else if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0)) {
            // control characters carry nothing a cell could show
        } else {
            const int code = cp865::FromUnicode(c);
            text += code < 0 ? '?' : static_cast<char>(code);
        }
    }
    return text;
}

bool DecodeKeys(KeyDecoder& decoder, std::string_view bytes, std::vector<RawKey>& keys) {
    decoder.pending.append(bytes);
    const std::string_view s = decoder.pending;
    std::size_t i = 0;
    while (i < s.size()) {
        if (decoder.pasting) {
            const std::size_t used = TakePaste(decoder, s.substr(i), keys);
            i += used;
            if (decoder.pasting) break;
            continue;
        }
        const auto b = static_cast<unsigned char>(s[i]);
        if (decoder.discarding) {
            if (IsCsiParameter(b) || IsCsiFinal(b)) {
                decoder.discarding = IsCsiParameter(b);  // the final byte ends the sequence
                ++i;
                continue;
            }
            decoder.discarding = false;
        }
        if (b == 0x1B) {
            const std::size_t used = DecodeEscape(decoder, s.substr(i), keys);
            if (used == 0) break;
            i += used;
        } else if (b == 0x7F || b == 8) {
            keys.push_back({8, 0});
            ++i;
        } else if (b == 0) {
            ++i;  // NUL (Ctrl-Space): no PC key; never the Ctrl-Break pair
        } else if (b < 0x80) {
            keys.push_back({b, 0});
            ++i;
        } else {
            int used = 0;
            const char32_t c = DecodeUtf8At(s.substr(i), used);
            if (used == 0) break;
            if (used < 0) {
                ++i;  // malformed: drop the byte and read on
                continue;
            }
            if (const int code = cp865::FromUnicode(c); code >= 128)
                keys.push_back({static_cast<std::uint8_t>(code), 0});
            i += static_cast<std::size_t>(used);
        }
    }
    decoder.pending.erase(0, i);
    return !decoder.pending.empty() || decoder.pasting;
}

void FlushKeys(KeyDecoder& decoder, std::vector<RawKey>& keys) {
    if (decoder.pasting) {
        KeepPasteBytes(decoder, decoder.pending);
        decoder.pending.clear();
        EndPaste(decoder, keys);
        return;
    }
    // Esc alone, or Esc and "O" that no key followed.
    if (decoder.pending == "\x1b" || decoder.pending == "\x1bO") keys.push_back({27, 0});
    if (decoder.pending == "\x1bO") keys.push_back({'O', 0});
    decoder.pending.clear();
}

}  // namespace terminal_console

}  // namespace console
