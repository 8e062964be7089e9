// The terminal back-end's signals: the terminal given back on termination and crash signals
// and on a suspend, taken again on continue, and a resize noted for the next wait.
#include <cerrno>

#include "console/signal_cleanup.h"
#include "console/terminal_backend_internals.h"
#include "console/terminal_modes.h"

namespace console {

namespace terminal_console::backend {

// Set while the terminal is taken: the signal handlers give it back (from the modes list).
volatile std::sig_atomic_t signalRestoreArmed = 0;
volatile std::sig_atomic_t resizePending = 0;
// The terminal was given back and taken again (a suspend): it shows nothing known.
volatile std::sig_atomic_t resumePending = 0;
// A suspend gave the terminal back and waits to be continued.
volatile std::sig_atomic_t stopPending = 0;
sigset_t startMask;  // the signal mask found at start
sigset_t waitMask;   // the signal mask while waiting for input: SIGWINCH let through
struct sigaction previousActions[NSIG];

namespace {

void RestoreFromSignal(int signalNumber) {
    RunSignalCleanup();
    if (signalRestoreArmed) {
        signalRestoreArmed = 0;
        terminal_modes::GiveBack();
    }
    // Hand the signal on as it would have gone without us (default action, or a sanitizer).
    ::sigaction(signalNumber, &previousActions[signalNumber], nullptr);
    ::raise(signalNumber);
}

// The terminal is the program's again: its modes taken, and everything drawn anew at the next
// chance (with the size, which may have changed meanwhile).
void TakeTerminalAgain() {
    terminal_modes::TakeAgain();
    resumePending = 1;
    resizePending = 1;
}

// A suspend (kill -TSTP; the Ctrl-Z key only types its byte): the terminal back as at the end,
// then a stop as the default action stops. In a process group that nobody can continue the
// system drops the stop, and the program takes the terminal again at once.
void SuspendFromSignal(int) {
    const int savedErrno = errno;
    const bool armed = signalRestoreArmed != 0;
    if (armed) terminal_modes::GiveBack();
    stopPending = 1;
    struct sigaction stop {};
    struct sigaction handler {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &handler);
    sigset_t suspend, mask;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &suspend, &mask);  // the stop happens here
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::sigaction(SIGTSTP, &handler, nullptr);
    if (stopPending && armed && signalRestoreArmed) TakeTerminalAgain();
    stopPending = 0;
    errno = savedErrno;
}

// Continued (fg, or kill -CONT): the shell may have changed the line modes meanwhile.
void ContinueFromSignal(int) {
    const int savedErrno = errno;
    stopPending = 0;
    if (signalRestoreArmed) TakeTerminalAgain();
    errno = savedErrno;
}

void NoteResize(int) {
    resizePending = 1;
}

void CatchSignal(int signalNumber, void (*handler)(int), bool keepIgnored, int flags = 0) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_ONSTACK | flags;  // a stack overflow still gets the terminal back
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, nullptr, &previousActions[signalNumber]);
    if (keepIgnored && previousActions[signalNumber].sa_handler == SIG_IGN) return;
    if (previousActions[signalNumber].sa_handler == SIG_IGN) {
        previousActions[signalNumber].sa_handler = SIG_DFL;
    }
    ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void InstallSignals() {
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    ::sigaltstack(&stack, nullptr);
    // Termination from outside: an ignored signal (nohup) stays ignored.
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) CatchSignal(s, RestoreFromSignal, true);
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        CatchSignal(s, RestoreFromSignal, false);
    // Suspend and continue: calls they interrupt go on where they can; the waits end early.
    CatchSignal(SIGTSTP, SuspendFromSignal, true, SA_RESTART);
    CatchSignal(SIGCONT, ContinueFromSignal, false, SA_RESTART);
    struct sigaction action {};
    action.sa_handler = NoteResize;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGWINCH, &action, nullptr);
    sigset_t resize;
    sigemptyset(&resize);
    sigaddset(&resize, SIGWINCH);
    ::sigprocmask(SIG_BLOCK, &resize, &startMask);
    waitMask = startMask;
    sigdelset(&waitMask, SIGWINCH);
    std::signal(SIGPIPE, SIG_IGN);  // a terminal that went away shows as end of input
}

}  // namespace terminal_console::backend

}  // namespace console
