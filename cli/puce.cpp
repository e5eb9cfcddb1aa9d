/*
 * Loads a chip's content from a regular file into bytes, decoding it first when it is Intel HEX,
 * and offers helpers to find the end of the sound and to print addresses. LireContenuPuce bounds
 * the size before allocating, reads everything, closes the descriptor and then interprets the
 * bytes, so its later error paths have nothing to release.
 */
#include "puce.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "intel_hex.h"
#include "texte.h"

namespace {

// Intel HEX takes a little under 3 characters a byte.
constexpr std::size_t kFichierMax = 3 * kTaillePuceMax;

bool LireTout(int fd, std::vector<std::uint8_t>& octets) {
  for (std::size_t lu = 0; lu < octets.size();) {
    const ssize_t n = ::read(fd, octets.data() + lu, octets.size() - lu);
    // A signal may interrupt the read before any byte arrives; the same read is then tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      octets.resize(lu);  // the file shrank meanwhile: what was read
      break;
    }
    lu += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<ContenuPuce> LireContenuPuce(const std::string& chemin, std::string& erreur) {
  const std::string nom = eprom::Echapper(chemin);
  // Non-blocking: a FIFO without a writer must not hang the command.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  // The type is checked on the open descriptor, so the file examined is the one that gets read,
  // even if the path changes meanwhile.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    erreur = "impossible de lire " + nom + " : " +
             (fd < 0 ? std::strerror(errno) : "ce n'est pas un fichier ordinaire");
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  ContenuPuce c;
  if (static_cast<std::uint64_t>(st.st_size) > kFichierMax) {
    ::close(fd);
    erreur = nom + " est trop grand pour le contenu d'une puce";
    return std::nullopt;
  }
  c.Octets.resize(static_cast<std::size_t>(st.st_size));
  const bool lu = LireTout(fd, c.Octets);
  // Saves errno before close, which may overwrite it.
  const int e = errno;
  ::close(fd);
  if (!lu) {
    erreur = "impossible de lire " + nom + " : " + std::strerror(e);
    return std::nullopt;
  }
  if (EstIntelHex(c.Octets)) {
    std::vector<std::uint8_t> octets;
    std::string pourquoi;
    if (!LireIntelHex(c.Octets, kTaillePuceMax, octets, pourquoi)) {
      erreur = nom + " n'est pas un fichier Intel HEX valable, " + pourquoi;
      return std::nullopt;
    }
    c.Octets = std::move(octets);
    c.Hex = true;
  } else if (c.Octets.size() > kTaillePuceMax) {
    erreur = nom + " est trop grand pour le contenu d'une puce";
    return std::nullopt;
  }
  // Catches both an empty file and a HEX file whose records carry no data.
  if (c.Octets.empty()) {
    erreur = nom + " est vide";
    return std::nullopt;
  }
  return c;
}

std::size_t FinDuSon(std::span<const std::uint8_t> octets) {
  // Searches from the end for the last byte that is neither silent nor erased; its distance from
  // rend is the length up to and including it. For 10 80 90 80 FF in hex the result is 3, and for
  // content without sound it is 0.
  const auto dernier = std::find_if(octets.rbegin(), octets.rend(),
                                    [](std::uint8_t o) { return o != 0x80 && o != 0xFF; });
  return static_cast<std::size_t>(octets.rend() - dernier);
}

int ChiffresAdresse(std::uint64_t taille) {
  // The highest address is taille - 1, so 65536 bytes need 4 digits and 65537 need 5. The limit of
  // 16 keeps the shift below 64 bits, beyond which it would be undefined.
  int n = 4;
  while (n < 16 && taille > 0 && ((taille - 1) >> (4 * n)) != 0) ++n;
  return n;
}

std::string Adresse(std::uint64_t a, int chiffres) {
  return "0x" + eprom::Hex(static_cast<std::uint32_t>(a), chiffres);
}
