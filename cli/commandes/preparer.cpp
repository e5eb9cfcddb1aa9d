#include "preparer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "chemins.h"
#include "ecriture_disque.h"
#include "interruption.h"
#include "memoires.h"
#include "preparation.h"
#include "sortie.h"
#include "texte.h"
#include "valeurs.h"

namespace eprom::cli {

namespace {

constexpr const char* kProgramme = "wav2eprom-cli preparer";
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

// The terminal's side of a preparation: its messages under the command's name, the
// progress line erased before each.
class SuiviTerminal final : public preparation::Suivi {
 public:
  void Signaler(const std::string& message) override {
    progression_.Effacer();
    kCommande.Signaler(message);
  }
  void Avancer(double fait) override { progression_.Avancer(fait); }
  void EchecEcriture(const Lot& lot) override {
    progression_.Effacer();
    kCommande.EchecEcriture(lot);
  }
  void Finir() { progression_.Finir(); }

 private:
  Progression progression_;
};

int Executer(const OptionsPreparer& o) {
  SuiviTerminal suivi;
  LotDisque lot;
  preparation::Resultat r;
  if (!preparation::Preparer(o.Source, o.Destination, o, lot, suivi, r)) {
    if (Interruption() != 0)
      suivi.Signaler(Echapper(o.Destination) + " : interrompu ; rien n'a été écrit");
    return 1;
  }
  suivi.Finir();
  const TypeMemoire& m = o.Memoire;
  const auto ecrits = r.Echantillons;
  const auto cible = r.Frequence;
  Dire(stdout, "Fréquence : " + std::to_string(cible) +
                   " Hz, durée : " + Virgule(static_cast<double>(ecrits) / cible, 3) +
                   " s, échantillons : " + std::to_string(ecrits) + ", mémoire " +
                   std::string(NomCourt(m)) + " (" + Ko(m.Taille) + " ko) remplie à " +
                   Virgule(100.0 * static_cast<double>(ecrits) / m.Taille, 1) + " %\n");
  if (ecrits > m.Taille) {
    std::fflush(stdout);
    kCommande.Signaler("attention : " + Echapper(o.Destination) + " dure " +
                       Virgule(static_cast<double>(ecrits) / cible, 3) + " s (" +
                       std::to_string(ecrits) + " octets), plus que les " +
                       Virgule(static_cast<double>(m.Taille) / cible, 3) + " s (" +
                       std::to_string(m.Taille) + " octets) d'une " + std::string(NomCourt(m)) +
                       " ; la conversion le tronquera");
  }
  return 0;
}

}  // namespace

int Preparer(std::span<char* const> args) {
  return kCommande.Lancer<OptionsPreparer>(args, LireOptions, [](const OptionsPreparer& options) {
    try {
      Reprendre(DossierDe(options.Destination));
      return Executer(options);
    } catch (const std::exception& e) {
      kCommande.Signaler(e.what());
      return 1;
    }
  });
}

}  // namespace eprom::cli
