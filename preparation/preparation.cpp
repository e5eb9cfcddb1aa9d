#include "preparation.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "entete_wav.h"
#include "interruption.h"
#include "quantification.h"
#include "reechantillonnage.h"
#include "source_mono.h"
#include "texte.h"
#include "valeurs.h"

namespace eprom::preparation {

namespace {

constexpr std::uint32_t kFrequenceDefaut = 11025;
constexpr std::size_t kTrames = 65536;  // frames read at a time

// Samples out for n frames in: round(n × cible / source).
std::uint64_t Sorties(std::uint64_t n, std::uint64_t source, std::uint64_t cible) {
  return (2 * n * cible + source) / (2 * source);
}

// The top code is 128 + 127: the peak aims there, one step lower with dither, which
// moves a sample by up to one step.
constexpr float kCreteVisee = 127.0f;

// Resampled samples kept from the measuring pass: 32 MiB, over 15 minutes at 8 kHz.
constexpr std::size_t kGardeMax = std::size_t{8} << 20;

// The source read a few blocks ahead on a thread of its own, after the first block, while
// the caller resamples and writes: the same blocks in the same order as reading in line,
// which it does for a one-block source or on one core. The source's counts are read once
// Suivant has returned false.
class Avance {
 public:
  Avance(SourceMono& source, bool infiniNul) : source_(source), infiniNul_(infiniNul) {}
  ~Avance() { Arreter(); }
  Avance(const Avance&) = delete;
  Avance& operator=(const Avance&) = delete;

  // The next block into `bloc` with the frames read and gone past once it is read; false
  // at the end (`bloc` empty) or on an error.
  bool Suivant(std::vector<float>& bloc, std::int64_t& lues, std::int64_t& parcourues) {
    if (!fil_.joinable()) {
      const bool ok = source_.Lire(bloc, kTrames, infiniNul_);
      lues = source_.TramesLues();
      parcourues = source_.Parcourues();
      // A source longer than a block reads on, ahead, from the second one.
      if (ok && bloc.size() == kTrames && !lance_ && CoeursDisponibles() > 1) {
        lance_ = true;
        fil_ = std::thread([this] { Lire(); });
      }
      return ok && !bloc.empty();
    }
    std::unique_lock verrou(m_);
    prets_.wait(verrou, [&] { return !pleins_.empty(); });
    Bloc b = std::move(pleins_.front());
    pleins_.pop_front();
    if (bloc.capacity() > 0) vides_.push_back(std::move(bloc));
    libre_.notify_one();
    verrou.unlock();
    bloc = std::move(b.Sons);
    lues = b.Lues;
    parcourues = b.Parcourues;
    if (!b.Ok || bloc.empty()) {
      Arreter();
      return false;
    }
    return true;
  }

 private:
  struct Bloc {
    std::vector<float> Sons;
    std::int64_t Lues = 0, Parcourues = 0;
    bool Ok = true;
  };
  static constexpr std::size_t kAvance = 3;  // blocks read ahead at most

  void Lire() {
    for (;;) {
      std::vector<float> sons;
      {
        std::unique_lock verrou(m_);
        libre_.wait(verrou, [&] { return arret_ || pleins_.size() < kAvance; });
        if (arret_) return;
        if (!vides_.empty()) {
          sons = std::move(vides_.back());
          vides_.pop_back();
        }
      }
      Bloc b{std::move(sons)};
      b.Ok = source_.Lire(b.Sons, kTrames, infiniNul_);
      b.Lues = source_.TramesLues();
      b.Parcourues = source_.Parcourues();
      const bool fin = !b.Ok || b.Sons.empty();
      {
        const std::lock_guard verrou(m_);
        pleins_.push_back(std::move(b));
      }
      prets_.notify_one();
      if (fin) return;
    }
  }

  void Arreter() {
    if (!fil_.joinable()) return;
    {
      const std::lock_guard verrou(m_);
      arret_ = true;
    }
    libre_.notify_one();
    fil_.join();
  }

