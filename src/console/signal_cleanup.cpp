// The cleanup step of the signal handlers, kept in a lock-free slot that a handler may read.
#include "console/signal_cleanup.h"

#include <atomic>

namespace console {

namespace {

std::atomic<SignalCleanup> cleanupStep{nullptr};
static_assert(std::atomic<SignalCleanup>::is_always_lock_free);

}  // namespace

void SetSignalCleanup(SignalCleanup cleanup) {
    cleanupStep.store(cleanup);
}

void RunSignalCleanup() {
    if (SignalCleanup cleanup = cleanupStep.load()) cleanup();
}

}  // namespace console
