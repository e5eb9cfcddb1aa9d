#include "ecriture.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace eprom {

namespace {

// The signals that would end a run between two placements; held off for a lot's life.
sigset_t SignauxRetenus() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGHUP);
  sigaddset(&s, SIGPIPE);
  return s;
}

constexpr std::string_view kSuffixeAncien = ".ancien";
// Long target names are cut in temporary names, which must stay under NAME_MAX.
constexpr std::size_t kNomMaxDansTemp = 200;

std::string Aleatoire() {
  std::uint32_t v = 0;
  if (::getrandom(&v, sizeof v, 0) != sizeof v)
    v = static_cast<std::uint32_t>(::getpid()) ^ ::rand();
  char s[9];
  std::snprintf(s, sizeof s, "%08x", v);
  return s;
}

bool EstAncien(std::string_view nom) {
  return nom.size() > kPrefixeTemporaire.size() + kSuffixeAncien.size() &&
         nom.substr(nom.size() - kSuffixeAncien.size()) == kSuffixeAncien;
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

bool Echanger(int dir, const std::string& a, const std::string& b) {
  return ::renameat2(dir, a.c_str(), dir, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool Renommer(int dir, const std::string& de, const std::string& vers) {
  return ::renameat(dir, de.c_str(), dir, vers.c_str()) == 0;
}

// A folder whose file system cannot sync a directory has nothing more to flush.
bool SynchroniserDossier(int fd) {
  if (::fsync(fd) == 0) return true;
  return errno == EINVAL || errno == EROFS;
}

}  // namespace

// --- Sortie ---

Sortie::Sortie(Lot& lot, std::size_t dossier, std::string chemin, std::string nom)
    : lot_(lot), dossier_(dossier), chemin_(std::move(chemin)), nom_(std::move(nom)) {}

Sortie::~Sortie() {
  if (fd_ >= 0) ::close(fd_);
}

bool Sortie::Echec(int erreur) {
  lot_.Echouer(chemin_, erreur);
  return false;
}

bool Sortie::Ecrire(std::span<const std::uint8_t> octets) {
  if (!lot_.erreur_.empty()) return false;
  if (!EcrireTout(fd_, octets.data(), octets.size())) return Echec(errno);
  taille_ += octets.size();
  return true;
}

bool Sortie::Ecrire(std::string_view texte) {
  return Ecrire({reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()});
}

bool Sortie::Repeter(std::uint8_t octet, std::uint64_t nombre) {
  std::array<std::uint8_t, 65536> bloc;
  bloc.fill(octet);
  while (nombre > 0) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(nombre, bloc.size()));
    if (!Ecrire({bloc.data(), part})) return false;
    nombre -= part;
  }
  return true;
}

bool Sortie::EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets) {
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
  for (auto& s : sorties_) {
    if (s->fd_ >= 0) {
      ::close(s->fd_);
      s->fd_ = -1;
    }
    if (s->pose_ == Sortie::Pose::Aucune && !s->temp_.empty())
      ::unlinkat(dossiers_[s->dossier_].fd, s->temp_.c_str(), 0);
  }
  for (auto& d : dossiers_) ::close(d.fd);  // releases the folder locks
  // A signal held off meanwhile is delivered now, with every file whole.
  if (masque_pose_) ::pthread_sigmask(SIG_SETMASK, &masque_, nullptr);
}

void Lot::Echouer(const std::string& chemin, int erreur) {
  Echouer(chemin + " : " + std::strerror(erreur));
}

void Lot::Echouer(const std::string& message) {
  if (erreur_.empty()) erreur_ = message;
}

bool Lot::Interrompu() const {
  sigset_t attente;
  if (::sigpending(&attente) != 0) return false;
  const sigset_t retenus = SignauxRetenus();
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&retenus, sig) == 1 && sigismember(&attente, sig) == 1) return true;
  return false;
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
    if (dossiers_[i].dev == st.st_dev && dossiers_[i].ino == st.st_ino) {
      ::close(fd);
      return static_cast<int>(i);
    }
  }
  dossiers_.push_back({parent, fd, st.st_dev, st.st_ino});
  return static_cast<int>(dossiers_.size() - 1);
}

