#include "texte.h"

namespace eprom {

std::string Echapper(std::string_view texte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(texte.size());
  for (const char c : texte) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) {
      s += c;
    } else if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\t') {
      s += "\\t";
    } else {
      s += "\\x";
      s += kHex[u >> 4];
      s += kHex[u & 15];
    }
  }
  return s;
}

std::string Hex(std::uint32_t valeur, int chiffres) {
  static constexpr char kChiffres[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), kChiffres[valeur & 0xF]);
    valeur >>= 4;
  } while (valeur != 0);
  if (static_cast<int>(s.size()) < chiffres) s.insert(0, chiffres - s.size(), '0');
  return s;
}

}  // namespace eprom
