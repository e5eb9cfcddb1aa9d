#include "preparer.h"

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "chemins.h"
#include "ecriture.h"
#include "entete_wav.h"
#include "fichiers_eprom.h"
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
    "  --frequence HZ  fréquence voulue, de 3001 à 34999 Hz ; par défaut celle de la source\n"
    "                  si elle est dans cet intervalle, sinon 11025 Hz\n"
    "  --ajuster       la plus haute fréquence à laquelle tout le son tient dans la mémoire\n"
    "  --memoire TYPE  type de mémoire (27c64 ... 27c080, ou 8 ... 1024 ko) ; 27c512 par défaut\n"
    "  --normaliser    porte le crête à la pleine échelle avant la conversion en 8 bits\n"
    "  --tramage       ajoute un tramage triangulaire (TPDF) ; sans lui, le silence reste 0x80\n"
    "\n"
    "La sortie est écrite en entier ou pas du tout ; elle ne peut pas être la source.\n"
    "Code de sortie : 0 si SORTIE.wav a été écrit, 1 sinon, 2 pour une erreur d'utilisation.\n";

constexpr Commande kCommande{kProgramme, kUsage};

// An option that takes a value; `valeur` is null when it is missing.
std::optional<std::string> OptionAValeur(std::string_view a, const std::string_view* valeur,
                                         OptionsPreparer& o) {
  if (a == "--frequence") {
    if (!valeur) return "--frequence attend une fréquence en Hz";
    o.Frequence = LireFrequence(*valeur, eprom::kFrequenceMin, eprom::kFrequenceMax);
    if (!o.Frequence)
      return "fréquence refusée : " + std::string(*valeur) + " (de 3001 à 34999 Hz)";
  } else {
    if (!valeur) return "--memoire attend un type de mémoire";
    const auto type = eprom::TrouverTypeMemoire(*valeur);
    if (!type) return "type de mémoire inconnu : " + std::string(*valeur);
    o.Memoire = *type;
  }
  return std::nullopt;
}

bool* Drapeau(std::string_view a, OptionsPreparer& o) {
  if (a == "--ajuster") return &o.Ajuster;
  if (a == "--normaliser") return &o.Normaliser;
  if (a == "--tramage") return &o.Tramage;
  return nullptr;
}

}  // namespace

std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsPreparer& o,
                                       bool& aide) {
  std::vector<std::string> positionnels;
  const auto valeur = [&](std::string_view a, const std::string_view* v) {
    return OptionAValeur(a, v, o);
  };
  const auto drapeau = [&](std::string_view a) {
    bool* d = Drapeau(a, o);
    if (d) *d = true;
    return d != nullptr;
  };
  if (auto erreur =
          LireArguments(args, {"--frequence", "--memoire"}, valeur, drapeau, positionnels, aide))
    return erreur;
  if (aide) return std::nullopt;
  if (positionnels.size() != 2) return "SOURCE et SORTIE.wav sont attendus";
  if (o.Frequence && o.Ajuster) return "--frequence et --ajuster s'excluent";
  o.Source = positionnels[0];
  o.Destination = positionnels[1];
  if (MemeFichier(o.Destination, o.Source)) return "SORTIE.wav ne peut pas être la source";
  return std::nullopt;
}

namespace {

// Samples out for n frames in: round(n × cible / source).
std::uint64_t Sorties(std::uint64_t n, std::uint64_t source, std::uint64_t cible) {
  return (2 * n * cible + source) / (2 * source);
}

// The highest rate at which `n` frames fit the memory; 3001 Hz when none does.
std::uint32_t Ajuster(std::uint64_t n, std::uint32_t source, const eprom::TypeMemoire& m) {
  for (std::uint32_t f = eprom::kFrequenceMax; f > eprom::kFrequenceMin; --f)
    if (Sorties(n, source, f) <= m.Taille) return f;
  if (Sorties(n, source, eprom::kFrequenceMin) > m.Taille)
    kCommande.Signaler("même à 3001 Hz, le son ne tient pas dans " +
                       std::string(eprom::NomCourt(m)) + " (" + eprom::Ko(m.Taille) +
                       " ko) ; il sera tronqué à la conversion");
  return eprom::kFrequenceMin;
}

// A progress line on a terminal, once the work has lasted a second and looks like
// lasting more than two.
class Progression {
 public:
  void Avancer(double fait) {
    if (!terminal_ || fait <= 0) return;
    const auto maintenant = std::chrono::steady_clock::now();
    const std::chrono::duration<double> ecoule = maintenant - debut_;
    if (ecoule.count() < 1 || ecoule.count() / fait < 2 || maintenant - dernier_ < kPas) return;
    dernier_ = maintenant;
    Dire(stderr,
         "\rpréparation : " + std::to_string(static_cast<int>(std::min(fait, 1.0) * 100)) + " %");
    affiche_ = true;
  }
  ~Progression() {
    if (affiche_) Dire(stderr, "\rpréparation : 100 %\n");
  }

