// A chip's content as a programmer saves it: raw bytes, Intel HEX or Motorola S-records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "enregistrements.h"

namespace eprom::puce {

// Four times the largest chip: room for 16-bit parts read as bytes, no more.
inline constexpr std::size_t kTaillePuceMax = std::size_t{16} << 20;

struct ContenuPuce {
  std::vector<std::uint8_t> Octets;  // from address 0
  FormatPuce Format = FormatPuce::Binaire;
  std::size_t Premiere = 0;  // the lowest address the records give
};

// The file's bytes, or its records decoded. Nothing when it cannot be read, is empty,
// is too large or holds damaged records; `erreur` then says so, naming the file.
std::optional<ContenuPuce> LireContenuPuce(const std::string& chemin, std::string& erreur);

// "Intel HEX", "Motorola S-record" or "binaire", then the data's addresses when they do
// not start at 0: "Intel HEX, données de 0x10000 à 0x1FFFF".
std::string Description(const ContenuPuce& contenu);

// Where the sound ends: the start of the final run of bytes that are silence (0x80) or
// erased (0xFF); the size when the content ends with sound.
std::size_t FinDuSon(std::span<const std::uint8_t> octets);

// "0x" and the address in upper-case hex, on `chiffres` digits at least.
std::string Adresse(std::uint64_t a, int chiffres);
// Hex digits needed for the addresses of `taille` bytes, 4 at least.
int ChiffresAdresse(std::uint64_t taille);

}  // namespace eprom::puce
