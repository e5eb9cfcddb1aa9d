#include "ecriture.h"

#include <attr/libattr.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "lecture.h"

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

// --- Finishing or undoing a lot, by the identities its journal gives ---

using journal::Entree;

// Removes `nom` when it is one of the entry's two files; without a p line, when it is a
// regular file of this user (the name is the journal's own, which no one else can guess).
void Retirer(int d, const std::string& nom, const Entree& e) {
  struct stat st {};
  if (::fstatat(d, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  const Identite i = IdentiteDe(st);
  const bool notre = e.nouveau.Existe() ? i == e.nouveau || (e.ancien.Existe() && i == e.ancien)
                                        : S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  if (notre) ::unlinkat(d, nom.c_str(), 0);
}

// The replaced file back at its target, when the target holds the new file or nothing.
void Defaire(int d, const Entree& e, const std::string& temp, const std::string& cote) {
  if (!e.prevu) return;
  const Identite cible = IdentiteDe(d, e.nom);
  if (cible.Existe() && cible != e.nouveau) return;  // never placed, or replaced since
  if (!e.ancien.Existe()) {
    if (cible.Existe()) ::unlinkat(d, e.nom.c_str(), 0);
    return;
  }
  for (const std::string* n : {&temp, &cote}) {
    if (IdentiteDe(d, *n) == e.ancien) {
      ::renameat(d, n->c_str(), d, e.nom.c_str());
      return;
    }
  }
}

// Every entry rolled forward (`enAvant`: the replaced files removed) or back (the
// replaced files returned, the new ones removed). `dossiers` holds the folders'
// descriptors by rank.
void ConclureLot(const std::string& id, const std::vector<Entree>& entrees,
                 const std::vector<int>& dossiers, bool enAvant) {
  for (std::size_t k = entrees.size(); k-- > 0;) {
    const Entree& e = entrees[k];
    const int d = dossiers[e.dossier];
    const std::string temp = journal::NomTemporaire(id, k), cote = journal::NomMisDeCote(id, k);
    if (!enAvant) Defaire(d, e, temp, cote);
    Retirer(d, temp, e);
    Retirer(d, cote, e);
  }
}

// True when the journal was finished or undone, and removed; false when it is not ours,
// or is left for a later run.
bool ReprendreJournal(int dossier, const Identite& ici, const std::string& nom,
                      const std::string& id) {
  const Descripteur fd = journal::OuvrirAbandonne(dossier, nom);
  if (!fd) return false;
  const std::optional<journal::Contenu> c = journal::Lire(fd.Fd());
  if (!c) return false;
  if (!c->entrees.empty()) {
    if (c->dossiers.empty() || c->dossiers[0] != ici) return false;
    const auto autres = journal::AutresDossiers(*c);
    if (!autres) return false;
    std::vector<int> fds{dossier};
    for (const Descripteur& a : *autres) fds.push_back(a.Fd());
    ConclureLot(id, c->entrees, fds, journal::ToutPlace(c->entrees, fds));
    for (const int f : fds) journal::SynchroniserDossier(f);
  }
  ::unlinkat(dossier, nom.c_str(), 0);
  return true;
}

// Files under a finished journal's own names that it does not list: a power cut took the
// lines that named them, not the files.
void RetirerRestes(int dossier, const std::string& id, const std::vector<std::string>& noms) {
  const std::string debut = std::string(kPrefixeTemporaire) + id + "~";
  for (const std::string& n : noms) {
    if (n.starts_with(debut)) Retirer(dossier, n, Entree{});
  }
}

// Finishes or undoes every abandoned journal of this user in the folder `fd`, whose lock
// the caller holds: forward when every target holds its new file, back otherwise.
void ReprendreDossier(int fd, const Identite& dossier) {
  const std::vector<std::string> noms = journal::NomsALEcrivain(fd);
  for (const std::string& nom : noms) {
    const auto id = journal::IdDuJournal(nom);
    if (id && ReprendreJournal(fd, dossier, nom, *id)) RetirerRestes(fd, *id, noms);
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

bool MemeNomSaufCasse(std::string_view a, std::string_view b) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  const auto bas = [](char32_t c) {
    if (c < 0x80) return static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return utf8 ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), utf8)) : c;
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (bas(Suivant(a, i)) != bas(Suivant(b, j))) return false;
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

// --- FichierDuLot ---

FichierDuLot::FichierDuLot(Lot& lot, std::size_t rang, std::string chemin)
    : lot_(lot), rang_(rang), chemin_(std::move(chemin)) {}

FichierDuLot::~FichierDuLot() {
  if (fd_ >= 0) ::close(fd_);
}

bool FichierDuLot::Ecrire(std::span<const std::uint8_t> octets) {
  if (!lot_.erreur_.empty()) return false;
  if (!EcrireTout(fd_, octets.data(), octets.size())) return Echec(errno);
  taille_ += octets.size();
  return true;
}

bool FichierDuLot::Ecrire(std::string_view texte) {
  return Ecrire({reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()});
}

bool FichierDuLot::Repeter(std::uint8_t octet, std::uint64_t nombre) {
  std::array<std::uint8_t, 65536> bloc;
  bloc.fill(octet);
  while (nombre > 0) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(nombre, bloc.size()));
    if (!Ecrire({bloc.data(), part})) return false;
    nombre -= part;
  }
  return true;
}