Sortie* Lot::Ouvrir(const std::string& chemin) {
  if (!erreur_.empty()) return nullptr;
  if (!masque_pose_) {
    const sigset_t retenus = SignauxRetenus();
    ::pthread_sigmask(SIG_BLOCK, &retenus, &masque_);
    masque_pose_ = true;
    // A file-size limit fails the write (E6) instead of killing the program.
    ::signal(SIGXFSZ, SIG_IGN);
  }
  std::string nom;
  const int i = DossierDe(chemin, nom);
  if (i < 0) return nullptr;
  const int dir = dossiers_[i].fd;
  for (const auto& s : sorties_) {
    if (s->dossier_ == static_cast<std::size_t>(i) && s->nom_ == nom) {
      Echouer(chemin + " : nommé deux fois");
      return nullptr;
    }
  }

  struct stat st {};
  if (::fstatat(dir, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      if (!S_ISREG(st.st_mode)) {
        Echouer(chemin, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return nullptr;
      }
      // A read-only file is respected even by a user whom the system would let through.
      if ((st.st_mode & 0222) == 0 || ::faccessat(dir, nom.c_str(), W_OK, 0) != 0) {
        Echouer(chemin, EACCES);
        return nullptr;
      }
    }
  } else if (errno != ENOENT) {
    Echouer(chemin, errno);
    return nullptr;
  }

  auto s = std::unique_ptr<Sortie>(new Sortie(*this, static_cast<std::size_t>(i), chemin, nom));
  const std::string base = std::string(kPrefixeTemporaire) + nom.substr(0, kNomMaxDansTemp) + "~";
  for (int essai = 0; essai < 100; ++essai) {
    s->temp_ = base + Aleatoire();
    // 0666: the kernel applies the umask, so the file is born with its final mode.
    s->fd_ = ::openat(dir, s->temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (s->fd_ < 0) {
      if (errno != EEXIST) break;
      continue;
    }
    // The lock is held while the temporary lives, and another run's cleaning leaves a
    // locked temporary alone. A cleaning that got to it between its creation and our
    // lock has removed it, or is about to: take another name.
    if (::flock(s->fd_, LOCK_EX | LOCK_NB) == 0) {
      struct stat ouvert {};
      struct stat nomme {};
      if (::fstat(s->fd_, &ouvert) != 0) break;
      if (::fstatat(dir, s->temp_.c_str(), &nomme, AT_SYMLINK_NOFOLLOW) == 0 &&
          nomme.st_ino == ouvert.st_ino && nomme.st_dev == ouvert.st_dev)
        break;
    } else if (errno != EWOULDBLOCK) {
      break;
    }
    ::close(s->fd_);
    s->fd_ = -1;
    errno = EEXIST;
  }
  if (s->fd_ < 0) {
    s->temp_.clear();
    Echouer(chemin, errno);
    return nullptr;
  }
  sorties_.push_back(std::move(s));
  return sorties_.back().get();
}

// Temporaries that no live run holds, and old files that a killed run left beside
// their targets. An old file whose target is gone is put back.
void Lot::Nettoyer(const Dossier& d) {
  const int fd = ::dup(d.fd);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  std::vector<std::string> noms;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view nom = e->d_name;
    if (nom.substr(0, kPrefixeTemporaire.size()) == kPrefixeTemporaire) noms.emplace_back(nom);
  }
  ::closedir(dir);
  for (const std::string& nom : noms) {
    if (std::any_of(sorties_.begin(), sorties_.end(), [&](const auto& s) {
          return &dossiers_[s->dossier_] == &d && (s->temp_ == nom || s->ancien_ == nom);
        }))
      continue;
    struct stat st {};
    if (::fstatat(d.fd, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (EstAncien(nom)) {
      const std::string cible =
          nom.substr(kPrefixeTemporaire.size(),
                     nom.size() - kPrefixeTemporaire.size() - kSuffixeAncien.size());
      struct stat sc {};
      if (::fstatat(d.fd, cible.c_str(), &sc, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        Renommer(d.fd, nom, cible);
      else
        ::unlinkat(d.fd, nom.c_str(), 0);
      continue;
    }
    const int f = ::openat(d.fd, nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) {
      // Our temporaries are always readable by their owner: this one is an old file.
      if (errno == EACCES) ::unlinkat(d.fd, nom.c_str(), 0);
      continue;
    }
    if (::flock(f, LOCK_EX | LOCK_NB) == 0) ::unlinkat(d.fd, nom.c_str(), 0);
    ::close(f);
  }
}

// Puts one temporary in its target's place, keeping the replaced file reachable until
// the whole lot is placed: by exchange where the file system can, else by a hard link,
// else by moving it aside under a name the next run recognises.
bool Lot::Placer(Sortie& s) {
  const int dir = dossiers_[s.dossier_].fd;
  struct stat st {};
  if (::fstatat(dir, s.nom_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return false;
    if (::renameat2(dir, s.temp_.c_str(), dir, s.nom_.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) return false;
      if (!Renommer(dir, s.temp_, s.nom_)) return false;
    }
    s.pose_ = Sortie::Pose::Nouveau;
    return true;
  }
  if (Echanger(dir, s.temp_, s.nom_)) {
    s.ancien_ = s.temp_;  // the replaced file now bears the temporary's name
    s.pose_ = Sortie::Pose::Echange;
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;

  const std::string lien =
      std::string(kPrefixeTemporaire) + s.nom_.substr(0, kNomMaxDansTemp) + "~" + Aleatoire();
  if (::linkat(dir, s.nom_.c_str(), dir, lien.c_str(), 0) == 0) {
    if (!Renommer(dir, s.temp_, s.nom_)) {
      const int e = errno;
      ::unlinkat(dir, lien.c_str(), 0);
      errno = e;
      return false;
    }
    s.ancien_ = lien;
    s.pose_ = Sortie::Pose::Lien;
    return true;
  }
  const std::string aside = std::string(kPrefixeTemporaire) + s.nom_ + std::string(kSuffixeAncien);
  if (!Renommer(dir, s.nom_, aside)) return false;
  if (!Renommer(dir, s.temp_, s.nom_)) {
    const int e = errno;
    Renommer(dir, aside, s.nom_);
    errno = e;
    return false;
  }
  s.ancien_ = aside;
  s.pose_ = Sortie::Pose::Deplace;
  return true;
}

void Lot::Defaire(Sortie& s) {
  const int dir = dossiers_[s.dossier_].fd;
  switch (s.pose_) {
    case Sortie::Pose::Nouveau:
      ::unlinkat(dir, s.nom_.c_str(), 0);
      s.temp_.clear();
      break;
    case Sortie::Pose::Echange:
      Echanger(dir, s.temp_, s.nom_);
      break;
    case Sortie::Pose::Lien:
    case Sortie::Pose::Deplace:
      // The old file takes its name back in one step; the new one goes with it.
      Renommer(dir, s.ancien_, s.nom_);
      s.temp_.clear();
      break;
    case Sortie::Pose::Aucune:
      break;
  }
  s.ancien_.clear();
  s.pose_ = Sortie::Pose::Aucune;
}

bool Lot::Valider() {
  if (!erreur_.empty()) return false;
  for (auto& s : sorties_) {
    if (::fsync(s->fd_) != 0) {
      Echouer(s->chemin_, errno);
      return false;
    }
  }
  // Folders locked in one order, so that runs naming the same folders never wait on
  // each other in a circle.
  std::vector<Dossier*> ordre;
  for (auto& d : dossiers_) ordre.push_back(&d);
  std::sort(ordre.begin(), ordre.end(), [](const Dossier* a, const Dossier* b) {
    return a->dev != b->dev ? a->dev < b->dev : a->ino < b->ino;
  });
  for (Dossier* d : ordre) {
    while (::flock(d->fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        Echouer(d->chemin, errno);
        return false;
      }
    }
    Nettoyer(*d);
  }
  if (Interrompu()) {
    Echouer("interrompu par un signal : aucun fichier n'a été remplacé");
    return false;
  }

  bool ok = true;
  std::size_t poses = 0;
  for (; poses < sorties_.size(); ++poses) {
    if (!Placer(*sorties_[poses])) {
      Echouer(sorties_[poses]->chemin_, errno);
      ok = false;
      break;
    }
  }
  for (std::size_t i = 0; ok && i < dossiers_.size(); ++i) {
    if (!SynchroniserDossier(dossiers_[i].fd)) {
      Echouer(dossiers_[i].chemin, errno);
      ok = false;
    }
  }
  if (!ok) {
    while (poses > 0) Defaire(*sorties_[--poses]);
    for (auto& d : dossiers_) SynchroniserDossier(d.fd);
    return false;
  }
  for (auto& s : sorties_) {
    if (!s->ancien_.empty()) ::unlinkat(dossiers_[s->dossier_].fd, s->ancien_.c_str(), 0);
    s->ancien_.clear();
  }
  return true;
}

}  // namespace eprom
