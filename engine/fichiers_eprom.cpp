#include "fichiers_eprom.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace eprom {

namespace {

void Poser32(EnteteWav& e, std::size_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) e[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Poser16(EnteteWav& e, std::size_t pos, std::uint16_t v) {
  e[pos] = static_cast<std::uint8_t>(v);
  e[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PoserTag(EnteteWav& e, std::size_t pos, const char* tag) {
  std::memcpy(e.data() + pos, tag, std::strlen(tag));
}

// Writes every byte of the buffers, retrying short writes.
bool EcrireTout(int fd, iovec* iov, int n) {
  while (n > 0) {
    const ssize_t ecrit = ::writev(fd, iov, n);
    if (ecrit < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    std::size_t reste = static_cast<std::size_t>(ecrit);
    while (n > 0 && reste >= iov->iov_len) {
      reste -= iov->iov_len;
      ++iov;
      --n;
    }
    if (n > 0) {
      iov->iov_base = static_cast<char*>(iov->iov_base) + reste;
      iov->iov_len -= reste;
    }
  }
  return true;
}

bool EcrireSilence(int fd, std::uint32_t nombre) {
  static const auto kBloc = [] {
    std::array<std::uint8_t, 65536> b;
    b.fill(kSilence);
    return b;
  }();
  while (nombre > 0) {
    const std::uint32_t part = std::min<std::uint32_t>(nombre, kBloc.size());
    iovec v{const_cast<std::uint8_t*>(kBloc.data()), part};
    if (!EcrireTout(fd, &v, 1)) return false;
    nombre -= part;
  }
  return true;
}

// A target that exists must be a regular file the user may write; a read-only file
// is respected even by a user whom the system would let through.
bool CibleRemplacable(const char* nom) {
  struct stat st {};
  if (::lstat(nom, &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  return (st.st_mode & 0222) != 0 && ::access(nom, W_OK) == 0;
}

// A temporary file beside its target, removed unless Garder() is called.
class Temporaire {
 public:
  explicit Temporaire(const char* cible) : nom_(std::string(".") + cible + ".XXXXXX") {
    fd_ = ::mkostemp(nom_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      nom_.clear();
    } else {
      const mode_t masque = ::umask(0);
      ::umask(masque);
      ::fchmod(fd_, 0666 & ~masque);
    }
  }
  ~Temporaire() {
    if (fd_ >= 0) ::close(fd_);
    if (!garde_ && !nom_.empty()) ::unlink(nom_.c_str());
  }
  Temporaire(const Temporaire&) = delete;
  Temporaire& operator=(const Temporaire&) = delete;

  bool Ouvert() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const char* Nom() const { return nom_.c_str(); }
  bool Fermer() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void Garder() { garde_ = true; }

 private:
  std::string nom_;
  int fd_ = -1;
  bool garde_ = false;
};

// How a temporary took its target's place, so that the move can be undone.
enum class Pose { Echec, Nouveau, Echange, Ecrase };

// Moves a temporary onto its target. An existing target is exchanged with it rather
// than renamed over: the earlier file stays under the temporary's name, to be put back
// or removed with it. (Renaming over a file would also make ext4 flush the new data at
// once, which costs more than the whole conversion.)
Pose Poser(Temporaire& t, const char* cible) {
  struct stat st {};
  if (::lstat(cible, &st) != 0) {
    if (::rename(t.Nom(), cible) != 0) return Pose::Echec;
    t.Garder();
    return Pose::Nouveau;
  }
  if (::renameat2(AT_FDCWD, t.Nom(), AT_FDCWD, cible, RENAME_EXCHANGE) == 0) return Pose::Echange;
  if ((errno == EINVAL || errno == ENOSYS) && ::rename(t.Nom(), cible) == 0) {
    t.Garder();  // a file system without exchange: no way back
    return Pose::Ecrase;
  }
  return Pose::Echec;
}

void Defaire(Temporaire& t, const char* cible, Pose pose) {
  if (pose == Pose::Echange)
    ::renameat2(AT_FDCWD, t.Nom(), AT_FDCWD, cible, RENAME_EXCHANGE);
  else if (pose == Pose::Nouveau)
    ::unlink(cible);
}

// Both files or neither: a failure to place the preview puts the earlier image back.
bool Remplacer(Temporaire& bin, Temporaire& wav) {
  const Pose pose = Poser(bin, kFichierBin);
  if (pose == Pose::Echec) return false;
  if (Poser(wav, kFichierWav) == Pose::Echec) {
    Defaire(bin, kFichierBin, pose);
    return false;
  }
  return true;
}

bool Ecrire(Run& run, std::uint32_t TailleMem, bool ajouter, bool& rempli) {
  if (!CibleRemplacable(kFichierBin) || !CibleRemplacable(kFichierWav)) return false;
  Temporaire bin(kFichierBin);
  Temporaire wav(kFichierWav);
  if (!bin.Ouvert() || !wav.Ouvert()) return false;

  std::uint8_t* samples = run.Tampon.data() + run.DebutDonnees;
  const std::uint32_t n = run.NbEchantillons;
  rempli = ajouter && n < TailleMem;
  const std::uint32_t TailleBin = rempli ? TailleMem : n;
  const std::uint32_t silence = TailleBin - n;

  iovec vb{samples, n};
  if (!EcrireTout(bin.Fd(), &vb, 1) || !EcrireSilence(bin.Fd(), silence)) return false;

  EnteteWav entete;
  RemplirEnteteWav(entete, TailleBin, run.FrequenceEch);
  iovec vw[2] = {{entete.data(), entete.size()}, {samples, n}};
  if (!EcrireTout(wav.Fd(), vw, 2) || !EcrireSilence(wav.Fd(), silence)) return false;

  if (!bin.Fermer() || !wav.Fermer()) return false;
  return Remplacer(bin, wav);
}

}  // namespace

void RemplirEnteteWav(EnteteWav& e, std::uint32_t TailleBin, std::uint32_t FrequenceEch) {
  PoserTag(e, 0, "RIFF");
  Poser32(e, 4, TailleBin + 48);
  PoserTag(e, 8, "WAVEfmt ");
  Poser32(e, 16, 16);
  Poser16(e, 20, 1);
  Poser16(e, 22, 1);
  Poser32(e, 24, FrequenceEch);
  Poser32(e, 28, FrequenceEch);
  Poser16(e, 32, 1);
  Poser16(e, 34, 8);
  PoserTag(e, 36, "fact");
  Poser32(e, 40, 4);
  Poser32(e, 44, TailleBin);
  PoserTag(e, 48, "data");
  Poser32(e, 52, TailleBin);
}

bool EcrireFichiersEprom(Run& run, std::uint32_t TailleMem, bool ajouter, Fenetre& f) {
  bool rempli = false;
  if (!Ecrire(run, TailleMem, ajouter, rempli)) {
    run.Erreurs |= bits::kCreation;
    f.BoiteMessage("Impossible d'enregistrer le fichier BIN ou WAV !",
                   " Erreur de création du .BIN et du .WAV :");
    return false;
  }
  if (rempli) f.AjouterLigne("Silence final pour obtenir " + Ko(TailleMem) + " ko.");
  f.AjouterLigne("Conversion du fichier réussie !");
  f.AjouterLigne("");
  f.AjouterLigne("Le fichier créé s'appelle EPROM.BIN, dans le");
  f.AjouterLigne("même répertoire se trouve EPROM.WAV qui simule");
  f.AjouterLigne("le résultat ; pour l'écouter, cliquez sur le bouton");
  f.AjouterLigne("vert du lecteur, à droite ->");
  f.AjouterLigne("");
  return true;
}

}  // namespace eprom
