// SIGINT, SIGTERM and SIGHUP end the program from its event loop, never in the middle of
// a handler: a conversion that is placing its files finishes first, one that waits for a
// folder's lock gives up. SIGPIPE and SIGXFSZ are ignored.
#pragma once

class QCoreApplication;

void QuitterSurSignal(QCoreApplication& application);
