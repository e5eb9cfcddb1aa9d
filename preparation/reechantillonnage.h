// preparer, second stage: libsoxr at its very high quality, one block at a time.
//
// A long recording is resampled in pieces, each by a libsoxr of its own, on as many cores
// as the process may use. A piece starts with some of the previous one's input and ends
// with some of the next one's, so that the filter has its whole support; only its own
// outputs are kept. The pieces are cut at multiples of a period after which libsoxr's
// stages are where they were at the start; a trial on noise finds that period. Where the
// rates have none (a ratio libsoxr treats as irrational), one libsoxr resamples the whole.
// The cuts depend on the rates and the input only, never on the number of cores: any
// machine gives the same bytes.
#pragma once

#include <soxr.h>

#include <cstdint>
#include <deque>
#include <future>
#include <span>
#include <vector>

namespace eprom::preparation {

// The cores this process may run on (sched_getaffinity); 1 in the page.
unsigned CoeursDisponibles();

class Reechantillonneur {
 public:
  // Throws std::runtime_error with libsoxr's text when it cannot be set up.
  Reechantillonneur(double entree, double sortie);
  ~Reechantillonneur();
  Reechantillonneur(const Reechantillonneur&) = delete;
  Reechantillonneur& operator=(const Reechantillonneur&) = delete;

  // Resamples one block into `sortie` (replaced): what is done so far, in order.
  void Traiter(std::span<const float> entree, std::vector<float>& sortie);
  // The rest once the input has ended, the filter's tail included, into `sortie`
  // (replaced).
  void Finir(std::vector<float>& sortie);

  // The period in input samples at which the pieces are cut, 0 when the rates have none,
  // and what a piece shares with each neighbour; found once per pair of rates.
  struct Decoupe {
    std::uint64_t Periode = 0, Bord = 0;
  };
  static Decoupe Decoupage(std::uint32_t entree, std::uint32_t sortie);
  // Frames buffered before the first piece is cut: a shorter input is resampled whole.
  static constexpr std::size_t kSeuil = std::size_t{1} << 20;

  // A piece's input and outputs, of which `Nombre` from `Debut` are its own.
  struct Piece {
    std::vector<float> Entree, Sons;
    std::size_t Debut = 0, Nombre = 0;
  };

 private:
  void Flux(std::span<const float> entree, std::vector<float>& sortie);
  void Decouper();
  void Lancer(std::vector<float> morceau, std::uint64_t garder, std::uint64_t taille, bool fin);
  void Recueillir(std::vector<float>& sortie, bool tout);
  static std::vector<float> Prendre(std::vector<std::vector<float>>& libres);

  std::uint32_t entree_, sortie_;
  soxr_t soxr_ = nullptr;  // the whole input, when it is not cut
  soxr_t neuf_ = nullptr;  // made to check the settings, unused: the first piece's
  bool decide_ = false;
  // The pieces: their length, the input shared with each neighbour, the current piece's
  // start, and the input not yet given to a piece, from `debut_` (that start less `bord_`).
  std::uint64_t longueur_ = 0, bord_ = 0, piece_ = 0, debut_ = 0;
  std::vector<float> attente_;
  std::deque<std::future<Piece>> enCours_;
  // The buffers of pieces done, to serve again: inputs, outputs.
  std::vector<std::vector<float>> libresEntrees_, libresSons_;
  unsigned coeurs_ = 1;
};

}  // namespace eprom::preparation
