// An interrupting signal, as the program's own handler notes it: the run in progress then
// stops before it changes any file, and the program ends by that signal afterwards.
#pragma once

namespace eprom {

// Safe to call from a signal handler.
void NoterInterruption(int signal) noexcept;

// The first signal noted, or 0.
int Interruption() noexcept;

}  // namespace eprom
