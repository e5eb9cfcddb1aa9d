// The least a durable conversion must do, with nothing else, in the writer's order and with
// its 8 fsyncs: read the source into one block, write the image and the preview to
// temporaries, lock the folder, write and fsync a journal and the folder (so that no
// temporary reaches the disk unnamed), start the temporaries' writeback, fsync them, add
// their digests to the journal and fsync it and the folder, exchange the temporaries with
// the old files, fsync the folder, remove the old files, fsync the folder (so that no old
// file outlives the journal), remove the journal. compare.sh times it beside the real CLI
// as the floor.
// Built as bench_plancher_empreintes (PLANCHER_EMPREINTES), it also computes what a journal
// known by content needs: the CRC-32 of both files as they are written, and of each
// replaced file read back after the journal's fsync; and the image's CRC-32 once more, as
// the report shows it. The plain floor does not even load zlib.
//   plancher SOURCE.WAV TAILLE   (in the folder of an earlier EPROM.BIN and EPROM.WAV)
//   plancher                     (only starts and exits, as its start-up's measure)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef PLANCHER_EMPREINTES
#include <zlib.h>
#endif

namespace {

#ifdef PLANCHER_EMPREINTES
uLong crc = 0;
void Empreinte(const void* p, std::size_t n) {
  crc ^= ::crc32_z(0, static_cast<const Bytef*>(p), n);
}

// A replaced file's digest, read as the writer reads it.
void Relire(const char* nom) {
  const int fd = ::open(nom, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return;
  static std::uint8_t bloc[std::size_t{1} << 18];
  ssize_t n;
  for (off_t k = 0; (n = ::pread(fd, bloc, sizeof bloc, k)) > 0; k += n)
    crc = ::crc32_z(crc, bloc, static_cast<std::size_t>(n));
  ::close(fd);
}
#else
void Empreinte(const void*, std::size_t) {}
void Relire(const char*) {}
#endif

bool Ecrire(int fd, const void* p, std::size_t n) {
  Empreinte(p, n);
  return ::write(fd, p, n) == static_cast<ssize_t>(n);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) return 0;
  if (argc != 3) return 2;
  const std::size_t taille = std::strtoul(argv[2], nullptr, 10);
  const int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  const auto n = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
  ::lseek(fd, 0, SEEK_SET);
  const std::size_t enorme = std::size_t{2} << 20;
  auto* zone = static_cast<std::uint8_t*>(
      ::mmap(nullptr, n + 2 * enorme, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (zone == MAP_FAILED) return 1;
  auto* p = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(zone) + enorme - 1) &
                                            ~(enorme - 1));
  ::madvise(p, n + enorme, MADV_HUGEPAGE);
  if (::read(fd, p, n) != static_cast<ssize_t>(n)) return 1;
  ::close(fd);

  const std::size_t echantillons = n - 44 < taille ? n - 44 : taille;
  Empreinte(p + 44, echantillons);
  static std::uint8_t silence[65536];
  std::memset(silence, 0x80, sizeof silence);
  char bin[] = ".EPROM.BIN.XXXXXX", wav[] = ".EPROM.WAV.XXXXXX";
  const int b = ::mkstemp(bin), w = ::mkstemp(wav);
  if (b < 0 || w < 0) return 1;
  bool ok = Ecrire(b, p + 44, echantillons) && Ecrire(w, p, 56) && Ecrire(w, p + 44, echantillons);
  for (std::size_t reste = taille - echantillons; ok && reste > 0;) {
    const std::size_t k = reste < sizeof silence ? reste : sizeof silence;
    ok = Ecrire(b, silence, k) && Ecrire(w, silence, k);
    reste -= k;
  }
  const int dossier = ::open(".", O_RDONLY | O_DIRECTORY);
  ok = ok && dossier >= 0 && ::flock(dossier, LOCK_EX) == 0;
  // A journal of the sizes the real one has for two files: its names, then the digests.
  static const char lignes[200] = "journal\n";
  const int j = ::open(".plancher.journal", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ok = ok && j >= 0 && Ecrire(j, lignes, 124) && ::fsync(j) == 0 && ::fsync(dossier) == 0;
  // As the writer does: the temporaries started on their way, then synced.
  ::sync_file_range(b, 0, 0, SYNC_FILE_RANGE_WRITE);
  ::sync_file_range(w, 0, 0, SYNC_FILE_RANGE_WRITE);
  Relire("EPROM.BIN");
  Relire("EPROM.WAV");
  ok = ok && ::fsync(b) == 0 && ::fsync(w) == 0;
  ok = ::close(b) == 0 && ::close(w) == 0 && ok;
  ok = ok && Ecrire(j, lignes, 76) && ::fsync(j) == 0 && ::fsync(dossier) == 0;
  ok = ok && ::renameat2(AT_FDCWD, bin, AT_FDCWD, "EPROM.BIN", RENAME_EXCHANGE) == 0 &&
       ::renameat2(AT_FDCWD, wav, AT_FDCWD, "EPROM.WAV", RENAME_EXCHANGE) == 0;
  ok = ok && ::fsync(dossier) == 0;
  ::unlink(bin);
  ::unlink(wav);
  ok = ok && ::fsync(dossier) == 0;
  ::unlink(".plancher.journal");
  if (j >= 0) ::close(j);
  return ok ? 0 : 1;
}
