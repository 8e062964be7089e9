// The terminal's answers: ESC _ G ... ESC \ (kitty graphics), ESC [ ? ... c (device
// attributes), ESC [ 6 ; h ; w t (cell size), ESC [ 4 ; h ; w t (text area) and
// ESC [ ? 2 ; 0 ; w ; h S (the largest sixel image) and ESC [ ? 1016 ; n $ y (whether mouse
// reports can come in pixels). Anything
// that is not one of these in full goes on to the key decoder; nothing here can grow without
// bound.
#include "console/terminal_probe.h"

namespace console {

namespace terminal_graphics {

namespace {

constexpr std::size_t kMaxApc = 1024;
constexpr std::size_t kMaxCsi = 64;
constexpr int kMaxNumber = 100000;
constexpr int kMousePixelsMode = 1016;

// The numbers of a parameter string "n;n;n"; false when it holds anything else. Missing
// numbers count as 0, large ones stop growing.
bool Numbers(std::string_view text, int* numbers, int capacity, int& count) {
    count = 0;
    int value = 0;
    bool any = false;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ';') {
            if (count < capacity) numbers[count] = value;
            ++count;
            value = 0;
            continue;
        }
        if (text[i] < '0' || text[i] > '9') return false;
        any = true;
        if (value < kMaxNumber) value = value * 10 + (text[i] - '0');
    }
    return any;
}

// A garbled list still ends the wait; only a well-formed one can tell the class and claim
// sixel, and only the first answer does.
void TakeDeviceAttributes(ProbeAnswers& answers, std::string_view params) {
    if (answers.deviceAttributes < kMaxNumber) ++answers.deviceAttributes;
    if (answers.deviceAttributes > 1) return;
    int numbers[32];
    int count = 0;
    if (!Numbers(params, numbers, 32, count)) return;
    answers.terminalClass = numbers[0];
    for (int i = 1; i < count && i < 32; ++i)
        if (numbers[i] == 4) answers.sixel = true;
}

void TakeWindowReport(ProbeAnswers& answers, std::string_view params) {
    int numbers[3];
    int count = 0;
    if (!Numbers(params, numbers, 3, count) || count != 3) return;
    const int height = numbers[1], width = numbers[2];
    if (numbers[0] == 6 && width > 0 && height > 0 && width <= 1000 && height <= 1000) {
        answers.cellWidth = width;
        answers.cellHeight = height;
    } else if (numbers[0] == 4 && width > 0 && height > 0 && width < kMaxNumber &&
               height < kMaxNumber) {
        answers.areaWidth = width;
        answers.areaHeight = height;
    }
}

// "2;0;w;h": the graphics attribute 2 (sixel geometry) read with success.
void TakeGraphicsAttribute(ProbeAnswers& answers, std::string_view params) {
    int numbers[4];
    int count = 0;
    if (!Numbers(params, numbers, 4, count) || count != 4) return;
    if (numbers[0] != 2 || numbers[1] != 0 || numbers[2] <= 0 || numbers[3] <= 0) return;
    answers.sixelMaxWidth = numbers[2];
    answers.sixelMaxHeight = numbers[3];
}

// "1016;n$": the mode of mouse reports in pixels is known, set (1) or reset (2).
void TakeModeReport(ProbeAnswers& answers, std::string_view params) {
    int numbers[2];
    int count = 0;
    if (params.empty() || params.back() != '$') return;
    if (!Numbers(params.substr(0, params.size() - 1), numbers, 2, count) || count != 2) return;
    if (numbers[0] == kMousePixelsMode && (numbers[1] == 1 || numbers[1] == 2))
        answers.mousePixels = true;
}

// "G" control data ";" payload: the answer to our query (image 31) when the payload is OK.
void TakeApplicationString(ProbeAnswers& answers, std::string_view text) {
    if (text.empty() || text[0] != 'G') return;
    const std::size_t semicolon = text.find(';');
    if (semicolon == std::string_view::npos) return;
    if (text.substr(semicolon + 1) != "OK") return;
    std::string_view control = text.substr(1, semicolon - 1);
    while (!control.empty()) {
        const std::size_t comma = control.find(',');
        const std::string_view key = control.substr(0, comma);
        if (key == "i=31") answers.kitty = true;
        if (comma == std::string_view::npos) break;
        control.remove_prefix(comma + 1);
    }
}

enum class Step { kNeedMore, kDone };

// An application string at s[0] = ESC, s[1] = '_'. Sets used to the bytes it takes.
Step ApplicationString(AnswerFilter& filter, std::string_view s, std::size_t& used) {
    for (std::size_t i = 2; i < s.size(); ++i) {
        if (s[i] != '\033') continue;
        if (i + 1 >= s.size()) return Step::kNeedMore;
        if (s[i + 1] == '\\') {
            TakeApplicationString(filter.answers, s.substr(2, i - 2));
            used = i + 2;
        } else {
            used = i;  // cut short by another sequence: dropped, the ESC is read afresh
        }
        return Step::kDone;
    }
    if (s.size() < kMaxApc) return Step::kNeedMore;
    filter.skippingApc = true;
    used = s.size();
    return Step::kDone;
}

// A control sequence at s[0] = ESC, s[1] = '['. Answers are taken; anything else is passed
// on whole. Sets used to the bytes it covers and passOn when they go to the keys.
Step ControlSequence(AnswerFilter& filter, std::string_view s, std::size_t& used, bool& passOn) {
    std::size_t i = 2;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
           static_cast<unsigned char>(s[i]) <= 0x3F)
        ++i;
    if (i >= s.size()) {
        if (s.size() < kMaxCsi) return Step::kNeedMore;
        used = s.size();
        passOn = true;
        return Step::kDone;
    }
    const char final = s[i];
    const std::string_view params = s.substr(2, i - 2);
    used = i + 1;
    passOn = false;
    if (final == 'c' && !params.empty() && params[0] == '?') {
        TakeDeviceAttributes(filter.answers, params.substr(1));
    } else if (final == 'S' && !params.empty() && params[0] == '?') {
        TakeGraphicsAttribute(filter.answers, params.substr(1));
    } else if (final == 'y' && !params.empty() && params[0] == '?') {
        TakeModeReport(filter.answers, params.substr(1));
    } else if (final == 't' && !params.empty() && params[0] >= '0' && params[0] <= '9') {
        TakeWindowReport(filter.answers, params);
    } else {
        passOn = true;
        if (static_cast<unsigned char>(final) < 0x40 || static_cast<unsigned char>(final) > 0x7E)
            used = i;  // broken off: the key decoder drops it, the byte is read afresh
    }
    return Step::kDone;
}

}  // namespace

