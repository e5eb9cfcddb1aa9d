/*
 * Takes memory from the heap or, for large sizes, from an anonymous mapping trimmed to a 2 MiB
 * boundary. A failure on either path leaves donnees_ null. projete_ stays 0 unless a mapping
 * succeeded, and the destructor goes by it to choose how to release the block.
 */
#include "bloc.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace eprom {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kTas = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kTas = true;
#else
constexpr bool kTas = false;
#endif
#else
constexpr bool kTas = false;
#endif

std::size_t Arrondir(std::size_t n, std::size_t pas) {
  return (n + pas - 1) / pas * pas;
}

}  // namespace

Bloc::Bloc(std::size_t taille) {
  if (kTas || taille < kSeuil) {
    donnees_ = new (std::nothrow) std::uint8_t[taille];
    return;
  }
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Keeps the rounding and the extra huge page below from overflowing; the block stays empty.
  if (taille > SIZE_MAX - 2 * kEnorme) return;
  const std::size_t longueur = Arrondir(taille < kEnorme ? kEnorme : taille, page);
  // Reserve a huge page more than needed, then give back what lies outside the
  // aligned part.
  void* p = ::mmap(nullptr, longueur + kEnorme, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
  if (p == MAP_FAILED) return;
  const auto debut = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t aligne = Arrondir(debut, kEnorme);
  if (aligne > debut) ::munmap(p, aligne - debut);
  // A mapping that starts at 5 MiB is aligned to 6 MiB: 1 MiB goes back before it and 1 MiB after.
  const std::size_t apres = kEnorme - (aligne - debut);
  if (apres > 0) ::munmap(reinterpret_cast<void*>(aligne + longueur), apres);
  donnees_ = reinterpret_cast<std::uint8_t*>(aligne);
  // The rounded length, not taille: the destructor must unmap all that was kept.
  projete_ = longueur;
  ::madvise(donnees_, longueur, MADV_HUGEPAGE);  // only advice: small pages otherwise
}

Bloc::~Bloc() {
  if (projete_ != 0)
    ::munmap(donnees_, projete_);
  else
    delete[] donnees_;
}

}  // namespace eprom