 private:
  static constexpr std::chrono::milliseconds kPas{200};
  bool terminal_ = ::isatty(STDERR_FILENO) == 1;
  bool affiche_ = false;
  std::chrono::steady_clock::time_point debut_ = std::chrono::steady_clock::now(), dernier_{};
};

class Preparation {
 public:
  explicit Preparation(const OptionsPreparer& o) : o_(o), source_(o.Source) {}
  int Executer();

 private:
  bool Mesurer();
  bool Produire(std::uint32_t cible, float gain);
  bool Ecrire(std::span<const float> sons, Quantificateur& q);
  double Avancement(std::int64_t lues) const;
  void Avertir() const;

  const OptionsPreparer& o_;
  SourceMono source_;
  eprom::Lot lot_;
  eprom::FichierDuLot* destination_ = nullptr;
  Progression progression_;
  bool deuxPasses_ = false;
  int passe_ = 0;
  std::vector<float> mono_, sons_;
  std::vector<std::uint8_t> octets_;
  std::uint64_t ecrits_ = 0, attendus_ = 0, ecretes_ = 0;
};

double Preparation::Avancement(std::int64_t lues) const {
  const std::int64_t total = source_.TramesAnnoncees();
  if (total <= 0) return 0;
  const double f = static_cast<double>(lues) / static_cast<double>(total);
  return deuxPasses_ ? (passe_ + f) / 2 : f;
}

// The first of two passes: the true length (a header may lie) and the peak, which
// --ajuster and --normaliser need before the first sample can be written.
bool Preparation::Mesurer() {
  while (source_.Lire(mono_, kTrames)) {
    if (mono_.empty()) return true;
    if (lot_.Interrompu()) return false;
    progression_.Avancer(Avancement(source_.TramesLues()));
  }
  kCommande.Signaler(source_.Erreur());
  return false;
}

bool Preparation::Ecrire(std::span<const float> sons, Quantificateur& q) {
  const std::uint64_t reste = attendus_ > ecrits_ ? attendus_ - ecrits_ : 0;
  if (attendus_ != 0 && sons.size() > reste) sons = sons.first(reste);
  octets_.clear();
  q.Traiter(sons, octets_);
  ecrits_ += octets_.size();
  if (ecrits_ > std::numeric_limits<std::uint32_t>::max() - 44) {
    kCommande.Signaler(eprom::Echapper(o_.Destination) + " : trop long pour un fichier WAV");
    return false;
  }
  return destination_->Ecrire(octets_);
}

// Read, mix, resample, quantise and write, one block at a time: memory stays the same
// whatever the length of the recording.
bool Preparation::Produire(std::uint32_t cible, float gain) {
  const auto frequence = static_cast<std::uint32_t>(source_.Frequence());
  std::optional<Reechantillonneur> reech;
  if (cible != frequence) reech.emplace(frequence, cible);
  Quantificateur q(gain, o_.Tramage);
  const EnteteWavSimple vide{};
  if (!destination_->Ecrire(vide)) return false;
  while (source_.Lire(mono_, kTrames)) {
    if (mono_.empty()) break;
    if (lot_.Interrompu()) return false;
    if (reech) reech->Traiter(mono_, sons_);
    if (!Ecrire(reech ? sons_ : mono_, q)) return false;
    progression_.Avancer(Avancement(source_.TramesLues()));
  }
  if (!source_.Erreur().empty()) {
    kCommande.Signaler(source_.Erreur());
    return false;
  }
  // Exactly round(frames × cible / source) samples: the filter's tail, cut or padded.
  attendus_ = Sorties(static_cast<std::uint64_t>(source_.TramesLues()), frequence, cible);
  if (reech) {
    reech->Finir(sons_);
    if (!Ecrire(sons_, q)) return false;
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

void Preparation::Avertir() const {
  const std::int64_t annoncees = source_.TramesAnnoncees(), lues = source_.TramesLues();
  if (annoncees > lues)
    kCommande.Signaler("attention : " + eprom::Echapper(o_.Source) + " s'arrête après " +
                       std::to_string(lues) + " trames alors que son en-tête en annonce " +
                       std::to_string(annoncees) + " ; la sortie contient ce qui a été lu" +
                       (source_.Arret().empty() ? "" : " (" + source_.Arret() + ")"));
  if (source_.NonFinis() > 0)
    kCommande.Signaler(
        "attention : " + std::to_string(source_.NonFinis()) +
        " échantillons non finis remplacés (NaN par le silence, l'infini par la pleine "
        "échelle)");
  if (ecretes_ > 0)
    kCommande.Signaler(
        "attention : " + std::to_string(ecretes_) + " échantillons écrêtés (" +
        Virgule(100.0 * static_cast<double>(ecretes_) / static_cast<double>(ecrits_), 1) + " %)");
}

int Preparation::Executer() {
  if (!source_.Ouverte()) {
    kCommande.Signaler(source_.Erreur());
    return 1;
  }
  destination_ = lot_.Ouvrir(o_.Destination);
  if (!destination_) {
    kCommande.Signaler("impossible d'écrire " + eprom::Echapper(lot_.Erreur()));
    return 1;
  }
  const auto frequence = static_cast<std::uint32_t>(source_.Frequence());
  std::uint32_t cible = o_.Frequence.value_or(
      frequence >= eprom::kFrequenceMin && frequence <= eprom::kFrequenceMax ? frequence
                                                                             : kFrequenceDefaut);
  float gain = 1.0f;
  deuxPasses_ = o_.Ajuster || o_.Normaliser;
  if (deuxPasses_) {
    if (!Mesurer()) return 1;
    if (o_.Ajuster)
      cible = Ajuster(static_cast<std::uint64_t>(source_.TramesLues()), frequence, o_.Memoire);
    if (o_.Normaliser && source_.Crete() > 0) gain = 1.0f / source_.Crete();
    if (source_.TramesLues() > 0 && !source_.Rembobiner()) {
      kCommande.Signaler(source_.Erreur());
      return 1;
    }
    passe_ = 1;
  }
  if (!Produire(cible, gain)) {
    if (!lot_.Erreur().empty())
      kCommande.Signaler("impossible d'écrire " + eprom::Echapper(lot_.Erreur()));
    return 1;
  }
  if (source_.TramesLues() == 0) {
    kCommande.Signaler(eprom::Echapper(o_.Source) +
                       " ne contient aucun échantillon : rien n'a été écrit");
    return 1;
  }
  Avertir();
  if (!lot_.Valider()) {
    kCommande.Signaler("impossible d'écrire " + eprom::Echapper(lot_.Erreur()));
    return 1;
  }
  const eprom::TypeMemoire& m = o_.Memoire;
  Dire(stdout, "Fréquence : " + std::to_string(cible) +
                   " Hz, durée : " + Virgule(static_cast<double>(ecrits_) / cible, 3) +
                   " s, échantillons : " + std::to_string(ecrits_) + ", mémoire " +
                   std::string(eprom::NomCourt(m)) + " (" + eprom::Ko(m.Taille) +
                   " ko) remplie à " + Virgule(100.0 * static_cast<double>(ecrits_) / m.Taille, 1) +
                   " %\n");
  return 0;
}

}  // namespace

int Preparer(int argc, char** argv) {
  return kCommande.Lancer<OptionsPreparer>(argc, argv, LireOptions,
                                           [](const OptionsPreparer& options) {
                                             try {
                                               eprom::Reprendre(DossierDe(options.Destination));
                                               Preparation preparation(options);
                                               return preparation.Executer();
                                             } catch (const std::exception& e) {
                                               kCommande.Signaler(e.what());
                                               return 1;
                                             }
                                           });
}
