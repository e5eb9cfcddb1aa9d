// The command line's interrupting signals: noted, so that the run in progress stops
// before it changes a file, then delivered once the run is over.
#pragma once

namespace eprom::cli {

// Installs the handlers, and ignores SIGXFSZ so that a file-size limit fails the write.
void NoterLesSignaux();

// `code`, or the end by the signal that was noted.
int FinirSurSignal(int code);

}  // namespace eprom::cli
