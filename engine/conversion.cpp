#include "conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "analyse.h"
#include "apercu.h"
#include "bloc.h"
#include "faconnage.h"
#include "fichiers_eprom.h"
#include "selection.h"
#include "valeurs.h"

namespace eprom {

namespace {

constexpr const char* kErreurConversion = " Erreur de conversion :";

class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

// Reads until `taille` bytes are in or the file ends; one read() stops near 2 GiB.
std::uint64_t LireTout(int fd, std::uint8_t* dest, std::uint64_t taille) {
  std::uint64_t lu = 0;
  while (lu < taille) {
    const ssize_t n = ::read(fd, dest + lu, taille - lu);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    lu += static_cast<std::uint64_t>(n);
  }
  return lu;
}

}  // namespace

bool FaconnerWav(Fenetre& f, Run& run, std::optional<Bloc>& tampon) {
  const EtatSelection& etat = f.Selection();

  if (!etat.FichierValide) {
    run.Erreurs |= bits::kAucuneSelection;
    f.BoiteMessage(
        "Vous devez d'abord sélectionner un fichier\r\nWAV valide avec le bouton [Ouvrir "
        "WAV]\r\n\r\nIl doit avoir le format suivant :\r\nWAV, PCM, 8 bits, non signé, non "
        "compressé.",
        kErreurConversion);
    return false;
  }
  const std::string nom = etat.NomFichierWav;
  const std::uint32_t TailleMem = etat.TailleMem;

  // Non-blocking, so that a FIFO without a writer does not hang the run; anything but a
  // regular file (FIFO, socket, device) cannot be opened as a source.
  Descripteur fichier(::open(nom.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (fichier.Fd() < 0 || ::fstat(fichier.Fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    run.Erreurs |= bits::kOuverture;
    f.BoiteMessage("Impossible d'ouvrir le fichier !", kErreurConversion);
    return false;
  }
  ::fcntl(fichier.Fd(), F_SETFL, O_RDONLY);

  const off_t fin = ::lseek(fichier.Fd(), 0, SEEK_END);
  // A length that cannot be found (a /proc file) means the file cannot be read as it is.
  if (fin < 0) {
    run.Erreurs |= bits::kLecture;
    f.BoiteMessage("Impossible de charger le fichier en mémoire !", kErreurConversion);
    return false;
  }
  // A length that does not fit 32 bits cannot be held in one block.
  if (static_cast<std::uint64_t>(fin) > std::numeric_limits<std::uint32_t>::max()) {
    run.Erreurs |= bits::kMemoire;
    f.BoiteMessage("Impossible de réserver assez de mémoire !", kErreurConversion);
    return false;
  }
  run.TailleFichier = static_cast<std::uint32_t>(fin);
  if (run.TailleFichier < 1024) {
    run.Erreurs |= bits::kTropPetit;
    f.BoiteMessage("Le fichier est trop petit (moins de 1ko)\r\nor la mémoire fait " +
                       Ko(TailleMem) + " ko, elle serait donc\r\npresque vide !",
                   " Conversion abandonnée :");
    EffacerSelection(f);
    return false;
  }

  ::lseek(fichier.Fd(), 0, SEEK_SET);
  tampon.emplace(run.TailleFichier);
  if (!*tampon) {
    run.Erreurs |= bits::kMemoire;
    f.BoiteMessage("Impossible de réserver assez de mémoire !", kErreurConversion);
    return false;
  }
  if (LireTout(fichier.Fd(), tampon->Donnees(), run.TailleFichier) != run.TailleFichier) {
    run.Erreurs |= bits::kLecture;
    f.BoiteMessage("Impossible de charger le fichier en mémoire !", kErreurConversion);
    return false;
  }
  run.Tampon = {tampon->Donnees(), run.TailleFichier};

  f.FermerEcoute();
  f.EffacerRapport();
  AnalyserWav(run, nom, f);
  DessinerApercu(CalculerApercu(run.Tampon, run.DebutDonnees, run.NbEchantillons, TailleMem),
                 f.Apercu());
  if (run.Erreurs != 0) {
    SignalerRefus(f);
    return false;
  }

  if (f.Option(OptionRun::Tronquer)) TronquerDonnees(run, TailleMem, f);
  if (f.Option(OptionRun::VolIn)) EtablirVolume(run, f);
  if (f.Option(OptionRun::VolOut)) DecroitreVolume(run, f);
  return true;
}

std::uint32_t ConvertirWav(Fenetre& f) {
  Run run;
  // The memory chosen when the click came, whatever the window does meanwhile.
  const std::uint32_t TailleMem = f.Selection().TailleMem;
  std::optional<Bloc> tampon;
  if (!FaconnerWav(f, run, tampon)) return run.Erreurs;
  if (!EcrireFichiersEprom(run, TailleMem, f.Option(OptionRun::Ajouter), f)) return run.Erreurs;
  f.OuvrirEcoute();
  return run.Erreurs;
}

}  // namespace eprom
