/*
 * Encodes the preview grid as an 8-bit RGB PNG with libpng, which hands its output piece by piece
 * to a callback that writes it to the given sink.
 */
#include "apercu_png.h"

#include <png.h>

namespace {

void EcrireBloc(png_structp png, png_bytep donnees, png_size_t taille) {
  auto* sortie = static_cast<eprom::Sortie*>(png_get_io_ptr(png));
  if (!sortie->Ecrire({donnees, taille})) png_error(png, "write");
}

void Vider(png_structp) {}

}  // namespace

bool EcrirePng(const eprom::GrilleApercu& grille, eprom::Sortie& sortie) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  const auto rgb = grille.Rgb();
  // libpng reports errors by jumping back here, including the one EcrireBloc raises on a failed
  // write. `rgb` is built earlier so that such a jump skips no destructor.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sortie, EcrireBloc, Vider);
  png_set_IHDR(png, info, eprom::kLargeurImage, eprom::kHauteurImage, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < eprom::kHauteurImage; ++y)
    png_write_row(png, rgb.data() + y * eprom::kLargeurImage * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
