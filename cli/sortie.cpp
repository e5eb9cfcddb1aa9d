/*
 * Flushes standard output before exit, so that a write error still hidden by buffering changes the
 * exit code.
 */
#include "sortie.h"

#include <cerrno>
#include <cstring>
#include <string>

int Terminer(int code, const char* programme) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return code;
  const int e = errno;
  Dire(stderr, std::string(programme) +
                   " : la sortie standard n'a pas pu être écrite : " + std::strerror(e) + '\n');
  return 1;
}
