#pragma once
// Asking the terminal what it can show, and taking its answers out of its input.
// The questions go out in two rounds, each ended by the primary device attributes, which every
// terminal answers, so that its answer ends the wait for the round. The first round, before
// the first screen, is the device attributes alone. Only a terminal that answers them as a
// VT220 or later (class 62 and up: it passes over control strings and sequences it does not
// know, without showing or logging them) or with sixel is asked the second: the kitty graphics
// query, the cell size and text area in pixels, and where it has sixel the largest sixel image.
// Other terminals show the kitty query as text (urxvt), log the pixel questions (st), or keep
// the kitty query as a window title (tmux, screen: inside them the first round is all). Answers
// are removed from the input wherever they turn up (also late ones), and every other byte goes
// on to the key decoder.

#include <string>
#include <string_view>

namespace console {

namespace terminal_graphics {

inline constexpr std::string_view kFirstQuestions = "\033[c";

struct ProbeAnswers {
    int deviceAttributes = 0;                   // the device attributes answers that came
    int terminalClass = 0;                      // the first answer's first number (62: VT220)
    bool sixel = false;                         // device attribute 4
    bool kitty = false;                         // the kitty query was answered OK
    int cellWidth = 0, cellHeight = 0;          // pixels of a character cell; 0 unknown
    int areaWidth = 0, areaHeight = 0;          // pixels of the text area; 0 unknown
    int sixelMaxWidth = 0, sixelMaxHeight = 0;  // the largest sixel image; 0 unknown
    bool mousePixels = false;                   // mouse reports in pixels (mode 1016) known
};

// The second round's questions for the terminal that gave the first answer, empty when it is
// asked nothing more; inMultiplexer: the program runs inside tmux or screen.
std::string SecondQuestions(const ProbeAnswers& answers, bool inMultiplexer);

struct AnswerFilter {
    ProbeAnswers answers;
    std::string pending;       // bytes that may be the start of an answer
    bool skippingApc = false;  // inside an over-long application string being dropped
};

// Takes the bytes that arrived: answers are recorded and removed, other bytes are appended to
// keyBytes in their order. Returns true when bytes are held back because they may begin an
// answer (the caller waits the escape delay for more, then calls FlushAnswers).
bool FilterAnswers(AnswerFilter& filter, std::string_view bytes, std::string& keyBytes);
// No more bytes came: the held bytes are no answer and go on to keyBytes.
void FlushAnswers(AnswerFilter& filter, std::string& keyBytes);
// Whether the held bytes begin an answer as no key does (ESC [ ? or ESC _): they may wait
// longer for the rest than a key's sequence does.
bool HoldsAnswerStart(const AnswerFilter& filter);

}  // namespace terminal_graphics

}  // namespace console
