#pragma once
// Asking the terminal what it can show, and taking its answers out of its input.
// The questions go out together: the kitty graphics query, the cell size and text area in
// pixels, the largest sixel image, and last the primary device attributes, which every
// terminal answers, so that its answer ends the wait. Answers are removed from the input wherever
// they turn up (also late ones), and every other byte goes on to the key decoder.

#include <string>
#include <string_view>

namespace terminal_graphics {

inline constexpr std::string_view kProbeQuery =
    "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\"
    "\033[16t"
    "\033[14t"
    "\033[?2;1S"
    "\033[c";

struct ProbeAnswers {
    bool deviceAttributes = false;              // the answer that ends the wait has come
    bool sixel = false;                         // device attribute 4
    bool kitty = false;                         // the kitty query was answered OK
    int cellWidth = 0, cellHeight = 0;          // pixels of a character cell; 0 unknown
    int areaWidth = 0, areaHeight = 0;          // pixels of the text area; 0 unknown
    int sixelMaxWidth = 0, sixelMaxHeight = 0;  // the largest sixel image; 0 unknown
};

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

}  // namespace terminal_graphics

namespace terminal_graphics {

// Sends the questions on outputFd and reads inputFd until the device attributes answer comes,
// the input ends, or timeoutMs pass. Bytes that are no answer are appended to keyBytes.
// Returns true when bytes are held in the filter that may begin an answer.
bool AskTerminal(int inputFd, int outputFd, int timeoutMs, AnswerFilter& filter,
                 std::string& keyBytes);

}  // namespace terminal_graphics