  SourceMono& source_;
  const bool infiniNul_;
  std::mutex m_;
  std::condition_variable prets_, libre_;
  std::deque<Bloc> pleins_;
  std::vector<std::vector<float>> vides_;
  bool arret_ = false;
  bool lance_ = false;  // the thread, once started, is never started again
  std::thread fil_;
};

class Preparation {
 public:
  Preparation(const std::string& source, const std::string& destination, const Reglages& r,
              Lot& lot, Suivi& suivi)
      : source_(source),
        chemin_(source),
        destination_(destination),
        o_(r),
        lot_(lot),
        suivi_(suivi) {}
  bool Executer(Resultat& resultat);

 private:
  bool Mesurer(std::optional<std::uint32_t> cible);
  bool Mesures(std::uint32_t& cible);
  bool Produire(std::uint32_t cible, float gain);
  bool Relire(std::uint32_t cible, Quantificateur& q);
  bool Ecrire(std::span<const float> sons, Quantificateur& q);
  bool Rembobiner();
  void Rogner();
  double Avancement(std::int64_t lues) const;
  void Avertir();
  std::uint32_t Ajuster(std::uint64_t n, std::uint32_t source);
  void EchecEcriture();

  void Signaler(const std::string& message) { suivi_.Signaler(message); }

  SourceMono source_;
  const std::string &chemin_, &destination_;
  const Reglages& o_;
  Lot& lot_;
  Suivi& suivi_;
  FichierDuLot* sortie_ = nullptr;
  int passes_ = 1, passe_ = 0;
  std::vector<float> mono_, sons_;
  std::vector<std::uint8_t> octets_;
  std::uint64_t ecrits_ = 0, attendus_ = 0, ecretes_ = 0;
  int creteCode_ = 0;
  // Rogner: the peak of each block of kBloc frames of the first pass, and the window kept.
  static constexpr std::int64_t kBloc = 256;
  std::vector<float> blocs_;
  std::int64_t debut_ = 0, fin_ = 0, total_ = 0;
  float crete_ = 0;  // of the resampled signal, once measured
  // The resampled signal of the measuring pass, kept when it is short enough and holds no
  // infinity (which it measured as silence): the output is then quantised from it.
  std::vector<float> garde_;
  bool gardeValide_ = false;
};

void Preparation::EchecEcriture() {
  // An interruption is said once, by the front end, when the run is over.
  if (Interruption() != 0) return;
  suivi_.EchecEcriture(lot_);
}

// The window Rogner keeps, from the peaks of the blocks.
void Preparation::Rogner() {
  const std::int64_t n = source_.TramesLues();
  const float crete = source_.Crete();
  debut_ = 0;
  fin_ = n;
  if (crete <= 0) return;  // silence throughout: nothing tells sound from silence
  const float seuil = kSeuilRogner * crete;
  const auto fort = [&](float m) { return m >= seuil; };
  const auto premier = std::find_if(blocs_.begin(), blocs_.end(), fort);
  const auto dernier = std::find_if(blocs_.rbegin(), blocs_.rend(), fort);
  const auto marge = static_cast<std::int64_t>(std::lround(kMargeRogner * source_.Frequence()));
  debut_ = std::max<std::int64_t>(0, (premier - blocs_.begin()) * kBloc - marge);
  fin_ = std::min<std::int64_t>(n, (blocs_.rend() - dernier) * kBloc + marge);
  blocs_ = {};
  source_.Restreindre(debut_, fin_);
}

double Preparation::Avancement(std::int64_t lues) const {
  const std::int64_t total = source_.TramesAnnoncees();
  if (total <= 0) return 0;
  const double f = static_cast<double>(lues) / static_cast<double>(total);
  return (passe_ + std::min(f, 1.0)) / passes_;
}

// The highest rate at which `n` frames fit the memory; 3001 Hz when none does.
std::uint32_t Preparation::Ajuster(std::uint64_t n, std::uint32_t source) {
  const TypeMemoire& m = o_.Memoire;
  for (std::uint32_t f = kFrequenceMax; f > kFrequenceMin; --f)
    if (Sorties(n, source, f) <= m.Taille) return f;
  if (Sorties(n, source, kFrequenceMin) > m.Taille)
    Signaler("même à 3001 Hz, le son ne tient pas dans " + std::string(NomCourt(m)) + " (" +
             Ko(m.Taille) + " ko) ; il sera tronqué à la conversion");
  return kFrequenceMin;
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
  std::int64_t lues = 0, parcourues = 0;
  for (Avance avance(source_, true); avance.Suivant(mono_, lues, parcourues);) {
    if (lot_.Interrompu()) return false;
    if (reech) {
      reech->Traiter(mono_, sons_);
      noter(sons_);
    } else if (o_.Rogner) {
      // The first pass, which reads the whole file.
      std::int64_t k = lues - static_cast<std::int64_t>(mono_.size());
      blocs_.resize(static_cast<std::size_t>((lues + kBloc - 1) / kBloc));
      for (const float x : mono_) {
        float& m = blocs_[static_cast<std::size_t>(k++ / kBloc)];
        m = std::max(m, std::fabs(x));
      }
    }
    suivi_.Avancer(Avancement(parcourues));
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
  for (const std::uint8_t b : octets_) creteCode_ = std::max(creteCode_, std::abs(b - 0x80));
  ecrits_ += octets_.size();
  if (ecrits_ > std::numeric_limits<std::uint32_t>::max() - 44) {
    Signaler(Echapper(destination_) + " : trop long pour un fichier WAV");
    return false;
  }
  return sortie_->Ecrire(octets_);
}

// Read, mix, resample and quantise one block at a time: memory stays the same whatever
// the length of the recording.
bool Preparation::Relire(std::uint32_t cible, Quantificateur& q) {
  const auto frequence = static_cast<std::uint32_t>(source_.Frequence());
  std::optional<Reechantillonneur> reech;
  if (cible != frequence) reech.emplace(frequence, cible);
  std::int64_t lues = 0, parcourues = 0;
  for (Avance avance(source_, false); avance.Suivant(mono_, lues, parcourues);) {
    if (lot_.Interrompu()) return false;
    if (reech) reech->Traiter(mono_, sons_);
    if (!Ecrire(reech ? sons_ : mono_, q)) return false;
    suivi_.Avancer(Avancement(parcourues));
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
  if (!sortie_->Ecrire(vide)) return false;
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
  return sortie_->EcrireA(0, entete) && ((n & 1) == 0 || sortie_->Repeter(0x80, 1));
}

void Preparation::Avertir() {
  // With --rogner, the last pass stops where the window ends: the first read the file.
  const std::int64_t annoncees = source_.TramesAnnoncees();
  const std::int64_t lues = o_.Rogner ? total_ : source_.TramesLues();
  if (!source_.AnnonceExacte() && !source_.Arret().empty())
    Signaler("attention : " + Echapper(chemin_) + " s'arrête après " +
             Compte(static_cast<std::uint64_t>(lues), "trame") + " (" + source_.Arret() +
             ") ; la sortie contient ce qui a été lu");
  else if (annoncees > lues && source_.AnnonceExacte())
    Signaler("attention : " + Echapper(chemin_) + " s'arrête après " +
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
  // --rogner finds the window in the same first pass, from the whole file's peak, which
  // lies in the window.
  const bool mesureLongueur = o_.Ajuster || o_.Rogner;
  const bool mesureCrete = o_.Normaliser;
  passes_ = 1 + mesureLongueur + mesureCrete;
  if (mesureLongueur) {
    if (!Mesurer(std::nullopt)) return false;
    debut_ = 0;
    fin_ = total_ = source_.TramesLues();
    if (o_.Rogner) Rogner();
    if (o_.Ajuster) cible = Ajuster(static_cast<std::uint64_t>(fin_ - debut_), frequence);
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

bool Preparation::Executer(Resultat& resultat) {
  if (!source_.Ouverte()) {
    Signaler(source_.Erreur());
    return false;
  }
  sortie_ = lot_.Ouvrir(destination_);
  if (!sortie_) {
    EchecEcriture();
    return false;
  }
  const auto frequence = static_cast<std::uint32_t>(source_.Frequence());
  std::uint32_t cible = o_.Frequence.value_or(
      frequence >= kFrequenceMin && frequence <= kFrequenceMax ? frequence : kFrequenceDefaut);
  if (!Mesures(cible)) return false;
  const float gain = o_.Normaliser && crete_ > 0
                         ? (kCreteVisee - (o_.Tramage ? 1.0f : 0.0f)) / (128.0f * crete_)
                         : 1.0f;
  if (!Produire(cible, gain)) {
    if (!lot_.Erreur().empty()) EchecEcriture();
    return false;
  }
  if (source_.TramesLues() == 0) {
    Signaler(Echapper(chemin_) + " : ne contient aucun échantillon ; rien n'a été écrit");
    return false;
  }
  Avertir();
  if (!lot_.Valider()) {
    EchecEcriture();
    return false;
  }
  resultat.Frequence = cible;
  resultat.Echantillons = ecrits_;
  resultat.Crete = creteCode_;
  if (o_.Rogner) {
    const double f = frequence;
    resultat.RogneDebut = static_cast<double>(debut_) / f;
    resultat.RogneFin = static_cast<double>(total_ - fin_) / f;
  }
  return true;
}

}  // namespace

std::string Resume(const Reglages& o, const Resultat& r) {
  const TypeMemoire& m = o.Memoire;
  const auto n = static_cast<double>(r.Echantillons);
  std::string s;
  if (o.Rogner)
    s = "Silence rogné : " + Virgule(r.RogneDebut, 3) + " s au début, " + Virgule(r.RogneFin, 3) +
        " s à la fin\n";
  return s + "Fréquence : " + std::to_string(r.Frequence) +
         " Hz, durée : " + Virgule(n / r.Frequence, 3) +
         " s, échantillons : " + std::to_string(r.Echantillons) + ", mémoire " +
         std::string(NomCourt(m)) + " (" + Ko(m.Taille) + " ko) remplie à " +
         Virgule(100.0 * n / m.Taille, 1) + " %\n";
}

std::string Depassement(const std::string& nom, const Reglages& o, const Resultat& r) {
  const TypeMemoire& m = o.Memoire;
  if (r.Echantillons <= m.Taille) return {};
  const auto f = static_cast<double>(r.Frequence);
  return "attention : " + Echapper(nom) + " dure " +
         Virgule(static_cast<double>(r.Echantillons) / f, 3) + " s (" +
         std::to_string(r.Echantillons) + " octets), plus que les " +
         Virgule(static_cast<double>(m.Taille) / f, 3) + " s (" + std::to_string(m.Taille) +
         " octets) d'une " + std::string(NomCourt(m)) + " ; la conversion le tronquera";
}

std::string ConseilNormaliser(const Reglages& reglages, const Resultat& resultat) {
  const int m = resultat.Crete;
  if (reglages.Normaliser || m == 0) return {};
  const double dbfs = 20 * std::log10(m / 128.0);
  if (dbfs >= -3) return {};
  const double gain = 20 * std::log10((kCreteVisee - (reglages.Tramage ? 1 : 0)) / m);
  return "attention : la crête n'est qu'à " + Virgule(dbfs, 1) + " dBFS ; --normaliser gagnerait " +
         Virgule(gain, 1) + " dB sur le bruit de la puce";
}

bool Preparer(const std::string& source, const std::string& destination, const Reglages& reglages,
              Lot& lot, Suivi& suivi, Resultat& resultat) {
  Preparation preparation(source, destination, reglages, lot, suivi);
  return preparation.Executer(resultat);
}

}  // namespace eprom::preparation
