// How a lot replaces its files
//
// A lot replaces a few files, its targets, together: afterwards every target holds its
// new content, or every target holds what it held before, and nothing of the lot is left.
// This is SQLite's rollback journal in miniature. The states a lot goes through, what the
// disk holds in each, and what recovery does with a lot that died there (recovery: the
// next lot that joins the folder, or Reprendre, under the folder's lock, for the journals
// of this user that no live run holds):
//
//   OPEN     The journal .wav2eprom~ID.journal exists (O_EXCL, mode 0600, flocked for the
//            lot's life) with its header and a d line per folder. Each target gets its c
//            line, then its temporary .wav2eprom~ID~K, which is written in full. No target
//            has been touched.
//            Recovery: each temporary that is a regular file of this user with one link is
//            removed, then the journal.
//   READY    Under the folders' locks, signals still free: the journal synced with its c
//            lines, and its folder, so that no temporary can reach the disk unnamed; for
//            each target, its old file's size and CRC-32 (read back), its attributes passed
//            to the temporary, the temporary synced; then the p lines, with each new file's
//            size and the CRC-32 of what was written, and the journal and the folders
//            synced. No target touched yet.
//            Recovery: as below; every target still holds its old file, so the lot is
//            undone.
//   PLACING  Signals held. Each temporary is exchanged with its target; where names cannot
//            be exchanged (FUSE, FAT, exFAT), the old file is renamed .wav2eprom~ID~K~ancien
//            and the temporary renamed in. At every step the old file is under one of the
//            entry's three names, and each of them is known by its content.
//            Recovery: when every target holds its new file (size and CRC-32), the lot is
//            finished as from PLACED. Otherwise each target gets its old file back from the
//            name that holds it, or loses its new file when it had none, and the lot's
//            other names go. When a target holds something else, or a file cannot be read,
//            recovery cannot decide and acts on nothing.
//   PLACED   Every target holds its new file; the folders synced.
//            Recovery: the names that hold an old file or a spare copy are removed.
//   DONE     Those names removed, the folders synced, and only then the journal removed.
//            When a removal fails the journal stays, and the next lot finishes the work.
//
// Recovery trusts a journal only if this program wrote it: a regular file of this user,
// one link, mode 0600 (or, where the file system keeps no mode, the one it gives every
// file). It acts only on plain names, in the journal's own folder and in the lot's other
// folders that this user owns, reached by their recorded paths. It removes a file only
// when its content is one the journal recorded and its target holds what the lot leaves
// there. Inode and device numbers decide nothing: FAT and exFAT through FUSE renumber at
// every mount, and a stick comes back under another device. Whatever it cannot decide or
// finish, it keeps, with the journal, and says so.
#include "ecriture_disque.h"

#include <attr/libattr.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "lecture.h"
#include "raisons.h"
#include "temoin.h"
#include "texte.h"

