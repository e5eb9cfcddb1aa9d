/*
 * Records termination signals so that the program can wind up in its own time, then lets it die
 * from the same signal.
 */
#include "signaux.h"

#include <signal.h>

#include <initializer_list>

#include "interruption.h"

namespace {
void Noter(int sig) {
  eprom::NoterInterruption(sig);
}
}  // namespace

void NoterLesSignaux() {
  struct sigaction action {};
  action.sa_handler = Noter;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::sigaction(sig, &action, nullptr);
  ::signal(SIGXFSZ, SIG_IGN);
}

// Restoring the default action and raising the signal again shows the parent process a death by
// signal, not an ordinary exit code.
int FinirSurSignal(int code) {
  const int sig = eprom::Interruption();
  if (sig == 0) return code;
  ::signal(sig, SIG_DFL);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
  ::raise(sig);
  return code;
}
