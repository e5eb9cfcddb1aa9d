/*
 * Turns a byte image into Intel HEX text, replaces a file through a temporary one, and writes
 * decimals with a comma. The public functions share no state; each HEX line comes from one record
 * writer that also adds the checksum.
 */
#include "image.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace {
void Enregistrement(std::string& sortie, std::uint16_t adresse, std::uint8_t type,
                    std::span<const std::uint8_t> donnees) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto octet = [&](std::uint8_t b) {
    sortie += kHex[b >> 4];
    sortie += kHex[b & 15];
  };
  // Only the low 8 bits are kept, so adding the whole address adds just its low byte. The negated
  // sum makes a record's bytes total 0 modulo 256: the end record sums to 1 and closes with FF.
  std::uint8_t somme = static_cast<std::uint8_t>(donnees.size() + (adresse >> 8) + adresse + type);
  sortie += ':';
  octet(static_cast<std::uint8_t>(donnees.size()));
  octet(static_cast<std::uint8_t>(adresse >> 8));
  octet(static_cast<std::uint8_t>(adresse));
  octet(type);
  for (std::uint8_t b : donnees) {
    octet(b);
    somme = static_cast<std::uint8_t>(somme + b);
  }
  octet(static_cast<std::uint8_t>(-somme));
  sortie += "\r\n";
}
}  // namespace

std::string IntelHex(std::span<const std::uint8_t> octets) {
  std::string sortie;
  // A full record takes 45 characters: 9 before the data, 32 of data, 2 of checksum and the line
  // ending.
  sortie.reserve(octets.size() / 16 * 45 + 64);
  for (std::size_t pos = 0; pos < octets.size(); pos += 16) {
    // Data records carry 16 address bits, so the upper half is announced at each 64 KiB boundary;
    // at 0x10000 the two bytes are 00 01.
    if (pos % 0x10000 == 0 && pos > 0) {
      const std::uint8_t haut[2] = {static_cast<std::uint8_t>(pos >> 24),
                                    static_cast<std::uint8_t>(pos >> 16)};
      Enregistrement(sortie, 0, 0x04, haut);
    }
    Enregistrement(sortie, static_cast<std::uint16_t>(pos), 0x00,
                   octets.subspan(pos, std::min<std::size_t>(16, octets.size() - pos)));
  }
  Enregistrement(sortie, 0, 0x01, {});
  return sortie;
}

bool RemplacerFichier(const std::string& nom, std::span<const std::uint8_t> contenu) {
  struct stat st {};
  // An existing target the user may not write is left alone.
  if (::lstat(nom.c_str(), &st) == 0 &&
      (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(nom.c_str(), W_OK) != 0))
    return false;
  const std::filesystem::path cible(nom);
  // The temporary file shares the target's folder so that the rename stays within one file system.
  std::string modele =
      (cible.parent_path() / ("." + cible.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(modele.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The mask can only be read by setting it, so it is put back at once. mkostemp creates the file
  // for its owner alone; a mask of 0022 gives 0644.
  const mode_t masque = ::umask(0);
  ::umask(masque);
  ::fchmod(fd, 0666 & ~masque);
  std::size_t ecrit = 0;
  bool ok = true;
  while (ok && ecrit < contenu.size()) {
    const ssize_t n = ::write(fd, contenu.data() + ecrit, contenu.size() - ecrit);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) ecrit += static_cast<std::size_t>(n);
  }
  // close comes first in the expression so that the descriptor is released even after a failed
  // write.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(modele.c_str(), nom.c_str()) == 0;
  if (!ok) ::unlink(modele.c_str());
  return ok;
}

std::string Virgule(double valeur, int decimales) {
  char tampon[64];
  std::snprintf(tampon, sizeof tampon, "%.*f", decimales, valeur);
  std::string s = tampon;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}
