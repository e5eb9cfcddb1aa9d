// SIGINT, SIGTERM and SIGHUP end the program from its event loop, never in the middle of
// a handler: a conversion that is placing its files finishes first. SIGPIPE is ignored.
#pragma once

class QCoreApplication;

void QuitterSurSignal(QCoreApplication& application);
