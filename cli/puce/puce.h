// A chip's content as a programmer saves it: raw bytes or Intel HEX.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Four times the largest chip: room for 16-bit parts read as bytes, no more.
inline constexpr std::size_t kTaillePuceMax = std::size_t{16} << 20;

struct ContenuPuce {
  std::vector<std::uint8_t> Octets;
  bool Hex = false;  // the file was Intel HEX
};

// The file's bytes, or its Intel HEX decoded. Nothing when it cannot be read, is empty,
// is too large or is damaged HEX; `erreur` then says so in a sentence naming the file.
std::optional<ContenuPuce> LireContenuPuce(const std::string& chemin, std::string& erreur);

// Where the sound ends: the start of the final run of bytes that are silence (0x80) or
// erased (0xFF); the size when the content ends with sound.
std::size_t FinDuSon(std::span<const std::uint8_t> octets);

// "0x" and the address in upper-case hex, on `chiffres` digits at least.
std::string Adresse(std::uint64_t a, int chiffres);
// Hex digits needed for the addresses of `taille` bytes, 4 at least.
int ChiffresAdresse(std::uint64_t taille);
