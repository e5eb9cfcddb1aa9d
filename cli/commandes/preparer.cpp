#include "preparer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "chemins.h"
#include "ecriture.h"
#include "entete_wav.h"
#include "fichiers_eprom.h"
#include "interruption.h"
#include "memoires.h"
#include "nombres.h"
#include "quantification.h"
#include "reechantillonnage.h"
#include "sortie.h"
#include "source_mono.h"
#include "texte.h"
#include "valeurs.h"

namespace {

constexpr const char* kProgramme = "wav2eprom-cli preparer";
constexpr std::uint32_t kFrequenceDefaut = 11025;
constexpr std::size_t kTrames = 65536;  // frames read at a time

constexpr const char* kUsage =
    "Usage : wav2eprom-cli preparer SOURCE SORTIE.wav [--frequence HZ | --ajuster]\n"
    "                       [--memoire TYPE] [--normaliser] [--tramage]\n"
    "Prépare un enregistrement quelconque (WAV 16/24/32 bits, flottant, stéréo, toute\n"
    "fréquence, ou tout format que lit libsndfile) en WAV PCM 8 bits non signé mono.\n"
    "\n"
    "  --frequence HZ  l'horloge du circuit qui jouera la puce, de 3001 à 34999 Hz ; par\n"
    "                  défaut celle de la source si elle est dans cet intervalle, sinon 11025\n"
    "  --ajuster       la plus haute fréquence à laquelle tout le son tient dans la mémoire\n"
    "  --memoire TYPE  type de mémoire (27c64 ... 27c080, ou 8 ... 1024 ko) ; 27c512 par défaut\n"
    "  --normaliser    porte la crête du son final à la pleine échelle\n"
    "  --tramage       ajoute un tramage triangulaire (TPDF) ; sans lui, le silence reste 0x80\n"
    "  -h, --help      cette aide ; --version : le numéro de version\n"
    "\n"
    "La sortie est écrite en entier ou pas du tout ; elle ne peut pas être la source.\n"
    "Code de sortie : 0 si SORTIE.wav a été écrit, 1 sinon, 2 pour une erreur d'utilisation ;\n"
    "Ctrl-C l'interrompt sans rien écrire (130 pour le shell).\n";

constexpr Commande kCommande{kProgramme, kUsage};

}  // namespace

std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsPreparer& o,
                                       Demande& demande) {
  const OptionCommande options[] = {
      {"frequence", "une fréquence en Hz",
       [&](std::string_view v) -> std::optional<std::string> {
         o.Frequence = LireFrequence(v, eprom::kFrequenceMin, eprom::kFrequenceMax);
         if (!o.Frequence) return "fréquence refusée : " + std::string(v) + " (de 3001 à 34999 Hz)";
         return std::nullopt;
       }},
      OptionMemoire([&](const eprom::TypeMemoire& type) { o.Memoire = type; }),
      {"ajuster", "", Poser(o.Ajuster, true)},
      {"normaliser", "", Poser(o.Normaliser, true)},
      {"tramage", "", Poser(o.Tramage, true)},
  };
  Lecture lecture;
  if (auto erreur = LireArguments(args, options, lecture)) return erreur;
  demande = lecture.Quoi;
  if (demande != Demande::Executer) return std::nullopt;
  if (lecture.Positionnels.size() != 2) return "SOURCE et SORTIE.wav sont attendus";
  if (o.Frequence && o.Ajuster) return "--frequence et --ajuster s'excluent";
  o.Source = lecture.Positionnels[0];
  o.Destination = lecture.Positionnels[1];
  if (MemeFichier(o.Destination, o.Source)) return "SORTIE.wav ne peut pas être la source";
  return std::nullopt;
}

namespace {

// Samples out for n frames in: round(n × cible / source).
std::uint64_t Sorties(std::uint64_t n, std::uint64_t source, std::uint64_t cible) {
  return (2 * n * cible + source) / (2 * source);
}

// The top code is 128 + 127: the peak aims there, one step lower with dither, which
// moves a sample by up to one step.
constexpr float kCreteVisee = 127.0f;

// Resampled samples kept from the measuring pass: 32 MiB, over 15 minutes at 8 kHz.
constexpr std::size_t kGardeMax = std::size_t{8} << 20;

// A progress line on a terminal, once the work has lasted a second and looks like
// lasting more than two. Erased before any other message, ended at 100 % on success.
class Progression {
 public:
  void Avancer(double fait) {
    if (!terminal_ || fait <= 0) return;
    const auto maintenant = std::chrono::steady_clock::now();
    const std::chrono::duration<double> ecoule = maintenant - debut_;
    if (ecoule.count() < 1 || ecoule.count() / fait < 2 || maintenant - dernier_ < kPas) return;
    dernier_ = maintenant;
    const int pourcent = std::min(static_cast<int>(fait * 100), 99);
    Dire(stderr, "\r" + std::string(kLigne) + std::to_string(pourcent) + " %");
    affiche_ = true;
  }
  void Effacer() {
    if (!affiche_) return;
    Dire(stderr, "\r" + std::string(std::string_view(kLigne).size() + 6, ' ') + "\r");
    affiche_ = false;
  }
  ~Progression() { Effacer(); }
  void Finir() {
    if (!affiche_) return;
    Dire(stderr, "\r" + std::string(kLigne) + "100 %\n");
    affiche_ = false;
  }

