#include "reechantillonnage.h"

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>

namespace eprom::preparation {

namespace {

constexpr std::size_t kBloc = 65536;  // samples given to libsoxr at a time
// A piece's length and the most it shares with each neighbour, before rounding to the
// period.
constexpr std::uint64_t kLongueur = std::uint64_t{1} << 19, kBord = std::uint64_t{1} << 14;
// The largest period tried: more, and the pieces would be too few to gain anything.
constexpr std::uint64_t kPeriodeMax = std::uint64_t{1} << 17;

[[noreturn]] void Echec(const char* raison) {
  throw std::runtime_error(std::string("rééchantillonnage impossible : ") + raison);
}

soxr_t Creer(double entree, double sortie) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t qualite = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t execution = soxr_runtime_spec(1);  // one channel, one thread
  soxr_error_t erreur = nullptr;
  soxr_t s = soxr_create(entree, sortie, 1, &erreur, &io, &qualite, &execution);
  if (erreur) Echec(erreur);
  return s;
}

// Appends what `s` gives for `entree`, then, with `fin`, its tail.
void Passer(soxr_t s, double rapport, std::span<const float> entree, bool fin,
            std::vector<float>& sortie) {
  std::size_t rendus = sortie.size();
  sortie.resize(rendus + static_cast<std::size_t>(std::ceil(entree.size() * rapport)) + 64);
  for (std::size_t pris = 0; pris < entree.size();) {
    if (rendus == sortie.size()) sortie.resize(sortie.size() * 2);
    std::size_t idone = 0, odone = 0;
    const soxr_error_t e = soxr_process(s, entree.data() + pris, entree.size() - pris, &idone,
                                        sortie.data() + rendus, sortie.size() - rendus, &odone);
    if (e) Echec(e);
    pris += idone;
    rendus += odone;
  }
  for (bool reste = fin; reste;) {
    if (sortie.size() - rendus < 4096) sortie.resize(rendus + 4096);
    std::size_t odone = 0;
    const soxr_error_t e = soxr_process(s, nullptr, 0, nullptr, sortie.data() + rendus,
                                        sortie.size() - rendus, &odone);
    if (e) Echec(e);
    rendus += odone;
    reste = odone > 0;
  }
  sortie.resize(rendus);
}

// One piece, by a libsoxr of its own (`neuf`, unused, or a new one): its input given
// block by block, then its tail; the outputs kept are `taille` at most from `garder`.
void Morceau(double entree, double sortie, Reechantillonneur::Piece& p, std::uint64_t garder,
             std::uint64_t taille, bool fin, soxr_t neuf = nullptr) {
  const soxr_t s = neuf ? neuf : Creer(entree, sortie);
  const std::span<const float> morceau(p.Entree);
  p.Sons.clear();
  try {
    for (std::size_t k = 0; k < morceau.size(); k += kBloc)
      Passer(s, sortie / entree, morceau.subspan(k, std::min(kBloc, morceau.size() - k)), false,
             p.Sons);
    Passer(s, sortie / entree, {}, true, p.Sons);
  } catch (...) {
    soxr_delete(s);
    throw;
  }
  soxr_delete(s);
  if (!fin && p.Sons.size() < garder + taille) Echec("morceau incomplet");
  p.Debut = std::min<std::uint64_t>(garder, p.Sons.size());
  p.Nombre = std::min<std::uint64_t>(taille, p.Sons.size() - p.Debut);
}

std::vector<float> Morceau(double entree, double sortie, std::span<const float> morceau,
                           std::uint64_t garder, std::uint64_t taille, bool fin) {
  Reechantillonneur::Piece p{std::vector<float>(morceau.begin(), morceau.end()), {}, 0, 0};
  Morceau(entree, sortie, p, garder, taille, fin);
  const auto debut = p.Sons.begin() + static_cast<std::ptrdiff_t>(p.Debut);
  return std::vector<float>(debut, debut + static_cast<std::ptrdiff_t>(p.Nombre));
}

// The outputs for `n` input samples, `n` a multiple of the ratio's period.
std::uint64_t Sorties(std::uint32_t entree, std::uint32_t sortie, std::uint64_t n) {
  const std::uint64_t g = std::gcd(entree, sortie);
  return n / (entree / g) * (sortie / g);
}

std::uint64_t Arrondir(std::uint64_t n, std::uint64_t periode) {
  return (n + periode - 1) / periode * periode;
}

// Whether pieces cut at multiples of `periode`, sharing `bord` input samples with each
// neighbour, give bit for bit what one run gives, on noise, at two starts one period apart
// (a multiple of a shorter true period passes only one of them). A ratio's phase that
// libsoxr keeps in rounded fixed point drifts from the start of a piece: the bits differ at
// once, and more along the piece. Too short a share differs at the piece's start.
bool PeriodeTenue(std::uint32_t entree, std::uint32_t sortie, std::uint64_t periode,
                  std::uint64_t bord) {
  const std::uint64_t taille = Arrondir(8192, periode), premier = Arrondir(2 * bord, periode);
  const std::uint64_t n = premier + periode + taille + bord;
  std::vector<float> bruit(n);
  std::mt19937 hasard(7);
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  for (float& x : bruit) x = u(hasard);
  const std::vector<float> entier = Morceau(entree, sortie, bruit, 0, UINT64_MAX, true);
  for (const std::uint64_t debut : {premier, premier + periode}) {
    const std::vector<float> piece = Morceau(
        entree, sortie, std::span<const float>(bruit).subspan(debut - bord, bord + taille + bord),
        Sorties(entree, sortie, bord), Sorties(entree, sortie, taille), false);
    const std::uint64_t o = Sorties(entree, sortie, debut);
    if (entier.size() < o + piece.size()) return false;
    if (std::memcmp(piece.data(), entier.data() + o, piece.size() * sizeof(float)) != 0)
      return false;
  }
  return true;
}

// The least share, in input samples, with which `periode` holds, doubled for a margin;
// 0 when it does not hold even with the most.
std::uint64_t BordTenu(std::uint32_t entree, std::uint32_t sortie, std::uint64_t periode) {
  if (!PeriodeTenue(entree, sortie, periode, Arrondir(kBord, periode))) return 0;
  std::uint64_t b = 1024;
  while (b < kBord && !PeriodeTenue(entree, sortie, periode, Arrondir(b, periode))) b *= 2;
  return Arrondir(std::min(2 * b, kBord), periode);
}

// The input samples between two bursts of output when libsoxr is fed one sample at a
// time: the block a stage that filters by FFT consumes at once; 0 when it gives none.
std::uint64_t Rafales(std::uint32_t entree, std::uint32_t sortie) {
  const soxr_t s = Creer(entree, sortie);
  std::vector<float> sons(65536);
  std::uint64_t rafales[3] = {}, vues = 0;
  for (std::uint64_t i = 0; i < kPeriodeMax && vues < 3; ++i) {
    const float x = 0.25f;
    std::size_t idone = 0, odone = 0;
    if (soxr_process(s, &x, 1, &idone, sons.data(), sons.size(), &odone) != nullptr) break;
    if (odone > 0) rafales[vues++] = i;
  }
  soxr_delete(s);
  return vues == 3 ? rafales[2] - rafales[1] : 0;
}

}  // namespace

