/*
 * Decides at the end of a run whether standard output took everything.
 */
#include "sortie.h"

#include <cerrno>
#include <string>

#include "raisons.h"

namespace eprom::cli {

namespace {
bool fermee = false;
}

void SortieStandardFermee() {
  fermee = true;
}

int Terminer(int code, const char* programme) {
  const bool ecrite = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (ecrite && !fermee) return code;
  // With the stream closed at the start, the flush can still succeed and leave errno meaningless.
  const int e = ecrite ? EBADF : errno;
  Dire(stderr, std::string(programme) + " : la sortie standard n'a pas pu être écrite : " +
                   eprom::RaisonSysteme(e) + '\n');
  return 1;
}

}  // namespace eprom::cli