namespace eprom {

namespace {

using journal::Identite;
using journal::IdentiteDe;

const std::string kInterrompu = "interrompu par un signal : aucun fichier n'a été remplacé";

std::string Aleatoire() {
  std::array<std::uint32_t, 2> v{};
  if (::getrandom(v.data(), sizeof v, 0) != sizeof v) {
    v[0] = static_cast<std::uint32_t>(::getpid());
    v[1] = static_cast<std::uint32_t>(::rand());
  }
  char s[17];
  std::snprintf(s, sizeof s, "%08x%08x", v[0], v[1]);
  return s;
}

bool EcrireTout(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t e = ::write(fd, p, n);
    if (e < 0 && errno == EINTR) continue;
    if (e < 0) return false;
    if (e == 0) {
      errno = EIO;
      return false;
    }
    p += e;
    n -= static_cast<std::size_t>(e);
  }
  return true;
}

bool SansEchange(int erreur) {
  return erreur == EINVAL || erreur == ENOSYS || erreur == EOPNOTSUPP;
}

// The temporary at its target. The replaced file stays reachable until the lot is done:
// under the temporary's name by an exchange, or moved aside where names cannot be
// exchanged (FUSE, FAT, exFAT).
bool Placer(int d, const journal::Entree& e, const std::string& temp, const std::string& cote) {
  if (e.ancien.Existe()) {
    if (::renameat2(d, temp.c_str(), d, e.nom.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (!SansEchange(errno) || ::renameat(d, e.nom.c_str(), d, cote.c_str()) != 0) return false;
  }
  if (::renameat2(d, temp.c_str(), d, e.nom.c_str(), RENAME_NOREPLACE) == 0) return true;
  return SansEchange(errno) && ::renameat(d, temp.c_str(), d, e.nom.c_str()) == 0;
}

// --- Finishing or undoing a lot, by the contents its journal records ---

using journal::Empreinte;
using journal::Entree;

// The digest of an open regular file, read from its start.
std::optional<Empreinte> EmpreinteOuverte(int fd) {
  // A block no larger than the file, not cleared: the reads fill what is used.
  struct stat st {};
  const auto taille = static_cast<std::size_t>(
      std::clamp<off_t>(::fstat(fd, &st) == 0 ? st.st_size : 0, 4096, off_t{1} << 18));
  const auto bloc = std::make_unique_for_overwrite<std::uint8_t[]>(taille);
  Empreinte e{Empreinte::Sorte::Fichier, 0, static_cast<std::uint32_t>(::crc32_z(0, nullptr, 0))};
  for (;;) {
    const ssize_t n = ::pread(fd, bloc.get(), taille, static_cast<off_t>(e.taille));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return e;
    e.crc = static_cast<std::uint32_t>(::crc32_z(e.crc, bloc.get(), static_cast<std::size_t>(n)));
    e.taille += static_cast<std::uint64_t>(n);
  }
}

// What `nom` holds: nothing, a regular file or a symbolic link with its digest. Empty when
// it cannot be read or is anything else, with errno set.
std::optional<Empreinte> EmpreinteDe(int d, const std::string& nom) {
  struct stat st {};
  if (::fstatat(d, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return Empreinte{};
    return std::nullopt;
  }
  if (S_ISLNK(st.st_mode)) {
    char texte[4096];
    const ssize_t n = ::readlinkat(d, nom.c_str(), texte, sizeof texte);
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) >= sizeof texte) {
      errno = ENAMETOOLONG;
      return std::nullopt;
    }
    const auto crc = ::crc32_z(::crc32_z(0, nullptr, 0), reinterpret_cast<const Bytef*>(texte),
                               static_cast<std::size_t>(n));
    return Empreinte{Empreinte::Sorte::Lien, static_cast<std::uint64_t>(n),
                     static_cast<std::uint32_t>(crc)};
  }
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return std::nullopt;
  }
  const Descripteur fd(::openat(d, nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return EmpreinteOuverte(fd.Fd());
}

bool Tient(const std::optional<Empreinte>& lu, const Empreinte& attendu) {
  return lu && *lu == attendu;
}

// A temporary whose content was never recorded: the lot's own when it is the one the live
// run opened, or, for a dead lot, a regular file of this user with one link (its name
// carries the journal's random id).
bool TemporaireANous(int d, const std::string& nom, const journal::Identite& ouvert) {
  struct stat st {};
  if (::fstatat(d, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (ouvert.Existe()) return IdentiteDe(st) == ouvert;
  return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

enum class Sens { Avant, Arriere, Indecis };

// How a lot ends: forward when every target holds its new file; back when each target
// holds its old file, or can get it back from one of the lot's names, or had none;
// undecided when a target holds anything else or cannot be read.
Sens Decider(const std::string& id, const std::vector<Entree>& entrees,
             const std::vector<int>& dossiers) {
  bool avant = true;
  std::vector<Empreinte> cibles(entrees.size());
  for (std::size_t k = 0; k < entrees.size(); ++k) {
    const Entree& e = entrees[k];
    if (!e.prevu) {
      avant = false;
      continue;
    }
    const auto cible = EmpreinteDe(dossiers[e.dossier], e.nom);
    if (!cible) return Sens::Indecis;
    cibles[k] = *cible;
    avant = avant && cibles[k] == e.nouveau;
  }
  if (avant) return Sens::Avant;
  for (std::size_t k = 0; k < entrees.size(); ++k) {
    const Entree& e = entrees[k];
    if (!e.prevu) continue;
    const int d = dossiers[e.dossier];
    const Empreinte& cible = cibles[k];
    if (cible == e.ancien) continue;
    if (cible != e.nouveau && cible.Existe()) return Sens::Indecis;
    if (e.ancien.Existe() && !Tient(EmpreinteDe(d, journal::NomTemporaire(id, k)), e.ancien) &&
        !Tient(EmpreinteDe(d, journal::NomMisDeCote(id, k)), e.ancien))
      return Sens::Indecis;
  }
  return Sens::Arriere;
}

// What a lot's end did: complete when nothing of it is left but its journal; otherwise the
// first call that failed (0 when something was left because it could not be told).
struct Bilan {
  bool complet = true;
  int erreur = 0;
  void Garde(int e = 0) {
    complet = false;
    if (erreur == 0) erreur = e;
  }
};

// Never placed: the temporary holds part of the new file, and nothing was moved aside.
// A temporary that is not plainly the lot's (given to another owner with the replaced
// file's attributes, then the run died) is kept, with the journal that names it.
void RetirerInacheve(int d, const Entree& e, const std::string& temp, const std::string& cote,
                     Bilan& b) {
  if (TemporaireANous(d, temp, e.idNouveau)) {
    if (::unlinkat(d, temp.c_str(), 0) != 0) b.Garde(errno);
  } else if (EmpreinteDe(d, temp) != Empreinte{}) {
    b.Garde();
  }
  if (EmpreinteDe(d, cote) != Empreinte{}) b.Garde();
}

// The target's old file back from whichever name holds it, or its new file gone when it
// had none; a target that holds neither is left.
void Restaurer(int d, const Entree& e, const std::string& temp, const std::string& cote, Bilan& b) {
  const auto cible = EmpreinteDe(d, e.nom);
  if (Tient(cible, e.ancien) || !(Tient(cible, e.nouveau) || Tient(cible, Empreinte{}))) return;
  if (!e.ancien.Existe()) {
    if (::unlinkat(d, e.nom.c_str(), 0) != 0) b.Garde(errno);
    return;
  }
  for (const std::string* n : {&temp, &cote}) {
    if (!Tient(EmpreinteDe(d, *n), e.ancien)) continue;
    if (::renameat(d, n->c_str(), d, e.nom.c_str()) == 0) return;
    b.Garde(errno);
  }
  b.Garde();
}

// The run that has just placed its files knows them by what it holds and saw under the
// lock: its temporary, open since it made it, at the target, and the old file under one of
// the entry's names. Inode numbers hold within one mount, which that run does not outlive.
void RetirerAnciensPlaces(int d, const Entree& e, const std::string& temp, const std::string& cote,
                          Bilan& b) {
  if (IdentiteDe(d, e.nom) != e.idNouveau) {
    b.Garde();
    return;
  }
  for (const std::string* n : {&temp, &cote}) {
    const Identite i = IdentiteDe(d, *n);
    if (!i.Existe()) continue;
    if (i != e.idAncien) {
      b.Garde();
    } else if (::unlinkat(d, n->c_str(), 0) != 0) {
      b.Garde(errno);
    }
  }
}

// Once the target holds what the lot leaves there, the entry's other names are spare when
// they hold its old or its new file; anything else under them is kept.
void RetirerCopies(int d, const Entree& e, const Empreinte& but, const std::string& temp,
                   const std::string& cote, Bilan& b) {
  if (!Tient(EmpreinteDe(d, e.nom), but)) {
    b.Garde();
    return;
  }
  for (const std::string* n : {&temp, &cote}) {
    const auto lu = EmpreinteDe(d, *n);
    if (Tient(lu, Empreinte{})) continue;
    if (!Tient(lu, e.nouveau) && !Tient(lu, e.ancien)) {
      b.Garde();
    } else if (::unlinkat(d, n->c_str(), 0) != 0) {
      b.Garde(errno);
    }
  }
}

// Every entry taken forward (the old files go) or back (each target gets its old file
// again, the new ones go). `dossiers` holds the folders' descriptors by rank.
Bilan Agir(const std::string& id, const std::vector<Entree>& entrees,
           const std::vector<int>& dossiers, Sens sens) {
  Bilan b;
  for (std::size_t k = entrees.size(); k-- > 0;) {
    const Entree& e = entrees[k];
    const int d = dossiers[e.dossier];
    const std::string temp = journal::NomTemporaire(id, k), cote = journal::NomMisDeCote(id, k);
    if (!e.prevu) {
      RetirerInacheve(d, e, temp, cote, b);
      continue;
    }
    if (sens == Sens::Arriere) Restaurer(d, e, temp, cote, b);
    if (sens == Sens::Avant && e.idNouveau.Existe()) {
      RetirerAnciensPlaces(d, e, temp, cote, b);
    } else {
      RetirerCopies(d, e, sens == Sens::Avant ? e.nouveau : e.ancien, temp, cote, b);
    }
  }
  return b;
}

// What a power cut may leave under a journal's names that it does not list: temporaries
// whose c lines were lost with the crash. Nothing had been placed, so nothing was moved
// aside: a moved-aside name here is not the lot's to judge.
void RetirerRestes(int dossier, const std::string& id, std::size_t listes, Bilan& b) {
  const std::string debut = std::string(kPrefixeTemporaire) + id + "~";
  for (const std::string& n : journal::NomsALEcrivain(dossier)) {
    if (!n.starts_with(debut)) continue;
    std::string_view rang = std::string_view(n).substr(debut.size());
    const bool cote = rang.ends_with("~ancien");
    if (cote) rang.remove_suffix(std::string_view("~ancien").size());
    std::size_t k = 0;
    const auto r = std::from_chars(rang.data(), rang.data() + rang.size(), k);
    if (rang.empty() || r.ec != std::errc() || r.ptr != rang.data() + rang.size() || k < listes)
      continue;
    if (cote) {
      b.Garde();
    } else if (TemporaireANous(dossier, n, {}) && ::unlinkat(dossier, n.c_str(), 0) != 0) {
      b.Garde(errno);
    }
  }
}

// The lot ended as `bilan` says: when complete, its folders synced, then its journal
// removed (the journal goes last, so a crash before leaves it to the next lot); otherwise
// the journal and every file kept, and said.
void Clore(int dossier, const std::string& id, const std::vector<int>& dossiers, Bilan bilan,
           bool interrompu, Temoin& temoin) {
  for (std::size_t i = 0; bilan.complet && i < dossiers.size(); ++i) {
    if (!journal::SynchroniserDossier(dossiers[i])) bilan.Garde(errno);
  }
  const std::string nom = journal::NomJournal(id);
  if (bilan.complet && ::unlinkat(dossier, nom.c_str(), 0) == 0) return;
  if (bilan.complet) bilan.Garde(errno);
  const std::string quoi = Echapper(journal::CheminDe(dossier, "?")) + " : une écriture" +
                           (interrompu ? " interrompue" : "");
  if (bilan.erreur == 0) {
    temoin.Avis(quoi +
                " ne peut être ni achevée ni défaite : ses fichiers sont gardés, avec "
                "son journal " +
                nom);
  } else {
    temoin.Avis(quoi + " n'a pas pu être menée à son terme (" + RaisonSysteme(bilan.erreur) +
                ") : ses fichiers sont gardés, avec son journal " + nom +
                ", pour la prochaine écriture dans ce dossier");
  }
}

// Where the file system keeps no mode (FAT, exFAT), every file shows the one it gives
// them all: what a new journal gets here tells.
bool ModeDeJournal(int dossier, mode_t mode, std::optional<mode_t>& donne) {
  if (mode == 0600) return true;
  if (!donne) {
    donne = 0600;
    const std::string sonde = journal::NomJournal(Aleatoire());
    const int fd =
        ::openat(dossier, sonde.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Made as a lot makes its journal; a file system without modes ignores the change.
      struct stat st {};
      if (::fchmod(fd, 0600) != 0) {
      }
      if (::fstat(fd, &st) == 0) donne = st.st_mode & 07777;
      ::unlinkat(dossier, sonde.c_str(), 0);
      ::close(fd);
    }
  }
  return *donne != 0600 && mode == *donne;
}

// Finishes or undoes the abandoned journal `nom` of the folder `dossier`, whose lock the
// caller holds.
void ReprendreJournal(int dossier, const std::string& nom, const std::string& id,
                      std::optional<mode_t>& donne, Temoin& temoin) {
  mode_t mode = 0;
  const Descripteur fd = journal::OuvrirAbandonne(dossier, nom, mode);
  if (!fd || !ModeDeJournal(dossier, mode, donne)) return;  // not ours, or live
  const std::optional<journal::Contenu> c = journal::Lire(fd.Fd());
  if (!c || c->ancienFormat) {
    Clore(dossier, id, {}, Bilan{false, 0}, true, temoin);
    return;
  }
  const auto autres = journal::AutresDossiers(*c);
  if (!autres) {
    // A folder that a live run holds is left to a later lot; any other reason is said.
    if (errno != EWOULDBLOCK) Clore(dossier, id, {}, Bilan{false, 0}, true, temoin);
    return;
  }
  std::vector<int> fds{dossier};
  for (const Descripteur& a : *autres) fds.push_back(a.Fd());
  const Sens sens = Decider(id, c->entrees, fds);
  Bilan b{false, 0};
  if (sens != Sens::Indecis) {
    b = Agir(id, c->entrees, fds, sens);
    RetirerRestes(dossier, id, c->entrees.size(), b);
  }
  Clore(dossier, id, fds, b, true, temoin);
}

// Finishes or undoes every abandoned journal of this user in the folder `fd`, whose lock
// the caller holds.
void ReprendreDossier(int fd, Temoin& temoin) {
  std::optional<mode_t> donne;
  for (const std::string& nom : journal::NomsALEcrivain(fd)) {
    if (const auto id = journal::IdDuJournal(nom)) ReprendreJournal(fd, nom, *id, donne, temoin);
  }
}

// Extended attributes and ACLs alike; libattr's list of what never to copy still holds.
int Copiable(const char* nom, struct error_context* ctx) {
  return attr_copy_action(nom, ctx) != ATTR_ACTION_SKIP;
}

// What the user set on the replaced file, as far as the process may set it.
void ReprendreAttributs(int d, const std::string& nom, const struct stat& st, int fd) {
  // Each step may be refused (another owner, a group the user is not in): the new file
  // then keeps what the process gave it.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
  }
  if (::fchmod(fd, st.st_mode & 0777) != 0) {
  }
  const int source = ::openat(d, nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (source < 0) return;
  attr_copy_fd(nom.c_str(), source, nom.c_str(), fd, Copiable, nullptr);
  ::close(source);
}

sigset_t SignauxRetenus() {
  sigset_t s;
  sigemptyset(&s);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&s, sig);
  return s;
}

// The next UTF-8 character of `s` from `i`, or the byte itself when it is not UTF-8.
char32_t Suivant(std::string_view s, std::size_t& i) {
  const auto o = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned c = o(i);
  const std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (n == 1 || i + n > s.size()) return o(i++);
  char32_t v = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((o(i + k) & 0xC0) != 0x80) return o(i++);
    v = (v << 6) | (o(i + k) & 0x3F);
  }
  i += n;
  return v;
}

// One name to a file system that ignores case: by lower case, as most do, or by upper
// case, as exFAT's upcase table does (σ and ς are both Σ there).
bool MemeNomSaufCasse(std::string_view a, std::string_view b) {
  const auto plier = [](char32_t c, bool haut) {
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') return static_cast<char32_t>(c + 32);
      return c;
    }
    // Loaded for the first name that is not ASCII only.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (!utf8) return c;
    const auto w = static_cast<wint_t>(c);
    return static_cast<char32_t>(haut ? ::towupper_l(w, utf8) : ::towlower_l(w, utf8));
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = Suivant(a, i), y = Suivant(b, j);
    if (plier(x, false) != plier(y, false) && plier(x, true) != plier(y, true)) return false;
  }
  return i == a.size() && j == b.size();
}

Identite IdentiteDuDossier(const std::filesystem::path& p) {
  struct stat st {};
  const std::string dossier = p.has_parent_path() ? p.parent_path().string() : ".";
  if (::stat(dossier.c_str(), &st) != 0) return {};
  return IdentiteDe(st);
}

}  // namespace

// The folder's path as a journal records it: absolute, so that recovery reaches it from
// anywhere.
std::string LotDisque::CheminAbsolu(const Dossier& d) {
  std::error_code e;
  const std::string defaut = std::filesystem::absolute(d.chemin, e).string();
  return journal::CheminDe(d.fd, defaut);
}

// --- FichierDisque ---

FichierDisque::FichierDisque(LotDisque& lot, std::size_t rang, std::string chemin)
    : FichierDuLot(lot, std::move(chemin)), rang_(rang) {}

FichierDisque::~FichierDisque() {
  if (fd_ >= 0) ::close(fd_);
}

bool FichierDisque::Ecrire(std::span<const std::uint8_t> octets) {
  if (Arrete()) return false;
  if (!EcrireTout(fd_, octets.data(), octets.size())) return Echec(errno);
  Suivre(octets);
  return true;
}

// The digest of what was asked to be written, whatever the file system reads back later
// through the same descriptor; and the file's start, which a header may overwrite.
void FichierDisque::Suivre(std::span<const std::uint8_t> octets) {
  crc_ = static_cast<std::uint32_t>(::crc32_z(crc_, octets.data(), octets.size()));
  if (taille_ < kDebut) {
    const std::size_t n = std::min<std::size_t>(octets.size(), kDebut - taille_);
    debut_.insert(debut_.end(), octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>(n));
  }
  taille_ += octets.size();
}

bool FichierDisque::Repeter(std::uint8_t octet, std::uint64_t nombre) {
  std::array<std::uint8_t, 65536> bloc;
  bloc.fill(octet);
  while (nombre > 0) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(nombre, bloc.size()));
    if (!Ecrire({bloc.data(), part})) return false;
    nombre -= part;
  }
  return true;
}

