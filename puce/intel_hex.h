// Intel HEX, the text format every EPROM programmer reads.
#pragma once

#include <string>

#include "image.h"

namespace eprom::puce {

inline constexpr const char* kFichierHex = "EPROM.HEX";

// 16-byte data records, an extended linear address record at each 64 KiB boundary,
// then the end-of-file record; lines end in CR LF.
std::string IntelHex(const eprom::ImageEprom& image);

}  // namespace eprom::puce