bool FichierDuLot::EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets) {
  if (!lot_.erreur_.empty()) return false;
  std::size_t fait = 0;
  while (fait < octets.size()) {
    const ssize_t e = ::pwrite(fd_, octets.data() + fait, octets.size() - fait,
                               static_cast<off_t>(position + fait));
    if (e < 0 && errno == EINTR) continue;
    if (e <= 0) return Echec(e < 0 ? errno : EIO);
    fait += static_cast<std::size_t>(e);
  }
  taille_ = std::max<std::uint64_t>(taille_, position + octets.size());
  return true;
}

// --- Lot ---

Lot::Lot() = default;

Lot::~Lot() {
  for (auto& s : fichiers_) {
    if (s->fd_ >= 0) ::close(s->fd_);
    s->fd_ = -1;
  }
  if (!conclu_) Conclure(false);
  for (auto& d : dossiers_) ::close(d.fd);
}

std::vector<int> Lot::Descripteurs() const {
  std::vector<int> fds;
  for (const auto& d : dossiers_) fds.push_back(d.fd);
  return fds;
}

bool Lot::Noter(const std::string& ligne) {
  if (EcrireTout(journal_, reinterpret_cast<const std::uint8_t*>(ligne.data()), ligne.size()))
    return true;
  Echouer(dossiers_[0].chemin + "/" + journal::NomJournal(id_), errno);
  return false;
}

