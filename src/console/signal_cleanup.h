#pragma once

// A step that the terminal back-end's handlers of terminating and crash signals run before
// they give the terminal back, for a higher layer that must tidy up on the way out (a save's
// temporary file). The step runs inside a signal handler: async-signal-safe calls only.

namespace console {

using SignalCleanup = void (*)();
void SetSignalCleanup(SignalCleanup cleanup);  // nullptr: none
// Runs the step, if any; called from signal handlers.
void RunSignalCleanup();

}  // namespace console