bool FichierDisque::EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets) {
  if (Arrete()) return false;
  // Bytes written over: their CRC-32 changes by that of the difference, carried to the
  // end of the file (CRC-32 is linear; zlib's combine does the carrying).
  const std::uint64_t fin = std::min<std::uint64_t>(taille_, position + octets.size());
  std::vector<std::uint8_t> ecart;
  if (position < fin) {
    ecart.resize(static_cast<std::size_t>(fin - position));
    if (fin <= debut_.size()) {
      std::copy_n(debut_.begin() + static_cast<std::ptrdiff_t>(position), ecart.size(),
                  ecart.begin());
    } else if (::pread(fd_, ecart.data(), ecart.size(), static_cast<off_t>(position)) !=
               static_cast<ssize_t>(ecart.size())) {
      return Echec(errno);
    }
  }
  std::size_t fait = 0;
  while (fait < octets.size()) {
    const ssize_t e = ::pwrite(fd_, octets.data() + fait, octets.size() - fait,
                               static_cast<off_t>(position + fait));
    if (e < 0 && errno == EINTR) continue;
    if (e <= 0) return Echec(e < 0 ? errno : EIO);
    fait += static_cast<std::size_t>(e);
  }
  if (!ecart.empty()) {
    const std::vector<std::uint8_t> zeros(ecart.size(), 0);
    for (std::size_t i = 0; i < ecart.size(); ++i) {
      ecart[i] ^= octets[i];
      if (position + i < debut_.size()) debut_[static_cast<std::size_t>(position) + i] = octets[i];
    }
    const uLong difference =
        ::crc32_z(0, ecart.data(), ecart.size()) ^ ::crc32_z(0, zeros.data(), zeros.size());
    crc_ ^= static_cast<std::uint32_t>(
        ::crc32_combine(difference, 0, static_cast<z_off_t>(taille_ - fin)));
  }
  // What goes past the end: a hole reads as zeros, then the rest of the bytes.
  if (position > taille_) {
    const std::vector<std::uint8_t> trou(static_cast<std::size_t>(position - taille_), 0);
    Suivre(trou);
  }
  if (position + octets.size() > taille_)
    Suivre(octets.subspan(static_cast<std::size_t>(taille_ - position)));
  return true;
}

