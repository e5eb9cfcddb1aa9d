/*
 * Looks up entries of kTypesMemoire by text or by exact byte count, giving nullopt when none fits.
 */
#include "memoires.h"

#include <cctype>
#include <string>

namespace eprom {

namespace {
std::string Minuscules(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}
}  // namespace

std::optional<TypeMemoire> TrouverTypeMemoire(std::string_view texte) {
  std::string t = Minuscules(texte);
  if (t.rfind("eprom ", 0) == 0) t.erase(0, 6);
  for (const TypeMemoire& type : kTypesMemoire) {
    // The size is compared as text: 65536 / 1024 gives "64", so "64" finds the 27c512 but "064"
    // finds nothing.
    if (t == Minuscules(NomCourt(type)) || t == std::to_string(type.Taille / 1024)) return type;
  }
  return std::nullopt;
}

std::optional<TypeMemoire> TypeDeTaille(std::uint64_t taille) {
  for (const TypeMemoire& type : kTypesMemoire)
    if (type.Taille == taille) return type;
  return std::nullopt;
}

}  // namespace eprom
