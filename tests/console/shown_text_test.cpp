// Words made safe to print on a terminal.
#include "console/shown_text.h"

#include <gtest/gtest.h>

namespace console {

namespace {

TEST(ShownText, ControlsAndMalformedSequencesBecomeQuestionMarks) {
    struct Case {
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"budget.csv", "budget.csv"},
        {"\xc3\xb8l \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xb8l \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a\nb\tc\x7f", "a?b?c?"},
        {"\x1b]0;x\x07", "?]0;x?"},
        {"\xc2\x9b" "2J \xc2\x85 \xc2\xa0", "?2J ? \xc2\xa0"},  // C1 controls; NBSP stays
        {"\x9b" "2J", "?2J"},                                    // a lone continuation byte
        {"\xc3", "?"},                                           // cut short
        {"\xc3" "a", "?a"},
        {"\xc0\x9b \xe0\x80\x9b", "? ?"},  // overlong forms of ESC
        {"\xed\xa0\x80", "?"},             // a surrogate
        {"\xf8\x88\x80\x80\x80", "?????"},
    };
    for (const Case& c : cases) EXPECT_EQ(ShownText(c.text), c.shown) << c.text;
}

}  // namespace

}  // namespace console