 private:
  static constexpr const char* kLigne = "préparation : ";
  static constexpr std::chrono::milliseconds kPas{200};
  bool terminal_ = ::isatty(STDERR_FILENO) == 1;
  bool affiche_ = false;
  std::chrono::steady_clock::time_point debut_ = std::chrono::steady_clock::now(), dernier_{};
};

class Preparation {
 public:
  explicit Preparation(const OptionsPreparer& o) : o_(o), source_(o.Source) {}
  int Executer();
  void Signaler(const std::string& message);

 private:
  bool Mesurer(std::optional<std::uint32_t> cible);
  bool Mesures(std::uint32_t& cible);
  bool Produire(std::uint32_t cible, float gain);
  bool Relire(std::uint32_t cible, Quantificateur& q);
  bool Ecrire(std::span<const float> sons, Quantificateur& q);
  bool Rembobiner();
  double Avancement(std::int64_t lues) const;
  void Avertir();
  std::uint32_t Ajuster(std::uint64_t n, std::uint32_t source);
  void EchecEcriture();

  const OptionsPreparer& o_;
  SourceMono source_;
  eprom::Lot lot_;
  eprom::FichierDuLot* destination_ = nullptr;
  Progression progression_;
  int passes_ = 1, passe_ = 0;
  std::vector<float> mono_, sons_;
  std::vector<std::uint8_t> octets_;
  std::uint64_t ecrits_ = 0, attendus_ = 0, ecretes_ = 0;
  float crete_ = 0;  // of the resampled signal, once measured
  // The resampled signal of the measuring pass, kept when it is short enough and holds no
  // infinity (which it measured as silence): the output is then quantised from it.
  std::vector<float> garde_;
  bool gardeValide_ = false;
};

void Preparation::Signaler(const std::string& message) {
  progression_.Effacer();
  kCommande.Signaler(message);
}

void Preparation::EchecEcriture() {
  // An interruption is said once, when the run is over.
  if (eprom::Interruption() != 0) return;
  progression_.Effacer();
  kCommande.EchecEcriture(lot_);
}

double Preparation::Avancement(std::int64_t lues) const {
  const std::int64_t total = source_.TramesAnnoncees();
  if (total <= 0) return 0;
  const double f = static_cast<double>(lues) / static_cast<double>(total);
  return (passe_ + std::min(f, 1.0)) / passes_;
}

// The highest rate at which `n` frames fit the memory; 3001 Hz when none does.
std::uint32_t Preparation::Ajuster(std::uint64_t n, std::uint32_t source) {
  const eprom::TypeMemoire& m = o_.Memoire;
  for (std::uint32_t f = eprom::kFrequenceMax; f > eprom::kFrequenceMin; --f)
    if (Sorties(n, source, f) <= m.Taille) return f;
  if (Sorties(n, source, eprom::kFrequenceMin) > m.Taille)
    Signaler("même à 3001 Hz, le son ne tient pas dans " + std::string(eprom::NomCourt(m)) + " (" +
             eprom::Ko(m.Taille) + " ko) ; il sera tronqué à la conversion");
  return eprom::kFrequenceMin;
}

bool Preparation::Rembobiner() {
  ++passe_;
  if (source_.TramesLues() == 0 || source_.Rembobiner()) return true;
  Signaler(source_.Erreur());
  return false;
}

// A pass before the output: the true length (a header may lie) and the peak of what
// will be quantised, the signal as resampled to `cible` when it is given. --ajuster and
// --normaliser need them before the first sample can be written.
bool Preparation::Mesurer(std::optional<std::uint32_t> cible) {
  const auto frequence = static_cast<std::uint32_t>(source_.Frequence());
  std::optional<Reechantillonneur> reech;
  if (cible) reech.emplace(frequence, *cible);
  std::uint64_t rendus = 0;
  float crete = 0;
  bool garder = true;
  garde_.clear();
  const auto noter = [&](std::span<const float> sons) {
    for (const float x : sons) crete = std::max(crete, std::fabs(x));
    rendus += sons.size();
    garder = garder && garde_.size() + sons.size() <= kGardeMax;
    if (garder)
      garde_.insert(garde_.end(), sons.begin(), sons.end());
    else
      garde_ = {};
  };
  // The finite signal is measured: infinities are full scale whatever the gain.
  while (source_.Lire(mono_, kTrames, true)) {
    if (mono_.empty()) break;
    if (lot_.Interrompu()) return false;
    if (reech) {
      reech->Traiter(mono_, sons_);
      noter(sons_);
    }
    progression_.Avancer(Avancement(source_.TramesLues()));
  }
  if (!source_.Erreur().empty()) {
    Signaler(source_.Erreur());
    return false;
  }
  if (!reech) {
    crete_ = source_.Crete();
    return true;
  }
  // The filter's tail, as far as the output keeps it.
  const std::uint64_t attendus =
      Sorties(static_cast<std::uint64_t>(source_.TramesLues()), frequence, *cible);
  reech->Finir(sons_);
  noter(std::span<const float>(sons_).first(
      std::min<std::size_t>(sons_.size(), attendus > rendus ? attendus - rendus : 0)));
  crete_ = crete;
  gardeValide_ = garder && source_.NonFinis() == 0;
  if (!gardeValide_) garde_ = {};
  return true;
}

bool Preparation::Ecrire(std::span<const float> sons, Quantificateur& q) {
  const std::uint64_t reste = attendus_ > ecrits_ ? attendus_ - ecrits_ : 0;
  if (attendus_ != 0 && sons.size() > reste) sons = sons.first(reste);
  octets_.clear();
  q.Traiter(sons, octets_);
  ecrits_ += octets_.size();
  if (ecrits_ > std::numeric_limits<std::uint32_t>::max() - 44) {
    Signaler(eprom::Echapper(o_.Destination) + " : trop long pour un fichier WAV");
    return false;
  }
  return destination_->Ecrire(octets_);
}

// Read, mix, resample and quantise one block at a time: memory stays the same whatever
// the length of the recording.
bool Preparation::Relire(std::uint32_t cible, Quantificateur& q) {
  const auto frequence = static_cast<std::uint32_t>(source_.Frequence());
  std::optional<Reechantillonneur> reech;
  if (cible != frequence) reech.emplace(frequence, cible);
  while (source_.Lire(mono_, kTrames)) {
    if (mono_.empty()) break;
    if (lot_.Interrompu()) return false;
    if (reech) reech->Traiter(mono_, sons_);
    if (!Ecrire(reech ? sons_ : mono_, q)) return false;
    progression_.Avancer(Avancement(source_.TramesLues()));
  }
  if (!source_.Erreur().empty()) {
    Signaler(source_.Erreur());
    return false;
  }
  // Exactly round(frames × cible / source) samples: the filter's tail, cut or padded.
  attendus_ = Sorties(static_cast<std::uint64_t>(source_.TramesLues()), frequence, cible);
  if (reech) {
    reech->Finir(sons_);
    if (!Ecrire(sons_, q)) return false;
  }
  return true;
}

// The output: its header, the samples (read again, or kept from the measuring pass), the
// silence that completes them.
bool Preparation::Produire(std::uint32_t cible, float gain) {
  Quantificateur q(gain, o_.Tramage);
  const EnteteWavSimple vide{};
  if (!destination_->Ecrire(vide)) return false;
  if (gardeValide_) {
    attendus_ = Sorties(static_cast<std::uint64_t>(source_.TramesLues()),
                        static_cast<std::uint32_t>(source_.Frequence()), cible);
    if (lot_.Interrompu() || !Ecrire(garde_, q)) return false;
    garde_ = {};
  } else if (!Relire(cible, q)) {
    return false;
  }
  if (ecrits_ < attendus_) {
    sons_.assign(attendus_ - ecrits_, 0.0f);
    if (!Ecrire(sons_, q)) return false;
  }
  ecretes_ = q.Ecretes();
  const auto n = static_cast<std::uint32_t>(ecrits_);
  EnteteWavSimple entete;
  RemplirEnteteWavSimple(entete, n, cible);
  return destination_->EcrireA(0, entete) && ((n & 1) == 0 || destination_->Repeter(0x80, 1));
}

void Preparation::Avertir() {
  const std::int64_t annoncees = source_.TramesAnnoncees(), lues = source_.TramesLues();
  if (annoncees > lues)
    Signaler("attention : " + eprom::Echapper(o_.Source) + " s'arrête après " +
             Compte(static_cast<std::uint64_t>(lues), "trame") +
             " alors que son en-tête en annonce " + std::to_string(annoncees) +
             " ; la sortie contient ce qui a été lu" +
             (source_.Arret().empty() ? "" : " (" + source_.Arret() + ")"));
  if (source_.NonFinis() > 0) {
    const auto n = static_cast<std::uint64_t>(source_.NonFinis());
    Signaler("attention : " + Compte(n, "échantillon") + " non fini" + Pluriel(n) + " remplacé" +
             Pluriel(n) + " (NaN par le silence, l'infini par la pleine échelle)");
  }
  if (ecretes_ > 0)
    Signaler(
        "attention : " + Compte(ecretes_, "échantillon") + " écrêté" + Pluriel(ecretes_) + " (" +
        Virgule(100.0 * static_cast<double>(ecretes_) / static_cast<double>(ecrits_), 1) + " %)");
}

// The passes before the output that the options need; `cible` becomes the rate that
// --ajuster finds.
bool Preparation::Mesures(std::uint32_t& cible) {
  const auto frequence = static_cast<std::uint32_t>(source_.Frequence());
  // --ajuster reads the length first; --normaliser then measures the peak at the rate
  // chosen, through the resampler when the rate changes.
  const bool mesureLongueur = o_.Ajuster;
  const bool mesureCrete = o_.Normaliser;
  passes_ = 1 + mesureLongueur + mesureCrete;
  if (mesureLongueur) {
    if (!Mesurer(std::nullopt)) return false;
    cible = Ajuster(static_cast<std::uint64_t>(source_.TramesLues()), frequence);
    if (!Rembobiner()) return false;
    if (mesureCrete && cible == frequence) --passes_;  // the peak is already known
  }
  if (mesureCrete && passe_ + 1 < passes_) {
    if (!Mesurer(cible != frequence ? std::optional(cible) : std::nullopt)) return false;
    if (gardeValide_) return true;  // the output comes from what was kept
    if (!Rembobiner()) return false;
  }
  return true;
}

int Preparation::Executer() {
  if (!source_.Ouverte()) {
    Signaler(source_.Erreur());
    return 1;
  }
  destination_ = lot_.Ouvrir(o_.Destination);
  if (!destination_) {
    EchecEcriture();
    return 1;
  }
  const auto frequence = static_cast<std::uint32_t>(source_.Frequence());
  std::uint32_t cible = o_.Frequence.value_or(
      frequence >= eprom::kFrequenceMin && frequence <= eprom::kFrequenceMax ? frequence
                                                                             : kFrequenceDefaut);
  if (!Mesures(cible)) return 1;
  const float gain = o_.Normaliser && crete_ > 0
                         ? (kCreteVisee - (o_.Tramage ? 1.0f : 0.0f)) / (128.0f * crete_)
                         : 1.0f;
  if (!Produire(cible, gain)) {
    if (!lot_.Erreur().empty()) EchecEcriture();
    return 1;
  }
  if (source_.TramesLues() == 0) {
    Signaler(eprom::Echapper(o_.Source) + " : ne contient aucun échantillon ; rien n'a été écrit");
    return 1;
  }
  Avertir();
  if (!lot_.Valider()) {
    EchecEcriture();
    return 1;
  }
  progression_.Finir();
  const eprom::TypeMemoire& m = o_.Memoire;
  Dire(stdout, "Fréquence : " + std::to_string(cible) +
                   " Hz, durée : " + Virgule(static_cast<double>(ecrits_) / cible, 3) +
                   " s, échantillons : " + std::to_string(ecrits_) + ", mémoire " +
                   std::string(eprom::NomCourt(m)) + " (" + eprom::Ko(m.Taille) +
                   " ko) remplie à " + Virgule(100.0 * static_cast<double>(ecrits_) / m.Taille, 1) +
                   " %\n");
  if (ecrits_ > m.Taille) {
    std::fflush(stdout);
    Signaler("attention : " + eprom::Echapper(o_.Destination) + " dure " +
             Virgule(static_cast<double>(ecrits_) / cible, 3) + " s (" + std::to_string(ecrits_) +
             " octets), plus que les " + Virgule(static_cast<double>(m.Taille) / cible, 3) +
             " s (" + std::to_string(m.Taille) + " octets) d'une " +
             std::string(eprom::NomCourt(m)) + " ; la conversion le tronquera");
  }
  return 0;
}

}  // namespace

int Preparer(std::span<char* const> args) {
  return kCommande.Lancer<OptionsPreparer>(args, LireOptions, [](const OptionsPreparer& options) {
    try {
      eprom::Reprendre(DossierDe(options.Destination));
      Preparation preparation(options);
      const int code = preparation.Executer();
      if (code != 0 && eprom::Interruption() != 0)
        preparation.Signaler(eprom::Echapper(options.Destination) +
                             " : interrompu ; rien n'a été écrit");
      return code;
    } catch (const std::exception& e) {
      kCommande.Signaler(e.what());
      return 1;
    }
  });
}