// --- LotDisque ---

LotDisque::LotDisque(Temoin* temoin, std::chrono::seconds attente)
    : temoin_(temoin ? *temoin : TemoinStandard()), attente_(attente) {}

LotDisque::~LotDisque() {
  for (auto& s : fichiers_) {
    if (s->fd_ >= 0) ::close(s->fd_);
    s->fd_ = -1;
  }
  if (!conclu_) Conclure(false);
  for (auto& d : dossiers_) ::close(d.fd);
}

std::vector<int> LotDisque::Descripteurs() const {
  std::vector<int> fds;
  for (const auto& d : dossiers_) fds.push_back(d.fd);
  return fds;
}

bool LotDisque::Noter(const std::string& ligne) {
  if (EcrireTout(journal_, reinterpret_cast<const std::uint8_t*>(ligne.data()), ligne.size()))
    return true;
  Echouer(dossiers_[0].chemin + "/" + journal::NomJournal(id_), errno);
  return false;
}

// The journal is created, locked and given its first lines while the folder is locked,
// so that no other run ever finds it unheld.
bool LotDisque::CreerJournal(const Dossier& d, const std::string& chemin) {
  for (int essai = 0; essai < 100 && journal_ < 0; ++essai) {
    id_ = Aleatoire();
    journal_ = ::openat(d.fd, journal::NomJournal(id_).c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (journal_ < 0 && errno != EEXIST) break;
  }
  // 0600 whatever the umask: the mode recovery looks for (a file system without modes
  // shows its own).
  if (journal_ >= 0 && ::fchmod(journal_, 0600) != 0) {
  }
  if (journal_ < 0 || ::flock(journal_, LOCK_EX | LOCK_NB) != 0) {
    Echouer(chemin, errno);
    return false;
  }
  return Noter(journal::LigneEntete() + journal::LigneDossier(CheminAbsolu(d)));
}

// A folder enters the lot: the lots that died there are finished or undone first.
bool LotDisque::Joindre(Dossier& d, const std::string& chemin) {
  if (!Verrouiller(d)) return false;
  ReprendreDossier(d.fd, temoin_);
  const bool ok =
      journal_ >= 0 ? Noter(journal::LigneDossier(CheminAbsolu(d))) : CreerJournal(d, chemin);
  ::flock(d.fd, LOCK_UN);
  return ok;
}

int LotDisque::DossierDe(const std::string& chemin, std::string& nom) {
  const std::filesystem::path p(chemin);
  nom = p.filename().string();
  if (nom.empty() || nom == "." || nom == "..") {
    Echouer(chemin, EISDIR);
    return -1;
  }
  const std::string parent = p.has_parent_path() ? p.parent_path().string() : ".";
  const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    Echouer(chemin, errno);
    if (fd >= 0) ::close(fd);
    return -1;
  }
  for (std::size_t i = 0; i < dossiers_.size(); ++i) {
    if (dossiers_[i].id == IdentiteDe(st)) {
      ::close(fd);
      return static_cast<int>(i);
    }
  }
  dossiers_.push_back({parent, fd, IdentiteDe(st)});
  return Joindre(dossiers_.back(), chemin) ? static_cast<int>(dossiers_.size() - 1) : -1;
}

