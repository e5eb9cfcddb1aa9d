// SIGINT, SIGTERM and SIGHUP end the program from its event loop, never in the middle of
// a handler: a conversion that is placing its files finishes first, one that waits for a
// folder's lock gives up. SIGPIPE and SIGXFSZ are ignored.
#pragma once

class QCoreApplication;

namespace eprom::app {

void QuitterSurSignal(QCoreApplication& application);

}  // namespace eprom::app
