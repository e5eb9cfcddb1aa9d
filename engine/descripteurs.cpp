#include "descripteurs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace eprom {

unsigned OuvrirDescripteursStandard() noexcept {
  unsigned fermes = 0;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    fermes |= 1u << fd;
    // The lowest free number is taken, which is this one: the lower ones are open.
    const int n = ::open("/dev/null", O_RDWR);
    if (n > fd) {
      ::dup2(n, fd);
      ::close(n);
    }
  }
  return fermes;
}

}  // namespace eprom
