/*
 * Opens regular files only and fills buffers from them. A failed open leaves its reason in errno,
 * which PourquoiPasOuvert reads, so nothing that may change errno can come between the two calls.
 */
#include "lecture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "raisons.h"

namespace eprom {

Descripteur::~Descripteur() {
  if (fd_ >= 0) ::close(fd_);
}

Descripteur OuvrirOrdinaire(const std::string& chemin) {
  // Non-blocking, so that a FIFO without a writer does not hang the open.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Descripteur(-1);
  struct stat st {};
  const bool connu = ::fstat(fd, &st) == 0;
  if (!connu || !S_ISREG(st.st_mode)) {
    // When fstat worked but the file is not regular, no call failed, so 0 marks that case. The
    // value is kept aside because close may overwrite errno.
    const int e = connu ? 0 : errno;
    ::close(fd);
    errno = e;
    return Descripteur(-1);
  }
  ::fcntl(fd, F_SETFL, O_RDONLY);
  return Descripteur(fd);
}

std::string PourquoiPasOuvert() {
  return errno ? RaisonSysteme(errno) : "ce n'est pas un fichier ordinaire";
}

bool LireTout(int fd, std::uint8_t* dest, std::uint64_t taille, std::uint64_t& lu) {
  lu = 0;
  while (lu < taille) {
    const ssize_t n = ::read(fd, dest + lu, taille - lu);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // End of file is no failure: the result is true with `lu` below `taille`.
    if (n == 0) break;
    lu += static_cast<std::uint64_t>(n);
  }
  return true;
}

}  // namespace eprom
