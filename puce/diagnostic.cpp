#include "diagnostic.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <optional>

#include "memoires.h"
#include "puce.h"
#include "texte.h"

namespace eprom::puce {

namespace {

using Octets = std::span<const std::uint8_t>;

// A handful of bytes may be weak cells; more tell of an earlier content.
constexpr std::size_t kSignesNonEffacee = 16;

std::string Octet(std::uint8_t o) {
  return "0x" + eprom::Hex(o, 2);
}

bool Partout(Octets o, std::uint8_t valeur) {
  return std::all_of(o.begin(), o.end(), [valeur](std::uint8_t x) { return x == valeur; });
}

// "une 27c256", or "une mémoire de 2 ko" for a size no type has.
std::string Memoire(std::size_t taille) {
  if (const auto t = eprom::TypeDeTaille(taille)) return "une " + std::string(eprom::NomCourt(*t));
  return "une mémoire de " + std::to_string(taille / 1024) + " ko";
}

// The smallest period, a power of two that holds the image, of a read-back made of
// identical copies of its beginning: a chip whose highest address lines are not there.
std::optional<std::size_t> Periode(Octets puce, std::size_t image) {
  if (!std::has_single_bit(puce.size())) return std::nullopt;
  for (std::size_t q = std::max<std::size_t>(1024, std::bit_ceil(image)); q < puce.size(); q *= 2) {
    bool copies = true;
    for (std::size_t k = q; k < puce.size() && copies; k += q)
      copies = std::equal(puce.begin(), puce.begin() + static_cast<std::ptrdiff_t>(q),
                          puce.begin() + static_cast<std::ptrdiff_t>(k));
    if (copies) return q;
  }
  return std::nullopt;
}

std::string Copies(std::size_t total, std::size_t q) {
  const int basse = std::countr_zero(q), haute = std::countr_zero(total) - 1;
  std::string lignes = "A" + std::to_string(basse);
  for (int l = basse + 1; l <= haute; ++l)
    lignes += (l == haute ? " et A" : ", A") + std::to_string(l);
  const bool une = basse == haute;
  const auto type = eprom::TypeDeTaille(q);
  return "La puce lue fait " + std::to_string(total) + " octets, " + std::to_string(total / q) +
         " copies identiques de ses " + std::to_string(q) + " premiers : elle a été lue comme " +
         Memoire(total) + " alors qu'elle est " + Memoire(q) + ", dont " + lignes +
         (une ? " ne la commande pas" : " ne la commandent pas") +
         " ; choisissez sur le programmateur le type exact de la puce" +
         (type ? " (" + std::string(eprom::NomCourt(*type)) + ")" : std::string()) + ".\n";
}

std::string Tailles(Octets puce, Octets image) {
  if (puce.size() < image.size())
    return "La puce est plus courte que l'image : " + std::to_string(puce.size()) +
           " octets contre " + std::to_string(image.size()) + " ;\nles " +
           std::to_string(image.size() - puce.size()) + " derniers octets de l'image manquent.\n";
  if (puce.size() == image.size()) return {};
  if (const auto q = Periode(puce, image.size())) return Copies(puce.size(), *q);
  const auto reste = puce.subspan(image.size());
  return "La puce est plus longue que l'image : " + std::to_string(puce.size()) +
         " octets contre " + std::to_string(image.size()) + " ;\nses " +
         std::to_string(reste.size()) + " octets de plus " +
         (Partout(reste, 0xFF) ? "sont vierges (0xFF).\n" : "ne sont pas vierges.\n");
}

// Programming that stopped: the image up to the first difference, then only 0xFF.
std::string Arretee(Octets puce, Octets image, std::size_t premiere) {
  if (premiere == 0 || !Partout(puce.subspan(premiere), 0xFF)) return {};
  return "La programmation s'est arrêtée à " +
         Adresse(premiere, ChiffresAdresse(std::max(puce.size(), image.size()))) +
         " : jusque-là la puce est identique à l'image, et à partir de là tous ses octets sont "
         "vierges (0xFF).\n";
}

// Data lines stuck: every bit that differs is the same in every byte read.
std::string Bloquees(Octets puce, Octets image, std::size_t differents) {
  std::uint8_t differe = 0, et = 0xFF, ou = 0;
  for (std::size_t k = 0; k < image.size(); ++k) {
    differe |= puce[k] ^ image[k];
    et &= puce[k];
    ou |= puce[k];
  }
  const auto fixes = static_cast<std::uint8_t>(et | ~ou);  // bits that never change
  if ((differe & ~fixes) != 0) return {};
  std::string lignes;
  int n = 0, derniere = 0;
  for (int b = 7; b >= 0; --b) {
    if (!(differe >> b & 1)) continue;
    lignes += std::string(n++ ? ", " : "") + "D" + std::to_string(b) + " à " +
              ((et >> b & 1) ? "1" : "0");
    derniere = b;
  }
  const std::string combien = Compte(differents, "octet");
  if (n == 1)
    return "La ligne de données D" + std::to_string(derniere) + " est bloquée à " +
           ((et >> derniere & 1) ? "1" : "0") +
           " : ce bit a la même valeur dans tous les octets lus, et les " + combien +
           " qui diffèrent ne diffèrent que par lui ; une broche mal en contact dans le support, "
           "ou une sortie de la puce hors d'usage.\n";
  return "Des lignes de données sont bloquées (" + lignes +
         ") : ces bits ont la même valeur dans tous les octets lus, et les " + combien +
         " qui diffèrent ne diffèrent que par eux ; des broches mal en contact dans le support, "
         "ou des sorties de la puce hors d'usage.\n";
}

// Programming only clears bits. A chip that held something and was not erased first
// reads back as the old content AND the image: never a 1 where the image has a 0.
std::string NonEffacee(Octets puce, Octets image, std::size_t differents) {
  for (std::size_t k = 0; k < image.size(); ++k)
    if ((puce[k] & ~image[k] & 0xFF) != 0) return {};
  const std::string constat =
      "Toutes les différences sont des bits à 1 dans l'image et à 0 dans la puce, des bits\n"
      "que la programmation ne peut que faire passer de 1 à 0 :\n";
  if (differents < kSignesNonEffacee)
    return constat + "des cellules faibles, ou une puce mal effacée.\n";
  return constat + "la puce n'a pas été effacée avant la programmation.\n";
}

std::string Contenu(Octets lue, Octets puce, Octets image) {
  if (Partout(lue, 0xFF))
    return "La puce est vierge : tous ses octets valent 0xFF ; elle n'a pas été programmée.\n";
  if (Partout(lue, lue[0]))
    return "Tous les octets lus valent " + Octet(lue[0]) +
           " : aucune puce n'a été lue, ou elle est mal insérée, ou le programmateur attend un "
           "autre type de puce.\n";
  const auto difference = std::mismatch(puce.begin(), puce.end(), image.begin());
  if (difference.first == puce.end()) return {};
  const auto premiere = static_cast<std::size_t>(difference.first - puce.begin());
  std::size_t differents = 0;
  for (std::size_t k = premiere; k < puce.size(); ++k) differents += puce[k] != image[k];
  std::string s = Arretee(puce, image, premiere);
  if (s.empty()) s = Bloquees(puce, image, differents);
  if (s.empty()) s = NonEffacee(puce, image, differents);
  if (s.empty())
    s = "Les différences ne suivent aucun motif connu (puce vierge, programmation arrêtée, ligne "
        "de données bloquée, puce non effacée) ; relisez la puce pour savoir si elles viennent "
        "de la lecture.\n";
  return s;
}

}  // namespace

std::string Diagnostiquer(Octets puce, Octets image) {
  const std::size_t commun = std::min(puce.size(), image.size());
  return Replier(Tailles(puce, image) + Contenu(puce, puce.first(commun), image.first(commun)));
}

}  // namespace eprom::puce
