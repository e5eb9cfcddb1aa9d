/*
 * Builds WAV and Intel HEX fixtures as byte vectors, moves them to and from disk, and runs code or
 * whole programs in child processes whose end is reduced to one number. The little-endian writers
 * feed the chunk and WAV builders, which only work in memory. File helpers throw when they fail,
 * while the destructors here swallow errors through an error_code, so that leaving a scope cannot
 * throw.
 */
#include "outils.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace essai {

// Overwrites four existing bytes, low byte first: 0x01020304 becomes 04 03 02 01. The caller
// guarantees pos + 4 <= o.size(), as nothing checks it.
void Poser32(Octets& o, std::size_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

namespace {
void Ajouter16(Octets& o, std::uint16_t v) {
  o.push_back(static_cast<std::uint8_t>(v));
  o.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Ajouter32(Octets& o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void AjouterTexte(Octets& o, const std::string& s) {
  o.insert(o.end(), s.begin(), s.end());
}
}  // namespace

Octets Chunk(const std::string& tag, const Octets& corps) {
  Octets o;
  AjouterTexte(o, tag);
  Ajouter32(o, static_cast<std::uint32_t>(corps.size()));
  o.insert(o.end(), corps.begin(), corps.end());
  return o;
}

Octets Repeter(std::uint8_t valeur, std::size_t n) {
  return Octets(n, valeur);
}

// The length keeps 8 bits and the address 16, so a record holds at most 255 data bytes and higher
// address bits are dropped.
std::string LigneIntel(unsigned adresse, unsigned type, const Octets& donnees) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Octets r = {static_cast<std::uint8_t>(donnees.size()), static_cast<std::uint8_t>(adresse >> 8),
              static_cast<std::uint8_t>(adresse), static_cast<std::uint8_t>(type)};
  r.insert(r.end(), donnees.begin(), donnees.end());
  unsigned somme = 0;
  for (std::uint8_t o : r) somme += o;
  // Two's complement of the sum, so that all the bytes add up to 0 modulo 256. With address 0,
  // type 1 and no data the sum is 1 and the checksum FF, giving ":00000001FF".
  r.push_back(static_cast<std::uint8_t>(-somme & 0xFF));
  std::string s = ":";
  for (std::uint8_t o : r) s += {kHex[o >> 4], kHex[o & 15]};
  return s + "\r\n";
}

Octets Wav::Construire() const {
  Octets o;
  AjouterTexte(o, Riff);
  Ajouter32(o, 0);  // patched below
  AjouterTexte(o, WaveFmt);
  Ajouter32(o, LongueurFmt);
  Ajouter16(o, Format);
  Ajouter16(o, Canaux);
  Ajouter32(o, Frequence);
  Ajouter32(o, OctetsParSeconde);
  Ajouter16(o, Alignement);
  Ajouter16(o, Bits);
  o.insert(o.end(), ExtraFmt.begin(), ExtraFmt.end());
  o.insert(o.end(), Chunks.begin(), Chunks.end());
  AjouterTexte(o, TagData);
  // With CompteAuto off, the header declares Compte whatever follows, which lets a fixture
  // announce a false length.
  Ajouter32(o, CompteAuto ? static_cast<std::uint32_t>(Echantillons.size()) : Compte);
  o.insert(o.end(), Echantillons.begin(), Echantillons.end());
  // The padding comes after the count is written, so it is not counted as samples: 100 samples
  // with the defaults make 144 bytes, padded to 1024, and the data count stays 100.
  if (o.size() < TailleMin) o.resize(TailleMin, 0x80);
  // Must follow the padding: the RIFF size covers all but its own tag and size, 1016 for a
  // 1024-byte file.
  Poser32(o, 4, static_cast<std::uint32_t>(o.size() - 8));
  return o;
}

DossierTemp::DossierTemp() {
  // mkdtemp replaces the X's in place, hence a writable string that then holds the real path.
  std::string modele = (std::filesystem::temp_directory_path() / "wav2eprom-XXXXXX").string();
  if (!::mkdtemp(modele.data())) throw std::runtime_error("mkdtemp");
  chemin_ = modele;
}

DossierTemp::~DossierTemp() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(chemin_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // The rights are added before the iterator advances, because advancing is what opens the
    // folder.
    if (it->is_directory(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  // The walk does not visit its own root, whose rights are needed to remove its entries.
  std::filesystem::permissions(chemin_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(chemin_, ec);
}

DansDossier::DansDossier(const std::filesystem::path& d) : avant_(std::filesystem::current_path()) {
  std::filesystem::current_path(d);
}
DansDossier::~DansDossier() {
  std::error_code ec;
  std::filesystem::current_path(avant_, ec);
}

void Ecrire(const std::filesystem::path& p, const Octets& o) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(o.data()), static_cast<std::streamsize>(o.size()));
  if (!f) throw std::runtime_error("écriture de " + p.string());
}

Octets Lire(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) throw std::runtime_error("lecture de " + p.string());
  return Octets(std::istreambuf_iterator<char>(f), {});
}

std::vector<std::string> Contenu(const std::filesystem::path& d) {
  std::vector<std::string> noms;
  for (const auto& e : std::filesystem::directory_iterator(d))
    noms.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare with fixed lists.
  std::sort(noms.begin(), noms.end());
  return noms;
}

int DansEnfant(const std::function<int()>& corps) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // What the parent sees if `corps` throws. The child leaves by _exit, so it neither flushes
    // stdio buffers copied from the parent nor runs its exit handlers.
    int code = 99;
    try {
      code = corps();
    } catch (...) {
    }
    ::_exit(code);
  }
  int statut = 0;
  ::waitpid(pid, &statut, 0);
  return WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
}