// The journal is created, locked and given its first lines while the folder is locked,
// so that no other run ever finds it unheld.
bool Lot::CreerJournal(const Dossier& d, const std::string& chemin) {
  for (int essai = 0; essai < 100 && journal_ < 0; ++essai) {
    id_ = Aleatoire();
    journal_ = ::openat(d.fd, journal::NomJournal(id_).c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (journal_ < 0 && errno != EEXIST) break;
  }
  if (journal_ < 0 || ::flock(journal_, LOCK_EX | LOCK_NB) != 0) {
    Echouer(chemin, errno);
    return false;
  }
  return Noter(journal::LigneEntete() +
               journal::LigneDossier(d.id, journal::CheminDe(d.fd, d.chemin)));
}

// A folder enters the lot: the lots that died there are finished or undone first.
bool Lot::Joindre(Dossier& d, const std::string& chemin) {
  if (!Verrouiller(d)) return false;
  ReprendreDossier(d.fd, d.id);
  const bool ok = journal_ >= 0
                      ? Noter(journal::LigneDossier(d.id, journal::CheminDe(d.fd, d.chemin)))
                      : CreerJournal(d, chemin);
  ::flock(d.fd, LOCK_UN);
  return ok;
}

int Lot::DossierDe(const std::string& chemin, std::string& nom) {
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

bool Lot::CibleAcceptable(const std::string& chemin, std::size_t dossier, const std::string& nom) {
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

FichierDuLot* Lot::Ouvrir(const std::string& chemin) {
  if (!erreur_.empty()) return nullptr;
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
  auto s = std::unique_ptr<FichierDuLot>(new FichierDuLot(*this, entrees_.size(), chemin));
  entrees_.push_back(e);
  const std::string temp = journal::NomTemporaire(id_, s->rang_);
  // 0666: the kernel applies the umask, so a new file is born with its final mode.
  s->fd_ = ::openat(dossiers_[e.dossier].fd, temp.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  struct stat st {};
  if (s->fd_ < 0 || ::fstat(s->fd_, &st) != 0) {
    Echouer(chemin, errno);
    if (s->fd_ < 0) entrees_.pop_back();  // the name is someone else's
    return nullptr;
  }
  entrees_.back().nouveau = IdentiteDe(st);
  fichiers_.push_back(std::move(s));
  return fichiers_.back().get();
}

// Folders locked in one order, so that runs naming the same folders never wait on each
// other in a circle.
bool Lot::Verrouiller() {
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

bool Lot::Verrouiller(const Dossier& d) {
  const int e = journal::Verrouiller(d.fd);
  if (e == EINTR) {
    Echouer({}, kInterrompu);
  } else if (e == ETIMEDOUT) {
    Echouer(journal::CheminDe(d.fd, d.chemin), "verrouillé par un autre programme depuis " +
                                                   std::to_string(journal::kAttenteMaxSecondes) +
                                                   " s");
  } else if (e != 0) {
    Echouer(d.chemin, e);
  }
  return e == 0;
}

bool Lot::SynchroniserDossiers() {
  for (const auto& d : dossiers_) {
    if (!journal::SynchroniserDossier(d.fd)) {
      Echouer(d.chemin, errno);
      return false;
    }
  }
  return true;
}

// Under the lock: what target `k` replaces, whose attributes pass to the new file, which
// is then synced.
bool Lot::Relever(std::size_t k) {
  journal::Entree& e = entrees_[k];
  const FichierDuLot& s = *fichiers_[k];
  const int d = dossiers_[e.dossier].fd;
  struct stat st {};
  if (::fstatat(d, e.nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // Made a folder or a device since it was opened: it is not ours to replace.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      Echouer(s.chemin_, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
      return false;
    }
    e.ancien = IdentiteDe(st);
    if (S_ISREG(st.st_mode)) ReprendreAttributs(d, e.nom, st, s.fd_);
  }
  for (std::size_t j = 0; e.ancien.Existe() && j < k; ++j) {
    if (entrees_[j].ancien == e.ancien) {
      Echouer(s.chemin_, "même fichier que " + fichiers_[j]->chemin_);
      return false;
    }
  }
  if (::fsync(s.fd_) != 0) {
    Echouer(s.chemin_, errno);
    return false;
  }
  e.prevu = true;
  return true;
}

// Every file synced, and the journal saying what each replaces, synced with the folders,
// before any change.
bool Lot::Preparer() {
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
bool Lot::PlacerTout() {
  for (std::size_t k = 0; k < entrees_.size(); ++k) {
    const journal::Entree& e = entrees_[k];
    if (!Placer(dossiers_[e.dossier].fd, e, journal::NomTemporaire(id_, k),
                journal::NomMisDeCote(id_, k))) {
      Echouer(fichiers_[k]->chemin_, errno);
      return false;
    }
  }
  for (std::size_t k = 0; k < entrees_.size(); ++k) {
    if (IdentiteDe(dossiers_[entrees_[k].dossier].fd, entrees_[k].nom) != entrees_[k].nouveau) {
      Echouer(fichiers_[k]->chemin_, std::string("un autre fichier de l'ensemble a pris sa place"));
      return false;
    }
  }
  return SynchroniserDossiers();
}

void Lot::Conclure(bool enAvant) {
  conclu_ = true;
  if (journal_ < 0) return;
  ConclureLot(id_, entrees_, Descripteurs(), enAvant);
  if (!enAvant && std::any_of(entrees_.begin(), entrees_.end(), [](auto& e) { return e.prevu; }))
    for (const auto& d : dossiers_) journal::SynchroniserDossier(d.fd);
  // Unlinked before its lock goes with the descriptor: no one finds it unheld.
  ::unlinkat(dossiers_[0].fd, journal::NomJournal(id_).c_str(), 0);
  ::close(journal_);
  journal_ = -1;
}

bool Lot::Valider() {
  if (!erreur_.empty()) return false;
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

void Reprendre(const std::string& dossier) {
  const int fd =
      ::open(dossier.empty() ? "." : dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) return;
  if (::fstat(fd, &st) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
    ReprendreDossier(fd, IdentiteDe(st));
  ::close(fd);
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
