// Intel HEX, the text format every EPROM programmer reads.
#pragma once

#include <string>

#include "image.h"

inline constexpr const char* kFichierHex = "EPROM.HEX";

// True when `chemin` holds a file that a run without --hex left from an earlier image.
bool HexAnterieur(const std::string& chemin);
inline constexpr const char* kHexAnterieur =
    "attention : EPROM.HEX appartient à une image antérieure ; il n'a pas été remplacé (--hex "
    "le récrit)";

// 16-byte data records, an extended linear address record at each 64 KiB boundary,
// then the end-of-file record; lines end in CR LF.
std::string IntelHex(const eprom::ImageEprom& image);
