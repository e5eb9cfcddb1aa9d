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
  // 1 where the records give the byte; empty when every byte is given (always for raw bytes).
  std::vector<std::uint8_t> Donnes;
  std::size_t PasseesDe = 0, PasseesA = 0;  // title lines passed over, 0 when none
};

// The file's bytes, or its records decoded. Nothing when it cannot be read, is empty,
// is too large, holds damaged records or is in a format only recognised; `erreur` then
// says so, naming the file, and for another format the srec_cat command that converts it.
std::optional<ContenuPuce> LireContenuPuce(const std::string& chemin, std::string& erreur);

// "Intel HEX", "Motorola S-record" or "binaire", then the title lines passed over and the
// data's addresses when they do not start at 0: "Intel HEX, ligne 1 passée, données de
// 0x10000 à 0x1FFFF".
std::string Description(const ContenuPuce& contenu);

// srec_cat's option for the format: "-Intel", "-Binary", "-Tektronix"...
std::string OptionSrecCat(FormatPuce format);
// A path as a shell reads it back: quoted unless it holds only safe characters.
std::string PourLeShell(const std::string& chemin);
// The path with another extension: "lu.tek", ".hex" gives "lu.hex"; the same path gives
// "lu-2.hex", never the file itself.
std::string AutreExtension(const std::string& chemin, const std::string& extension);

// Where the sound ends: the start of the final run of bytes that are silence (0x80) or
// erased (0xFF); the size when the content ends with sound.
std::size_t FinDuSon(std::span<const std::uint8_t> octets);

// "0x" and the address in upper-case hex, on `chiffres` digits at least.
std::string Adresse(std::uint64_t a, int chiffres);
// Hex digits needed for the addresses of `taille` bytes, 4 at least.
int ChiffresAdresse(std::uint64_t taille);

}  // namespace eprom::puce