bool FilterAnswers(AnswerFilter& filter, std::string_view bytes, std::string& keyBytes) {
    filter.pending.append(bytes);
    const std::string_view s = filter.pending;
    std::size_t i = 0;
    while (i < s.size()) {
        if (filter.skippingApc) {
            if (s[i] != '\033') {
                ++i;
                continue;
            }
            if (i + 1 >= s.size()) break;
            filter.skippingApc = false;
            if (s[i + 1] == '\\') {
                i += 2;
                continue;
            }
        }
        if (s[i] != '\033') {
            const std::size_t next = s.find('\033', i);
            const std::size_t end = next == std::string_view::npos ? s.size() : next;
            keyBytes.append(s, i, end - i);
            i = end;
            continue;
        }
        if (i + 1 >= s.size()) break;
        std::size_t used = 0;
        bool passOn = false;
        Step step = Step::kDone;
        if (s[i + 1] == '_') {
            step = ApplicationString(filter, s.substr(i), used);
        } else if (s[i + 1] == '[') {
            step = ControlSequence(filter, s.substr(i), used, passOn);
        } else {
            used = 1;
            passOn = true;
        }
        if (step == Step::kNeedMore) break;
        if (passOn) keyBytes.append(s, i, used);
        i += used;
    }
    filter.pending.erase(0, i);
    return !filter.pending.empty();
}

void FlushAnswers(AnswerFilter& filter, std::string& keyBytes) {
    // An application string cut off is a broken answer, never keys.
    if (!filter.skippingApc && filter.pending.rfind("\033_", 0) != 0) keyBytes += filter.pending;
    filter.pending.clear();
    filter.skippingApc = false;
}

bool HoldsAnswerStart(const AnswerFilter& filter) {
    const std::string_view held = filter.pending;
    return filter.skippingApc || held.substr(0, 2) == "\033_" || held.substr(0, 3) == "\033[?";
}

std::string SecondQuestions(const ProbeAnswers& answers, bool inMultiplexer) {
    constexpr int kVt220 = 62;
    if (inMultiplexer || (answers.terminalClass < kVt220 && !answers.sixel)) return {};
    std::string questions =
        "\033[?1016$p"                                // mouse reports in pixels
        "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\"  // kitty graphics
        "\033[16t"                                    // the cell size
        "\033[14t";                                   // the text area
    if (answers.sixel) questions += "\033[?2;1S";     // the largest sixel image
    questions += kFirstQuestions;
    return questions;
}

}  // namespace terminal_graphics

}  // namespace console
