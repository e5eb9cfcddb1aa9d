// Reading a file whole, as the sources and the chips' contents are read.
#pragma once

#include <cstdint>
#include <string>

namespace eprom {

// A file descriptor closed with the object.
class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur();
  Descripteur(Descripteur&& autre) noexcept : fd_(autre.fd_) { autre.fd_ = -1; }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  Descripteur& operator=(Descripteur&&) = delete;
  int Fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_;
};

// `chemin` opened for reading when it is a regular file, without blocking on a FIFO that
// has no writer. Otherwise an empty descriptor, with errno set by the system, or 0 when
// the name is something else than a regular file (FIFO, socket, device, folder).
Descripteur OuvrirOrdinaire(const std::string& chemin);

// Why OuvrirOrdinaire just gave an empty descriptor, in French: the system's reason, or
// that the name is not a regular file.
std::string PourquoiPasOuvert();

// Reads until `taille` bytes are in or the file ends (one read() stops near 2 GiB);
// `lu` says how many came. False when a read fails, with errno set.
bool LireTout(int fd, std::uint8_t* dest, std::uint64_t taille, std::uint64_t& lu);

}  // namespace eprom
