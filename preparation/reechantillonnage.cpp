#include "reechantillonnage.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace eprom::preparation {

Reechantillonneur::Reechantillonneur(double entree, double sortie) : rapport_(sortie / entree) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t qualite = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t execution = soxr_runtime_spec(1);  // one channel, one thread
  soxr_error_t erreur = nullptr;
  soxr_ = soxr_create(entree, sortie, 1, &erreur, &io, &qualite, &execution);
  if (erreur) throw std::runtime_error(std::string("rééchantillonnage impossible : ") + erreur);
}

Reechantillonneur::~Reechantillonneur() {
  soxr_delete(soxr_);
}

void Reechantillonneur::Traiter(std::span<const float> entree, std::vector<float>& sortie) {
  sortie.resize(static_cast<std::size_t>(std::ceil(entree.size() * rapport_)) + 64);
  std::size_t pris = 0, rendus = 0;
  while (pris < entree.size()) {
    if (rendus == sortie.size()) sortie.resize(sortie.size() * 2);
    std::size_t idone = 0, odone = 0;
    const soxr_error_t e = soxr_process(soxr_, entree.data() + pris, entree.size() - pris, &idone,
                                        sortie.data() + rendus, sortie.size() - rendus, &odone);
    if (e) throw std::runtime_error(std::string("rééchantillonnage impossible : ") + e);
    pris += idone;
    rendus += odone;
  }
  sortie.resize(rendus);
}

void Reechantillonneur::Finir(std::vector<float>& sortie) {
  sortie.clear();
  std::vector<float> bloc(4096);
  for (;;) {
    std::size_t odone = 0;
    const soxr_error_t e =
        soxr_process(soxr_, nullptr, 0, nullptr, bloc.data(), bloc.size(), &odone);
    if (e) throw std::runtime_error(std::string("rééchantillonnage impossible : ") + e);
    if (odone == 0) break;
    sortie.insert(sortie.end(), bloc.begin(), bloc.begin() + static_cast<long>(odone));
  }
}

}  // namespace eprom::preparation
