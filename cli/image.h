// What the CLI adds around a conversion: Intel HEX, checksums, French decimals.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct Sommes {
  std::uint16_t Somme16 = 0;
  std::uint32_t Somme32 = 0;
  std::uint32_t Crc32 = 0;
};
Sommes CalculerSommes(std::span<const std::uint8_t> octets);

// Intel HEX: 16-byte data records, extended linear address records past 64 KiB,
// end-of-file record.
std::string IntelHex(std::span<const std::uint8_t> octets);

// Writes `contenu` over `nom` through a temporary file in the same folder: the old
// file stays whole on failure.
bool RemplacerFichier(const std::string& nom, std::span<const std::uint8_t> contenu);

// `valeur` with `decimales` digits after a decimal comma: "95,109".
std::string Virgule(double valeur, int decimales);
