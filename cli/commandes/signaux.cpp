#include "signaux.h"

#include <signal.h>

#include "interruption.h"

namespace eprom::cli {

namespace {
constexpr int kNotes[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void Noter(int sig) {
  eprom::NoterInterruption(sig);
}
}  // namespace

void NoterLesSignaux() {
  struct sigaction action {};
  action.sa_handler = Noter;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : kNotes) ::sigaction(sig, &action, nullptr);
  ::signal(SIGXFSZ, SIG_IGN);
}

int FinirSurSignal(int code) {
  // From here a signal ends the program as usual, also while it exits.
  for (const int sig : kNotes) ::signal(sig, SIG_DFL);
  const int sig = eprom::Interruption();
  if (sig == 0) return code;
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
  ::raise(sig);
  return code;
}

}  // namespace eprom::cli
