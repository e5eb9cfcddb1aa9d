// The eight memory types, in list order.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace eprom {

struct TypeMemoire {
  std::string_view Nom;
  std::uint32_t Taille;
};

inline constexpr std::array<TypeMemoire, 8> kTypesMemoire{{
    {"EPROM 27c64", 8192},
    {"EPROM 27c128", 16384},
    {"EPROM 27c256", 32768},
    {"EPROM 27c512", 65536},
    {"EPROM 27c010", 131072},
    {"EPROM 27c020", 262144},
    {"EPROM 27c040", 524288},
    {"EPROM 27c080", 1048576},
}};

inline constexpr int kTypeMemoireInitial = 3;

// The chip's name without "EPROM ": "27c512".
inline constexpr std::string_view NomCourt(const TypeMemoire& t) {
  return t.Nom.substr(6);
}

// A type by chip name ("27c512", "EPROM 27C512", any case) or by size in ko ("64").
std::optional<TypeMemoire> TrouverTypeMemoire(std::string_view texte);

// The type of that size, if one has it.
std::optional<TypeMemoire> TypeDeTaille(std::uint64_t taille);

}  // namespace eprom