namespace {
// Reads until every write end of the pipe is closed, which is why Executer closes its own copies
// first.
std::string LireFd(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}
}  // namespace

std::vector<std::string> Lignes(const std::string& s) {
  std::vector<std::string> l;
  std::size_t debut = 0, fin;
  while ((fin = s.find('\n', debut)) != std::string::npos) {
    l.push_back(s.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return l;
}

// args[0] must be a path, since execv does not search PATH, and a relative one is resolved from
// `dossier`. Code 126 means the folder could not be entered, 127 that the program could not be
// started.
Resultat Executer(const std::vector<std::string>& args, const std::filesystem::path& dossier,
                  const std::function<void()>& avantExec) {
  int sortie[2], erreurs[2];
  if (::pipe(sortie) != 0 || ::pipe(erreurs) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(sortie[1], 1);
    ::dup2(erreurs[1], 2);
    ::close(sortie[0]);
    ::close(erreurs[0]);
    const int nul = ::open("/dev/null", O_RDONLY);
    ::dup2(nul, 0);
    if (::chdir(dossier.c_str()) != 0) ::_exit(126);
    // Runs in the child alone, so limits or affinity set here leave the test process unchanged.
    if (avantExec) avantExec();
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(sortie[1]);
  ::close(erreurs[1]);
  Resultat r;
  // Both pipes are drained at once: read one after the other, a child filling the second would
  // block while the parent waited on the first.
  std::thread t([&] { r.Erreurs = LireFd(erreurs[0]); });
  r.Sortie = LireFd(sortie[0]);
  t.join();
  ::close(sortie[0]);
  ::close(erreurs[0]);
  // Waiting comes after the draining, or a child with more output than a pipe holds would never
  // end.
  int statut = 0;
  ::waitpid(pid, &statut, 0);
  r.Code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
  return r;
}

bool EstRoot() {
  return ::geteuid() == 0;
}

bool DevenirPersonne() {
  // The user goes last: once root is given up, the groups can no longer be changed.
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

std::string ProgrammesPourTous(const std::string& cli, const std::filesystem::path& dossier) {
  namespace fs = std::filesystem;
  const fs::path source(cli), aide = "lib/wav2eprom/wav2eprom-preparer";
  fs::create_directories(dossier / "bin");
  fs::create_directories(dossier / aide.parent_path());
  const fs::path copie = dossier / "bin" / source.filename();
  fs::copy_file(source, copie, fs::copy_options::overwrite_existing);
  fs::copy_file(source.parent_path() / ".." / aide, dossier / aide,
                fs::copy_options::overwrite_existing);
  const fs::path module = aide.parent_path() / "modules/wav2eprom-ffmpeg.so";
  fs::create_directories(dossier / module.parent_path());
  fs::copy_file(source.parent_path() / ".." / module, dossier / module,
                fs::copy_options::overwrite_existing);
  // Each folder on the way needs the execute right too, `dossier` included, since mkdtemp opens it
  // to its owner only.
  for (const fs::path& p :
       {dossier, dossier / "bin", dossier / "lib", dossier / "lib/wav2eprom",
        dossier / module.parent_path(), copie, dossier / aide, dossier / module})
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
  return copie.string();
}

}  // namespace essai

#if defined(__SANITIZE_ADDRESS__)
// new (std::nothrow) must give nullptr on failure, as without the sanitizer.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif
