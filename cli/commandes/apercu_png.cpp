/*
 * Turns the preview grid into a PNG held in memory with libpng's simplified API, then passes it to
 * the output file in a single write, so nothing is written when encoding fails.
 */
#include "apercu_png.h"

#include <png.h>

#include <cstdint>
#include <vector>

namespace eprom::cli {

bool EcrirePng(const eprom::GrilleApercu& grille, eprom::FichierDuLot& fichier) {
  const std::vector<std::uint8_t> rgb = grille.Rgb();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = eprom::kLargeurImage;
  image.height = eprom::kHauteurImage;
  image.format = PNG_FORMAT_RGB;
  // A first call gives the size, the second writes.
  png_alloc_size_t taille = 0;
  if (!png_image_write_to_memory(&image, nullptr, &taille, 0, rgb.data(), 0, nullptr)) return false;
  std::vector<std::uint8_t> png(taille);
  const bool ecrit =
      png_image_write_to_memory(&image, png.data(), &taille, 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  // `taille` now holds the length really produced, so only that many bytes are written.
  return ecrit && fichier.Ecrire(std::span<const std::uint8_t>(png.data(), taille));
}

}  // namespace eprom::cli
