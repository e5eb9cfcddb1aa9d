/*
 * Encodes the preview grid as a PNG with libpng functions looked up at run time. Failures to open,
 * encode or flush give false, while a missing library throws.
 */
#include "png.h"

#include <png.h>

#include "bibliotheque.h"

#include <cstdio>
#include <memory>

bool EcrirePng(const eprom::GrilleApercu& grille, const std::string& chemin) {
  Bibliotheque libpng("libpng16.so.16");
  // Resolved before anything is opened: a missing library throws here.
  const auto creer = FONCTION(libpng, png_create_write_struct);
  const auto creerInfo = FONCTION(libpng, png_create_info_struct);
  const auto detruire = FONCTION(libpng, png_destroy_write_struct);
  const auto sauts = FONCTION(libpng, png_set_longjmp_fn);
  const auto initIo = FONCTION(libpng, png_init_io);
  const auto ihdr = FONCTION(libpng, png_set_IHDR);
  const auto ecrireInfo = FONCTION(libpng, png_write_info);
  const auto ecrireLigne = FONCTION(libpng, png_write_row);
  const auto ecrireFin = FONCTION(libpng, png_write_end);
  // Owns the stream, so each return below closes it.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(chemin.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  png_structp png = creer(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  // Built before setjmp, so a jump back does not skip its construction or destruction.
  const auto rgb = grille.Rgb();
  png_infop info = creerInfo(png);
  // A libpng error in the calls below jumps back here with a nonzero value, and the structures are
  // then freed.
  if (!info || setjmp(*sauts(png, longjmp, sizeof(jmp_buf)))) {
    detruire(&png, &info);
    return false;
  }
  initIo(png, f.get());
  ihdr(png, info, eprom::kLargeurImage, eprom::kHauteurImage, 8, PNG_COLOR_TYPE_RGB,
       PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  ecrireInfo(png, info);
  for (int y = 0; y < eprom::kHauteurImage; ++y)
    ecrireLigne(png, rgb.data() + y * eprom::kLargeurImage * 3);
  ecrireFin(png, nullptr);
  detruire(&png, &info);
  // The closing call's result is not seen, so buffered data is flushed here to catch a write error
  // such as a full disk.
  return std::fflush(f.get()) == 0 && !std::ferror(f.get());
}
