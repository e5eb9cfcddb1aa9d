#include "intel_hex.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

namespace {

void Enregistrement(std::string& sortie, std::uint16_t adresse, std::uint8_t type,
                    std::span<const std::uint8_t> donnees) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  auto octet = [&](std::uint8_t b) {
    sortie += kHex[b >> 4];
    sortie += kHex[b & 15];
  };
  std::uint8_t somme = static_cast<std::uint8_t>(donnees.size() + (adresse >> 8) + adresse + type);
  sortie += ':';
  octet(static_cast<std::uint8_t>(donnees.size()));
  octet(static_cast<std::uint8_t>(adresse >> 8));
  octet(static_cast<std::uint8_t>(adresse));
  octet(type);
  for (std::uint8_t b : donnees) {
    octet(b);
    somme = static_cast<std::uint8_t>(somme + b);
  }
  octet(static_cast<std::uint8_t>(-somme));
  sortie += "\r\n";
}

}  // namespace

std::string IntelHex(const eprom::ImageEprom& image) {
  const std::size_t taille = image.TailleBin();
  const auto& e = image.Echantillons;
  std::string sortie;
  sortie.reserve(taille / 16 * 45 + 64);
  std::array<std::uint8_t, 16> ligne;
  for (std::size_t pos = 0; pos < taille; pos += 16) {
    if (pos % 0x10000 == 0 && pos > 0) {
      const std::uint8_t haut[2] = {static_cast<std::uint8_t>(pos >> 24),
                                    static_cast<std::uint8_t>(pos >> 16)};
      Enregistrement(sortie, 0, 0x04, haut);
    }
    const std::size_t n = std::min<std::size_t>(16, taille - pos);
    for (std::size_t k = 0; k < n; ++k) ligne[k] = pos + k < e.size() ? e[pos + k] : 0x80;
    Enregistrement(sortie, static_cast<std::uint16_t>(pos), 0x00, {ligne.data(), n});
  }
  Enregistrement(sortie, 0, 0x01, {});
  return sortie;
}

namespace {

int Chiffre(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Blanc(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

bool EstIntelHex(std::span<const std::uint8_t> contenu) {
  const auto premier = std::find_if_not(contenu.begin(), contenu.end(), Blanc);
  if (premier == contenu.end() || *premier != ':') return false;
  return std::all_of(premier, contenu.end(),
                     [](std::uint8_t c) { return c == ':' || Blanc(c) || Chiffre(c) >= 0; });
}

namespace {

// One line's record as bytes, its length and checksum checked; an error otherwise.
std::optional<std::string> Decoder(std::span<const std::uint8_t> ligne,
                                   std::vector<std::uint8_t>& r) {
  if (ligne[0] != ':' || ligne.size() % 2 == 0 || ligne.size() < 11)
    return "enregistrement mal formé";
  r.clear();
  std::uint8_t somme = 0;
  for (std::size_t k = 1; k < ligne.size(); k += 2) {
    const int h = Chiffre(ligne[k]), l = Chiffre(ligne[k + 1]);
    if (h < 0 || l < 0) return "enregistrement mal formé";
    r.push_back(static_cast<std::uint8_t>(h * 16 + l));
    somme = static_cast<std::uint8_t>(somme + r.back());
  }
  if (r[0] + 5u != r.size()) return "longueur fausse";
  if (somme != 0) return "somme de contrôle fausse";
  return std::nullopt;
}

std::span<const std::uint8_t> SansBlancs(std::span<const std::uint8_t> ligne) {
  while (!ligne.empty() && Blanc(ligne.back())) ligne = ligne.first(ligne.size() - 1);
  while (!ligne.empty() && Blanc(ligne.front())) ligne = ligne.subspan(1);
  return ligne;
}

enum class Suite { Continuer, Fin };

// Applies one decoded record to the bytes and the base address.
std::optional<std::string> Appliquer(const std::vector<std::uint8_t>& r, std::size_t tailleMax,
                                     std::uint32_t& base, std::vector<std::uint8_t>& octets,
                                     Suite& suite) {
  const std::uint32_t adresse = std::uint32_t{r[1]} << 8 | r[2];
  const std::span<const std::uint8_t> donnees(r.data() + 4, r[0]);
  switch (r[3]) {
    case 0x00: {
      const std::uint64_t a = std::uint64_t{base} + adresse;
      if (a + donnees.size() > tailleMax)
        return "adresse au-delà de " + std::to_string(tailleMax) + " octets";
      if (octets.size() < a + donnees.size()) octets.resize(a + donnees.size(), 0xFF);
      std::copy(donnees.begin(), donnees.end(), octets.begin() + static_cast<std::ptrdiff_t>(a));
      return std::nullopt;
    }
    case 0x01:
      suite = Suite::Fin;
      return std::nullopt;
    case 0x02:
    case 0x04:
      if (donnees.size() != 2) return "longueur fausse";
      base = (std::uint32_t{donnees[0]} << 8 | donnees[1]) << (r[3] == 0x02 ? 4 : 16);
      return std::nullopt;
    case 0x03:
    case 0x05:
      return std::nullopt;
    default:
      return "type d'enregistrement inconnu";
  }
}

}  // namespace

bool LireIntelHex(std::span<const std::uint8_t> texte, std::size_t tailleMax,
                  std::vector<std::uint8_t>& octets, std::string& erreur) {
  octets.clear();
  std::uint32_t base = 0;
  std::size_t numero = 0;
  std::vector<std::uint8_t> r;
  for (std::size_t debut = 0; debut < texte.size();) {
    std::size_t fin = debut;
    while (fin < texte.size() && texte[fin] != '\n') ++fin;
    const auto ligne = SansBlancs(texte.subspan(debut, fin - debut));
    debut = fin + 1;
    ++numero;
    if (ligne.empty()) continue;
    Suite suite = Suite::Continuer;
    auto pourquoi = Decoder(ligne, r);
    if (!pourquoi) pourquoi = Appliquer(r, tailleMax, base, octets, suite);
    if (pourquoi) {
      erreur = "ligne " + std::to_string(numero) + " : " + *pourquoi;
      return false;
    }
    if (suite == Suite::Fin) return true;
  }
  erreur = "enregistrement de fin absent : le fichier est incomplet";
  return false;
}

bool HexAnterieur(const std::string& chemin) {
  struct stat st {};
  return ::lstat(chemin.c_str(), &st) == 0;
}
