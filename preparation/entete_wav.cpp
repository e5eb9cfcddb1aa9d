#include "entete_wav.h"

#include <algorithm>

#include "fichiers_eprom.h"
#include "octets.h"

namespace eprom::preparation {

void RemplirEnteteWavSimple(EnteteWavSimple& e, std::uint32_t n, std::uint32_t frequence) {
  // RIFF and fmt as in the image's preview, then the data chunk where its fact chunk is.
  eprom::EnteteWav apercu;
  eprom::RemplirEnteteWav(apercu, n, frequence);
  std::copy_n(apercu.begin(), 36, e.begin());
  eprom::Poser32(e, 4, 36 + n + (n & 1));
  eprom::PoserTag(e, 36, "data");
  eprom::Poser32(e, 40, n);
}

}  // namespace eprom::preparation
