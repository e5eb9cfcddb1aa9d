// Intel HEX, the text format every EPROM programmer reads.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// True when `contenu` reads as Intel HEX text: a colon first (after blanks), then only
// hexadecimal digits, colons, blanks and line ends. A chip's raw bytes practically never do.
bool EstIntelHex(std::span<const std::uint8_t> contenu);

// Decodes Intel HEX: data (00), end of file (01), extended segment (02) and linear (04)
// address records; start addresses (03, 05) are ignored. Bytes that no record gives are
// 0xFF, as on an erased chip. Addresses stop at `tailleMax`. On a malformed record, a
// missing end record or an address too high, false with `erreur` naming the line.
bool LireIntelHex(std::span<const std::uint8_t> texte, std::size_t tailleMax,
                  std::vector<std::uint8_t>& octets, std::string& erreur);
