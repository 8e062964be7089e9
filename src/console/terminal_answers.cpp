// The terminal back-end's questions to the terminal of what it can show, and its answers,
// taken out of the input.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "console/kitty_encoder.h"
#include "console/terminal_backend_internals.h"
#include "console/terminal_modes.h"

namespace console {

namespace terminal_console::backend {

namespace {

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Inside tmux or screen, which take some questions for other things (a title).
bool InMultiplexer() {
    for (const char* name : {"TMUX", "STY"})
        if (const char* value = std::getenv(name); value != nullptr && *value != 0) return true;
    const char* type = std::getenv("TERM");
    return type != nullptr &&
           (std::strncmp(type, "tmux", 4) == 0 || std::strncmp(type, "screen", 6) == 0);
}

}  // namespace

// Asks the terminal the first round of questions, at once: the first screen, drawn later,
// wipes whatever a terminal may show of them. Nothing waits for the answers here.
void AskTerminal() {
    if (!::isatty(t.options.inputFd) || !::isatty(t.options.outputFd)) return;
    t.probeColumns = t.columnCount;
    t.probeRows = t.rowCount;
    t.inMultiplexer = InMultiplexer();
    t.output += terminal_graphics::kFirstQuestions;
    Flush();
    t.questionRounds = 1;
    t.answersDeadlineMs = NowMs() + t.options.answerTimeoutMs;
    t.clearNext = true;
    t.atRow = t.atColumn = -1;
}

namespace {

bool AllAnswered() {
    return t.secondRoundSettled && t.answers.answers.deviceAttributes >= t.questionRounds;
}

}  // namespace

// What the answers that came lead to: the second round of questions once the first answer is
// in, and a kitty image store to empty when the terminal is given back.
void TakeAnswers() {
    const terminal_graphics::ProbeAnswers& answers = t.answers.answers;
    if (!t.secondRoundSettled && t.questionRounds == 1 && answers.deviceAttributes >= 1) {
        t.secondRoundSettled = true;
        const std::string questions = terminal_graphics::SecondQuestions(answers, t.inMultiplexer);
        if (!questions.empty()) {
            WriteAll(t.options.outputFd, questions.data(), questions.size());
            t.questionRounds = 2;
        }
    }
    if (answers.kitty && !terminal_modes::Taken(terminal_modes::Mode::kPictures)) {
        terminal_modes::Define(terminal_modes::Mode::kPictures, "",
                               terminal_graphics::kKittyDeleteAll);
        terminal_modes::SetTaken(terminal_modes::Mode::kPictures, true);
    }
}

bool ReadInput(int timeoutMs);

namespace {

bool ReadAnswersOnly(long long limitMs) {
    pollfd poller{t.options.inputFd, POLLIN, 0};
    const int ready = ::poll(&poller, 1, static_cast<int>(limitMs));
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char bytes[256];
    const ssize_t n = ::read(t.options.inputFd, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    std::string dropped;
    terminal_graphics::FilterAnswers(t.answers,
                                     std::string_view(bytes, static_cast<std::size_t>(n)), dropped);
    if (t.answers.answers.deviceAttributes >= 1) t.secondRoundSettled = true;  // not asked now
    return true;
}

// Waits for the answers still due, up to the end of the wait that began with the questions;
// keys typed meanwhile are kept. At the end the answers are read and everything else dropped:

}  // namespace

void AwaitAnswers(bool atTheEnd) {
    while (t.questionRounds > 0 && !AllAnswered()) {
        const long long left = t.answersDeadlineMs - NowMs();
        if (left <= 0) return;
        if (!atTheEnd)
            ReadInput(static_cast<int>(left));
        else if (!ReadAnswersOnly(left))
            return;
    }
}

// How long bytes held back as the start of a sequence wait for the rest: until the answers'
// wait ends while answers are due (a split answer is never keys), as long as that wait for
// the start of an answer, else the escape delay.
int HeldBytesWaitMs() {
    // A paste may come in pieces some way apart; one that stops ends after a second.
    if (t.decoder.pasting) return kPasteWaitMs;
    if (t.questionRounds > 0 && !AllAnswered()) {
        const long long left = t.answersDeadlineMs - NowMs();
        if (left > kEscapeDelayMs) return static_cast<int>(left);
    }
    if (terminal_graphics::HoldsAnswerStart(t.answers))
        return std::max(kEscapeDelayMs, t.options.answerTimeoutMs);
    return kEscapeDelayMs;
}

}  // namespace terminal_console::backend

}  // namespace console
