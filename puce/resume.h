// The block that follows a successful conversion's report.
#pragma once

#include <cstdint>
#include <string>

#include "image.h"
#include "sommes.h"

namespace eprom::puce {

// "== Image EPROM ==", then the size, the duration and the checksums of the image. When the
// image is shorter than the memory, a second block gives the sums a programmer shows: those
// of its buffer, the image followed by 0xFF up to the memory's size.
std::string ResumeImage(const eprom::ImageEprom& image, std::uint32_t tailleMemoire = 0);

// That second block for a buffer of `taille` bytes whose sums are `s`: its title, size and sums.
std::string BlocTampon(std::uint64_t taille, const Sommes& s);

}  // namespace eprom::puce
