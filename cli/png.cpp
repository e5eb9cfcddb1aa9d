#include "png.h"

#include <png.h>

#include <cstdio>
#include <memory>

bool EcrirePng(const eprom::GrilleApercu& grille, const std::string& chemin) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(chemin.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  const auto rgb = grille.Rgb();
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, eprom::kLargeurImage, eprom::kHauteurImage, 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < eprom::kHauteurImage; ++y)
    png_write_row(png, rgb.data() + y * eprom::kLargeurImage * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fflush(f.get()) == 0 && !std::ferror(f.get());
}