unsigned CoeursDisponibles() {
#ifdef __EMSCRIPTEN__
  return 1;
#else
  cpu_set_t ensemble;
  CPU_ZERO(&ensemble);
  if (::sched_getaffinity(0, sizeof ensemble, &ensemble) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&ensemble), 1));
#endif
}

Reechantillonneur::Decoupe Reechantillonneur::Decoupage(std::uint32_t entree,
                                                        std::uint32_t sortie) {
  static std::mutex verrou;
  static std::map<std::pair<std::uint32_t, std::uint32_t>, Decoupe> connues;
  const std::lock_guard garde(verrou);
  const auto cle = std::pair(entree, sortie);
  if (const auto i = connues.find(cle); i != connues.end()) return i->second;
  // After in / gcd input samples the ratio's phase is back where it began; the stages
  // that halve the rate may need a power of two of those, a stage that filters by FFT
  // whole blocks as well.
  const std::uint64_t I = entree / std::gcd(entree, sortie);
  Decoupe d;
  const auto essayer = [&](std::uint64_t t) {
    for (; t <= kPeriodeMax && d.Periode == 0; t *= 2)
      if (const std::uint64_t bord = BordTenu(entree, sortie, t); bord > 0) d = {t, bord};
  };
  essayer(I);
  if (const std::uint64_t bloc = d.Periode == 0 ? Rafales(entree, sortie) : 0; bloc > 0)
    essayer(std::lcm(I, bloc));
  connues[cle] = d;
  return d;
}

Reechantillonneur::Reechantillonneur(double entree, double sortie)
    : entree_(static_cast<std::uint32_t>(entree)),
      sortie_(static_cast<std::uint32_t>(sortie)),
      coeurs_(std::min(CoeursDisponibles(), 8u)) {
  neuf_ = Creer(entree, sortie);  // the settings are checked here, as before
}