bool LotDisque::CibleAcceptable(const std::string& chemin, std::size_t dossier,
                                const std::string& nom) {
  for (const auto& e : entrees_) {
    if (e.dossier == dossier && MemeNomSaufCasse(e.nom, nom)) {
      Echouer(chemin, std::string("nommé deux fois"));
      return false;
    }
  }
  const int dir = dossiers_[dossier].fd;
  struct stat st {};
  if (::fstatat(dir, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return true;
    Echouer(chemin, errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) return true;
  if (!S_ISREG(st.st_mode)) {
    Echouer(chemin, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    return false;
  }
  // A read-only file is respected even by a user whom the system would let through.
  if ((st.st_mode & 0222) == 0 || ::faccessat(dir, nom.c_str(), W_OK, 0) != 0) {
    Echouer(chemin, EACCES);
    return false;
  }
  return true;
}

FichierDisque* LotDisque::Ouvrir(const std::string& chemin) {
  if (!Erreur().empty()) return nullptr;
  if (Interrompu()) {
    Echouer({}, kInterrompu);
    return nullptr;
  }
  std::string nom;
  const int i = DossierDe(chemin, nom);
  if (i < 0 || !CibleAcceptable(chemin, static_cast<std::size_t>(i), nom)) return nullptr;

  journal::Entree e;
  e.dossier = static_cast<std::size_t>(i);
  e.nom = nom;
  // Named in the journal before it exists, so that a run killed now leaves nothing.
  if (!Noter(journal::LigneCible(e))) return nullptr;
  auto s = std::unique_ptr<FichierDisque>(new FichierDisque(*this, entrees_.size(), chemin));
  entrees_.push_back(e);
  const std::string temp = journal::NomTemporaire(id_, s->rang_);
  // 0666: the kernel applies the umask, so a new file is born with its final mode.
  s->fd_ = ::openat(dossiers_[e.dossier].fd, temp.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  struct stat st {};
  if (s->fd_ < 0 || ::fstat(s->fd_, &st) != 0) {
    Echouer(chemin, errno);
    if (s->fd_ < 0) entrees_.pop_back();  // the name is someone else's
    return nullptr;
  }
  entrees_.back().idNouveau = IdentiteDe(st);
  fichiers_.push_back(std::move(s));
  return fichiers_.back().get();
}

// Folders locked in one order, so that runs naming the same folders never wait on each
// other in a circle.
bool LotDisque::Verrouiller() {
  std::vector<Dossier*> ordre;
  for (auto& d : dossiers_) ordre.push_back(&d);
  std::sort(ordre.begin(), ordre.end(), [](const Dossier* a, const Dossier* b) {
    return a->id.dev != b->id.dev ? a->id.dev < b->id.dev : a->id.ino < b->id.ino;
  });
  for (Dossier* d : ordre) {
    if (!Verrouiller(*d)) return false;
  }
  return true;
}

bool LotDisque::Verrouiller(const Dossier& d) {
  const int e = journal::Verrouiller(d.fd, temoin_, attente_);
  if (e == EINTR) {
    Echouer({}, kInterrompu);
  } else if (e == ETIMEDOUT) {
    Echouer(journal::CheminDe(d.fd, d.chemin),
            "verrouillé par un autre programme depuis " + std::to_string(attente_.count()) + " s");
  } else if (e != 0) {
    Echouer(d.chemin, e);
  }
  return e == 0;
}

bool LotDisque::SynchroniserDossiers() {
  for (const auto& d : dossiers_) {
    if (!journal::SynchroniserDossier(d.fd)) {
      Echouer(d.chemin, errno);
      return false;
    }
  }
  return true;
}

// Under the lock: what target `k` replaces, whose attributes pass to the new file, and its
// content, as the journal will record it beside the new file's; the new file synced.
bool LotDisque::Relever(std::size_t k) {
  journal::Entree& e = entrees_[k];
  const FichierDisque& s = *fichiers_[k];
  const int d = dossiers_[e.dossier].fd;
  struct stat st {};
  if (::fstatat(d, e.nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // Made a folder or a device since it was opened: it is not ours to replace.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      Echouer(s.chemin_, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
      return false;
    }
    e.idAncien = IdentiteDe(st);
    if (S_ISREG(st.st_mode)) ReprendreAttributs(d, e.nom, st, s.fd_);
    // A file that cannot be read back could not be told from another after a crash.
    const auto ancien = EmpreinteDe(d, e.nom);
    if (!ancien || !ancien->Existe()) {
      Echouer(s.chemin_, ancien ? ENOENT : errno);
      return false;
    }
    e.ancien = *ancien;
  }
  for (std::size_t j = 0; e.idAncien.Existe() && j < k; ++j) {
    if (entrees_[j].idAncien == e.idAncien) {
      Echouer(s.chemin_, "même fichier que " + fichiers_[j]->chemin_);
      return false;
    }
  }
  if (::fsync(s.fd_) != 0) {
    Echouer(s.chemin_, errno);
    return false;
  }
  e.nouveau = {journal::Empreinte::Sorte::Fichier, s.taille_, s.crc_};
  e.prevu = true;
  return true;
}

// The journal and its c lines on disk before any temporary, so that no temporary ever
// reaches the disk unnamed; then every file synced, and the journal saying what each
// replaces, synced with the folders, before any change.
bool LotDisque::Preparer() {
  if (::fsync(journal_) != 0 || !journal::SynchroniserDossier(dossiers_[0].fd)) {
    Echouer(dossiers_[0].chemin, errno);
    return false;
  }
  // The temporaries start on their way to the disk now, while the replaced files are read
  // for their digests; each one's fsync below still decides. A hint: its result is not
  // an answer, and it takes no error from the fsync that follows.
  for (const auto& s : fichiers_) ::sync_file_range(s->fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
  std::string lignes;
  for (std::size_t k = 0; k < entrees_.size(); ++k) {
    if (!Relever(k)) return false;
    lignes += journal::LignePrevue(k, entrees_[k]);
  }
  if (!Noter(lignes)) return false;
  if (::fsync(journal_) != 0) {
    Echouer(dossiers_[0].chemin, errno);
    return false;
  }
  return SynchroniserDossiers();
}

// Every temporary at its target; then each target must still hold its own file, which
// two names of one file (a case-blind file system) would not.
bool LotDisque::PlacerTout() {
  for (std::size_t k = 0; k < entrees_.size(); ++k) {
    const journal::Entree& e = entrees_[k];
    if (!Placer(dossiers_[e.dossier].fd, e, journal::NomTemporaire(id_, k),
                journal::NomMisDeCote(id_, k))) {
      Echouer(fichiers_[k]->chemin_, errno);
      return false;
    }
  }
  for (std::size_t k = 0; k < entrees_.size(); ++k) {
    if (IdentiteDe(dossiers_[entrees_[k].dossier].fd, entrees_[k].nom) != entrees_[k].idNouveau) {
      Echouer(fichiers_[k]->chemin_, std::string("un autre fichier de l'ensemble a pris sa place"));
      return false;
    }
  }
  return SynchroniserDossiers();
}

void LotDisque::Conclure(bool enAvant) {
  conclu_ = true;
  if (journal_ < 0) return;
  const std::vector<int> fds = Descripteurs();
  Clore(fds[0], id_, fds, Agir(id_, entrees_, fds, enAvant ? Sens::Avant : Sens::Arriere), false,
        temoin_);
  // Its lock goes with the descriptor, once it is removed or left for the next lot.
  ::close(journal_);
  journal_ = -1;
}

bool LotDisque::Valider() {
  if (!Erreur().empty()) return false;
  bool pret = Verrouiller();
  if (pret && Interrompu()) {
    Echouer({}, kInterrompu);
    pret = false;
  }
  pret = pret && Preparer();
  // Held while the files are placed, so that none of them ends the run between two.
  const sigset_t retenus = SignauxRetenus();
  sigset_t avant;
  ::pthread_sigmask(SIG_BLOCK, &retenus, &avant);
  const bool ok = pret && PlacerTout();
  Conclure(ok);
  ::pthread_sigmask(SIG_SETMASK, &avant, nullptr);
  for (const auto& d : dossiers_) ::flock(d.fd, LOCK_UN);
  for (auto& s : fichiers_) {
    ::close(s->fd_);
    s->fd_ = -1;
  }
  return ok;
}

void Reprendre(const std::string& dossier, Temoin* temoin) {
  const int fd =
      ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    ReprendreDossier(fd, temoin ? *temoin : TemoinStandard());
  ::close(fd);
}

std::unique_ptr<Lot> EcrivainDisque::NouveauLot() {
  return std::make_unique<LotDisque>(temoin_, attente_);
}

void EcrivainDisque::Reprendre(const std::string& dossier) {
  eprom::Reprendre(dossier, temoin_);
}

bool PeutEtreLeMemeFichier(const std::string& a, const std::string& b) {
  const Identite ia = IdentiteDe(AT_FDCWD, a), ib = IdentiteDe(AT_FDCWD, b);
  if (ia.Existe() && ia == ib) return true;
  const std::filesystem::path pa(a), pb(b);
  const Identite da = IdentiteDuDossier(pa);
  return da.Existe() && da == IdentiteDuDossier(pb) &&
         MemeNomSaufCasse(pa.filename().string(), pb.filename().string());
}

}  // namespace eprom
