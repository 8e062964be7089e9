// The terminal back-end's attributes: the PC attribute bytes as the terminal's colours and
// flags, with only the change sent.
// clang-format off
#include "console/terminal_backend_internals.h"
#include <term.h>  // last: its macros (bell, lines) would clash with the console's names
// clang-format on

#include <string>

namespace console {

namespace terminal_console::backend {

namespace {

// The parameters of a plain "ESC [ parameters m"; false for anything else.
bool SgrParameters(std::string_view text, std::string& parameters) {
    if (text.size() < 3 || text.substr(0, 2) != "\033[" || text.back() != 'm') return false;
    parameters = text.substr(2, text.size() - 3);
    return parameters.find_first_not_of("0123456789;") == std::string::npos;
}

// Whether the terminal's attribute reset is "ESC [ m" or "ESC [ 0 m", perhaps with a choice of
// the normal character set around it (which the program never leaves).
bool PlainReset(const char* sgr0) {
    if (sgr0 == nullptr) return false;
    std::string_view text = sgr0;
    if (text.substr(0, 3) == "\033(B") text.remove_prefix(3);
    if (!text.empty() && text.back() == '\017') text.remove_suffix(1);
    std::string parameters;
    return SgrParameters(text, parameters) && (parameters.empty() || parameters == "0");
}

// The look of every attribute byte. Eight-colour terminals show the light foregrounds in

}  // namespace

void MakeLooks() {
    const Description& d = t.terminal;
    t.combinedSgr = PlainReset(d.sgr0);
    const char* flagStrings[3] = {d.bold, d.blink, d.rev};
    for (int i = 0; i < 3; ++i)
        if (flagStrings[i] == nullptr || !SgrParameters(flagStrings[i], t.flagParameters[i]))
            t.combinedSgr = false;
    for (int attribute = 0; attribute < 256; ++attribute) {
        Look& look = t.looks[attribute];
        const int foreground = attribute & 0x0F;
        const int background = (attribute >> 4) & 0x07;
        look = Look{};
        if (attribute & 0x80) look.flags |= kBlink;
        if (t.colors == TerminalState::Colors::kSixteen) {
            look.foreground = kAnsiOfPc[foreground & 7] + (foreground & 8);
            look.background = kAnsiOfPc[background];
        } else if (t.colors == TerminalState::Colors::kEight) {
            look.foreground = kAnsiOfPc[foreground & 7];
            look.background = kAnsiOfPc[background];
            if (foreground & 8) look.flags |= kBold;
        } else {
            if (background != 0) look.flags |= kReverse;
            if (foreground & 8) look.flags |= kBold;
        }
        if (look.foreground >= 0 &&
            !SgrParameters(Parameterized(d.setaf, look.foreground), look.foregroundParameters))
            t.combinedSgr = false;
        if (look.background >= 0 &&
            !SgrParameters(Parameterized(d.setab, look.background), look.backgroundParameters))
            t.combinedSgr = false;
    }
}

// The terminal writes in the attribute from here on: only what changes is sent, as one
// sequence where the terminal's strings allow; a flag that goes off needs a reset first.
void SetPen(int attribute) {
    if (attribute == t.penAttribute) return;
    const Look& to = t.looks[attribute];
    const Look* from = t.penAttribute >= 0 ? &t.looks[t.penAttribute] : nullptr;
    const bool reset = from == nullptr || (from->flags & ~to.flags) != 0;
    const int addedFlags = reset ? to.flags : to.flags & ~from->flags;
    const bool newForeground = reset || to.foreground != from->foreground;
    const bool newBackground = reset || to.background != from->background;
    t.penAttribute = attribute;
    if (t.combinedSgr) {
        std::string& out = t.output;
        const std::size_t mark = out.size();
        out += "\033[";
        const std::size_t first = out.size();
        auto add = [&](const std::string& parameters) {
            if (parameters.empty()) return;
            if (out.size() > first) out += ';';
            out += parameters;
        };
        if (reset) out += '0';
        for (int i = 0; i < 3; ++i)
            if (addedFlags & (1 << i)) add(t.flagParameters[i]);
        if (newForeground) add(to.foregroundParameters);
        if (newBackground) add(to.backgroundParameters);
        if (out.size() == first)
            out.resize(mark);
        else
            out += 'm';
        return;
    }
    const Description& d = t.terminal;
    if (reset) Put(d.sgr0);
    const char* flagStrings[3] = {d.bold, d.blink, d.rev};
    for (int i = 0; i < 3; ++i)
        if (addedFlags & (1 << i)) Put(flagStrings[i]);
    if (newForeground && to.foreground >= 0) t.output += Parameterized(d.setaf, to.foreground);
    if (newBackground && to.background >= 0) t.output += Parameterized(d.setab, to.background);
}

// Whether a run of blanks in the attribute can be made by erasing: the terminal erases in the
// current background, and erased cells take no flags.
bool Erasable(int attribute) {
    return t.terminal.backColorErase && t.terminal.el != nullptr && t.looks[attribute].flags == 0;
}

}  // namespace terminal_console::backend

}  // namespace console
