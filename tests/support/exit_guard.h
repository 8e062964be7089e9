#pragma once
// A test program that ends in the middle of a test fails instead of passing unnoticed, whatever
// its exit code: a kit error (a missing font file, say) ends the program.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace exit_guard {

// Set by a test's child process that is meant to end the program.
inline bool exitExpected = false;

inline void OnExit() {
    if (exitExpected) return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) return;
    std::fprintf(stderr, "the program ended inside the test %s.%s\n", test->test_suite_name(),
                 test->name());
    std::fflush(stderr);
    _exit(1);
}

// Called by a fixture's set-up: the handler must be registered after the test framework's own
// state exists, so that it runs before that state is torn down at the end.
inline void InstallExitGuard() {
    static const bool installed = (std::atexit(OnExit), true);
    (void)installed;
}

}  // namespace exit_guard