Reechantillonneur::~Reechantillonneur() {
  for (auto& f : enCours_) f.wait();
  soxr_delete(soxr_);
  soxr_delete(neuf_);
}

void Reechantillonneur::Flux(std::span<const float> entree, std::vector<float>& sortie) {
  for (std::size_t k = 0; k < entree.size(); k += kBloc)
    Passer(soxr_, static_cast<double>(sortie_) / entree_,
           entree.subspan(k, std::min(kBloc, entree.size() - k)), false, sortie);
}

std::vector<float> Reechantillonneur::Prendre(std::vector<std::vector<float>>& libres) {
  if (libres.empty()) return {};
  std::vector<float> v = std::move(libres.back());
  libres.pop_back();
  v.clear();
  return v;
}

// The last piece is awaited at once: it runs on this thread, and a short input starts none.
void Reechantillonneur::Lancer(std::vector<float> morceau, std::uint64_t garder,
                               std::uint64_t taille, bool fin) {
  const double e = entree_, s = sortie_;
  auto travail = [e, s, p = Piece{std::move(morceau), Prendre(libresSons_), 0, 0}, garder, taille,
                  fin, neuf = std::exchange(neuf_, nullptr)]() mutable {
    Morceau(e, s, p, garder, taille, fin, neuf);
    return std::move(p);
  };
  enCours_.push_back(std::async(coeurs_ > 1 && !fin ? std::launch::async : std::launch::deferred,
                                std::move(travail)));
}

// Gives every whole piece that the input now holds, with the next piece's start, to a core.
// The piece takes the buffer; what the next piece shares with it is copied into another.
void Reechantillonneur::Decouper() {
  for (;;) {
    const std::uint64_t fin = piece_ + longueur_ + bord_;
    if (debut_ + attente_.size() < fin) return;
    const std::uint64_t suivant = piece_ + longueur_ - bord_;
    std::vector<float> suite = Prendre(libresEntrees_);
    suite.assign(attente_.begin() + static_cast<std::ptrdiff_t>(suivant - debut_), attente_.end());
    std::vector<float> morceau = std::exchange(attente_, std::move(suite));
    morceau.resize(fin - debut_);
    Lancer(std::move(morceau), Sorties(entree_, sortie_, piece_ - debut_),
           Sorties(entree_, sortie_, longueur_), false);
    piece_ += longueur_;
    debut_ = suivant;
  }
}

// The pieces done, in order; all of them with `tout`. Waits for the oldest while more
// pieces than cores are under way, so that memory stays bounded. Their buffers serve again.
void Reechantillonneur::Recueillir(std::vector<float>& sortie, bool tout) {
  sortie.clear();
  while (!enCours_.empty()) {
    auto& f = enCours_.front();
    const bool pret = f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (!tout && !pret && enCours_.size() <= coeurs_) return;
    Piece p = f.get();
    enCours_.pop_front();
    const auto debut = p.Sons.begin() + static_cast<std::ptrdiff_t>(p.Debut);
    sortie.insert(sortie.end(), debut, debut + static_cast<std::ptrdiff_t>(p.Nombre));
    if (libresEntrees_.size() < 2) {
      libresEntrees_.push_back(std::move(p.Entree));
      libresSons_.push_back(std::move(p.Sons));
    }
  }
}

void Reechantillonneur::Traiter(std::span<const float> entree, std::vector<float>& sortie) {
  sortie.clear();
  if (soxr_) return Flux(entree, sortie);
  attente_.insert(attente_.end(), entree.begin(), entree.end());
  if (!decide_ && attente_.size() >= kSeuil) {
    decide_ = true;
    const Decoupe d = Decoupage(entree_, sortie_);
    if (d.Periode == 0) {
      // No period: one libsoxr for the whole, fed as if it had been from the start.
      soxr_ = std::exchange(neuf_, nullptr);
      Flux(attente_, sortie);
      attente_ = {};
      return;
    }
    longueur_ = Arrondir(kLongueur, d.Periode);
    bord_ = d.Bord;
  }
  if (!decide_) return;
  Decouper();
  Recueillir(sortie, false);
}

void Reechantillonneur::Finir(std::vector<float>& sortie) {
  sortie.clear();
  if (soxr_) return Passer(soxr_, static_cast<double>(sortie_) / entree_, {}, true, sortie);
  // The last piece, or the whole of a short input: to its end, with the filter's tail.
  Lancer(std::move(attente_), Sorties(entree_, sortie_, piece_ - debut_), UINT64_MAX, true);
  attente_ = {};
  Recueillir(sortie, true);
}

}  // namespace eprom::preparation
