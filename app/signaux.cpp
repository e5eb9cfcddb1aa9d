#include "signaux.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "interruption.h"

namespace eprom::app {

namespace {

int tube[2] = {-1, -1};

// Any thread may take the signal; it only wakes the event loop.
// A conversion waiting for a folder's lock gives up.
void Noter(int sig) {
  eprom::NoterInterruption(sig);
  const char octet = 1;
  [[maybe_unused]] const ssize_t n = ::write(tube[1], &octet, 1);
}

}  // namespace

void QuitterSurSignal(QCoreApplication& application) {
  if (::pipe2(tube, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notificateur = new QSocketNotifier(tube[0], QSocketNotifier::Read, &application);
  QObject::connect(notificateur, &QSocketNotifier::activated, &application, [&application] {
    char octet;
    while (::read(tube[0], &octet, 1) > 0) {
    }
    application.quit();
  });
  struct sigaction action {};
  action.sa_handler = Noter;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit fails the write (the E6 box) instead of ending the program.
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace eprom::app
