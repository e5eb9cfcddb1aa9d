// Where each line of a chip comes out: the JEDEC pinouts of the DIP-28 parts (27C64 to
// 27C512) and of the DIP-32 parts (27C010 to 27C080).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace eprom::puce {

// "DIP-28" or "DIP-32" for a memory type's size; nothing for another size.
std::optional<std::string> Boitier(std::uint64_t taille);

// The pin of address line A`ligne`, or of data line D`bit`, on the part of that size.
std::optional<int> BrocheAdresse(std::uint64_t taille, int ligne);
std::optional<int> BrocheDonnee(std::uint64_t taille, int bit);

}  // namespace eprom::puce
