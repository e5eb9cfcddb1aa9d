/*
 * Compares a chip's read-back with the expected image and returns French sentences naming the
 * cause that fits the differences. Diagnostiquer builds one Comparaison, lets Mesurer gather the
 * differences, then tries explanations in a fixed order: data above the chip, a uniform read,
 * stopped programming, address wiring, an offset, data lines, single bits. The first one that
 * yields text wins, an empty string or nullopt meaning that it does not apply, so the order
 * decides the answer. Address wirings are found by simulating each candidate on the image and
 * keeping those that reproduce the read over the common part.
 */
#include "diagnostic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "brochage.h"
#include "memoires.h"
#include "puce.h"
#include "texte.h"

namespace eprom::puce {

namespace {

using Octets = std::span<const std::uint8_t>;

// A handful of bytes may be weak cells; more tell of an earlier content.
constexpr std::size_t kSignesNonEffacee = 16;
// The image is looked for at an offset by a window of this many bytes...
constexpr std::size_t kFenetre = 32;
// ... and found there only when it agrees over half the bytes compared, and this many.
constexpr std::size_t kRecouvrementMin = 256;
// Each wiring is first tried on these differences: most are ruled out there.
constexpr std::size_t kEssais = 64;

std::string Octet(std::uint8_t o) {
  return "0x" + eprom::Hex(o, 2);
}

// An empty span gives true, so an empty read that gets as far as the blank test in Diagnostiquer
// is settled there, before front() is called on a list of differences.
bool Partout(Octets o, std::uint8_t valeur) {
  return std::all_of(o.begin(), o.end(), [valeur](std::uint8_t x) { return x == valeur; });
}

// "une 27c256", or "une mémoire de 2 ko" for a size no type has.
std::string Memoire(std::size_t taille) {
  if (const auto t = eprom::TypeDeTaille(taille)) return "une " + std::string(eprom::NomCourt(*t));
  return "une mémoire de " + std::to_string(taille / 1024) + " ko";
}

struct Comparaison {
  Octets P, I, D;
  std::size_t Debut = 0;
  std::size_t Commun = 0;
  int Chiffres = 4;

  bool Donne(std::size_t k) const { return D.empty() || D[k] != 0; }
  std::string A(std::size_t a) const { return Adresse(a, Chiffres); }
};

// The differences over the common part.
struct Ecarts {
  // Counts every difference, even once Premiers is full. Whoever walks Premiers as if it were the
  // complete list must first check that Nombre is no more than kEssais, as Isoles does with its
  // lower limit.
  std::size_t Nombre = 0;
  std::vector<std::size_t> Premiers;    // the first kEssais addresses
  bool Effaces = false, Poses = false;  // bits 1 in the image and 0 read, and the other way
  bool UnBitChacun = true;
};

// Addresses are visited in ascending order, so Premiers.front() is the lowest difference, which
// Arretee relies on. Bytes the image does not give never count as differences.
Ecarts Mesurer(const Comparaison& c) {
  Ecarts e;
  for (std::size_t k = 0; k < c.Commun; ++k) {
    if (c.P[k] == c.I[k] || !c.Donne(k)) continue;
    ++e.Nombre;
    if (e.Premiers.size() < kEssais) e.Premiers.push_back(k);
    // x holds the bits that differ. Masked with the image it keeps those lost in the chip, masked
    // with the chip those gained: 0xF0 read as 0x70 gives x = 0x80, which sets Effaces and leaves
    // Poses alone.
    const auto x = static_cast<std::uint8_t>(c.P[k] ^ c.I[k]);
    e.Effaces |= (x & c.I[k]) != 0;
    e.Poses |= (x & c.P[k]) != 0;
    e.UnBitChacun &= std::has_single_bit(x);
  }
  return e;
}

// " (broche 7 du boîtier DIP-28)", " (broches 27 et 1 du boîtier DIP-28)", or nothing
// for a size no type has.
std::string Broches(std::size_t taille, std::optional<int> a, std::optional<int> b = {}) {
  const auto boitier = Boitier(taille);
  if (!boitier || !a) return {};
  if (!b) return " (broche " + std::to_string(*a) + " du boîtier " + *boitier + ")";
  // Pins whose numbers differ by one are called neighbours, a hint that a solder bridge is
  // plausible: on a DIP-28 part A0 and A1 are on pins 10 and 9.
  return " (broches " + std::to_string(*a) + " et " + std::to_string(*b) + " du boîtier " +
         *boitier + (std::abs(*a - *b) == 1 ? ", voisines)" : ")");
}

// --- The sizes ---------------------------------------------------------------------------

// The smallest period, a power of two that holds the image, of a read-back made of
// identical copies of its beginning: a chip whose highest address lines are not there.
std::optional<std::size_t> Periode(Octets puce, std::size_t image) {
  if (!std::has_single_bit(puce.size())) return std::nullopt;
  // The search starts at the image's length rounded up to a power of two, so that one copy can
  // hold the whole image: 5000 bytes start at 8192. The full size is left out, as a single copy
  // proves nothing.
  for (std::size_t q = std::max<std::size_t>(1024, std::bit_ceil(image)); q < puce.size(); q *= 2) {
    bool copies = true;
    // Each later block is compared with the first one. Both sizes being powers of two, q divides
    // the total and the last block ends exactly at the end of the read.
    for (std::size_t k = q; k < puce.size() && copies; k += q)
      copies = std::equal(puce.begin(), puce.begin() + static_cast<std::ptrdiff_t>(q),
                          puce.begin() + static_cast<std::ptrdiff_t>(k));
    if (copies) return q;
  }
  return std::nullopt;
}

std::string Copies(std::size_t total, std::size_t q) {
  // The lines that do nothing run from the one worth q up to the highest of the size read: 32768
  // bytes made of 8192-byte copies give 13 and 14, hence "A13 et A14" and 4 copies. Periode
  // returns q below the total, so there is at least one line.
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

// A read the size of a smaller type that is one part of the image, from `depuis`: the
// programmer set for the smaller type, or the chip too small.
std::string PlusPetite(const Comparaison& c, std::size_t depuis) {
  const std::size_t n = c.P.size();
  // An image need not fill a memory, so its length is rounded up to a power of two: 30000 bytes
  // are said to be for a memory of 32768.
  const std::string pour = Memoire(std::bit_ceil(c.I.size()));
  return "La puce lue fait " + std::to_string(n) + " octets, ceux de l'image de " + c.A(depuis) +
         " à " + c.A(depuis + n - 1) + " : elle a été lue comme " + Memoire(n) +
         ", et l'image est pour " + pour + ". Si la puce est " + pour +
         ", choisissez ce type sur le programmateur et relisez-la ; si elle est " + Memoire(n) +
         ", elle est trop petite pour l'image.\n";
}

// Gives an empty string when the sizes agree, so callers can put it before their own sentence
// without a test. Pass communIdentique as true only once the common part is known to match,
// because PlusPetite states as a fact that the chip holds the image's bytes.
std::string Tailles(const Comparaison& c, bool communIdentique) {
  const Octets puce = c.P, image = c.I;
  if (puce.size() < image.size()) {
    if (communIdentique && eprom::TypeDeTaille(puce.size())) return PlusPetite(c, 0);
    return "La puce est plus courte que l'image : " + std::to_string(puce.size()) +
           " octets contre " + std::to_string(image.size()) + " ;\nles " +
           std::to_string(image.size() - puce.size()) + " derniers octets de l'image manquent.\n";
  }
  if (puce.size() == image.size()) return {};
  // Repeated copies must be looked for before the surplus is described, or a small chip read as a
  // larger type would be reported as holding extra bytes that are not blank.
  if (const auto q = Periode(puce, image.size())) return Copies(puce.size(), *q);
  const auto reste = puce.subspan(image.size());
  return "La puce est plus longue que l'image : " + std::to_string(puce.size()) +
         " octets contre " + std::to_string(image.size()) + " ;\nses " +
         std::to_string(reste.size()) + " octets de plus " +
         (Partout(reste, 0xFF) ? "sont vierges (0xFF).\n" : "ne sont pas vierges.\n");
}

// --- Where the image lies ----------------------------------------------------------------

// A sparse image whose data all lie above the chip's size: a chip that holds them from 0.
std::optional<std::string> AuDessus(const Comparaison& c) {
  // Without flags every image byte is given, the one at 0 included, so the data cannot all lie
  // higher up.
  if (c.D.empty()) return std::nullopt;
  const auto premiere = static_cast<std::size_t>(
      std::find_if(c.D.begin(), c.D.end(), [](std::uint8_t d) { return d != 0; }) - c.D.begin());
  // Gives up when no byte is given at all, or when the first given one falls inside the chip's
  // length and the ordinary comparison has something to work on.
  if (premiere == c.D.size() || premiere < c.P.size()) return std::nullopt;
  // The reverse search counts from the end: with 10 flags and the last one set at index 7, it
  // advances 2 places and 10 - 1 - 2 gives 7.
  const auto derniere =
      c.D.size() - 1 -
      static_cast<std::size_t>(
          std::find_if(c.D.rbegin(), c.D.rend(), [](std::uint8_t d) { return d != 0; }) -
          c.D.rbegin());
  const std::size_t debut = c.Debut + premiere;
  std::string s = "Les données de l'image vont de " + c.A(debut) + " à " + c.A(c.Debut + derniere) +
                  ", au-delà des " + std::to_string(c.P.size()) +
                  " octets de la puce, et l'image ne donne aucun octet plus bas : la puce les "
                  "tient sans doute à partir de 0 ; comparez-les avec --debut " +
                  Adresse(debut, 4) + ".";
  const std::size_t n = std::min(c.P.size(), c.I.size() - premiere);
  // The chip is called identical only if the image, from its first given byte on, is exactly as
  // long as the chip. Bytes not given inside that stretch are passed over.
  bool memes = c.I.size() - premiere == c.P.size();
  for (std::size_t k = 0; k < n && memes; ++k)
    memes = !c.Donne(premiere + k) || c.P[k] == c.I[premiere + k];
  if (memes) s += " À partir de là, la puce et l'image sont identiques.";
  return s + '\n';
}

// The first window from `depuis` of kFenetre given bytes that holds four values at least:
// something to look for that silence or erased bytes do not match everywhere.
std::optional<std::size_t> Fenetre(Octets o, Octets donnes, std::size_t depuis) {
  // Windows advance by half their length, so each overlaps the one before. A tail shorter than a
  // window is never tried.
  for (std::size_t k = depuis; k + kFenetre <= o.size(); k += kFenetre / 2) {
    // One missing byte rejects the window, since its value in the image says nothing about the
    // chip. The flags are compared with 1 itself, so a given byte has to be marked 1 and not just
    // nonzero.
    if (!donnes.empty() && !Partout(donnes.subspan(k, kFenetre), 1)) continue;
    std::array<bool, 256> vu{};
    int n = 0;
    // exchange marks the value as seen and returns whether it already was, so n counts distinct
    // values: 80 80 81 FF adds 3.
    for (std::size_t j = k; j < k + kFenetre; ++j) n += !std::exchange(vu[o[j]], true);
    if (n >= 4) return k;
  }
  return std::nullopt;
}

// Where `motif` occurs in `texte`, the first few times.
std::vector<std::size_t> Occurrences(Octets texte, Octets motif) {
  std::vector<std::size_t> r;
  // The limit of 8 matters for repetitive content, where a pattern may occur thousands of times
  // and each hit becomes an offset that DecaleeDe may have to check over the whole overlap.
  for (std::size_t depuis = 0; r.size() < 8 && depuis < texte.size();) {
    const void* p =
        ::memmem(texte.data() + depuis, texte.size() - depuis, motif.data(), motif.size());
    if (!p) break;
    r.push_back(static_cast<std::size_t>(static_cast<const std::uint8_t*>(p) - texte.data()));
    // Resumes one byte after the start of the match rather than after its end, so that overlapping
    // occurrences are found too.
    depuis = r.back() + 1;
  }
  return r;
}

// Whether the chip's byte k + n is the image's byte k wherever both are.
bool DecaleeDe(const Comparaison& c, std::ptrdiff_t n) {
  const auto taille = [](Octets o) { return static_cast<std::ptrdiff_t>(o.size()); };
  // debut and fin bound the image indices k for which k + n also lies in the chip. With 32768
  // bytes on both sides, n = 512 gives 0 to 32256, and n = -512 gives 512 to 32768, the end
  // excluded. The arithmetic is signed because n can be negative.
  const std::ptrdiff_t debut = std::max<std::ptrdiff_t>(0, -n);
  const std::ptrdiff_t fin = std::min(taille(c.I), taille(c.P) - n);
  // For two buffers of 32768 bytes the overlap must reach 16384, which an image lying exactly in
  // the upper half still does; for two of 300 it must reach 256. A short overlap could agree by
  // chance.
  const auto requis =
      static_cast<std::ptrdiff_t>(std::max(kRecouvrementMin, std::min(c.P.size(), c.I.size()) / 2));
  if (fin - debut < requis) return false;
  if (c.D.empty())
    return std::memcmp(c.P.data() + debut + n, c.I.data() + debut,
                       static_cast<std::size_t>(fin - debut)) == 0;
  for (std::ptrdiff_t k = debut; k < fin; ++k)
    if (c.D[static_cast<std::size_t>(k)] &&
        c.P[static_cast<std::size_t>(k + n)] != c.I[static_cast<std::size_t>(k)])
      return false;
  return true;
}

// The offset at which the chip holds the image, found from windows of each searched in
// the other, the smallest first.
std::optional<std::ptrdiff_t> Decalage(const Comparaison& c) {
  // Every candidate is a position in the chip minus the matching position in the image, so it is
  // positive when the image lies higher in the chip. A window is only a clue: DecaleeDe has the
  // last word.
  std::vector<std::ptrdiff_t> candidats;
  const auto signe = [](std::size_t x) { return static_cast<std::ptrdiff_t>(x); };
  // A second window from the middle is needed because an offset can push the first one out of the
  // chip: at n = -512 the image's first 512 bytes are not in it. An image window at 16 found at
  // 528 in the chip gives 512.
  for (const std::size_t depuis : {std::size_t{0}, c.I.size() / 2})
    if (const auto w = Fenetre(c.I, c.D, depuis))
      for (const std::size_t p : Occurrences(c.P, c.I.subspan(*w, kFenetre)))
        candidats.push_back(signe(p) - signe(*w));
  // The same search the other way round, with the subtraction turned to keep the sign: a chip
  // window at 16 found at 528 in the image gives -512. No flags are passed, as every byte read is
  // known.
  for (const std::size_t depuis : {std::size_t{0}, c.P.size() / 2})
    if (const auto w = Fenetre(c.P, {}, depuis))
      for (const std::size_t p : Occurrences(c.I, c.P.subspan(*w, kFenetre)))
        candidats.push_back(signe(*w) - signe(p));
  // Sorts by magnitude, the negative one first on a tie, so the result does not depend on which
  // window found it. Equal offsets end up side by side, which unique needs: 512, -512, 512 becomes
  // -512, 512.
  std::sort(candidats.begin(), candidats.end(), [](std::ptrdiff_t a, std::ptrdiff_t b) {
    return std::abs(a) != std::abs(b) ? std::abs(a) < std::abs(b) : a < b;
  });
  candidats.erase(std::unique(candidats.begin(), candidats.end()), candidats.end());
  for (const std::ptrdiff_t n : candidats)
    if (n != 0 && DecaleeDe(c, n)) return n;
  return std::nullopt;
}

// Expects an n that Decalage has confirmed: it is not zero, and at least 256 bytes overlap, so u
// stays below the chip's length when n is positive and below the image's when it is negative.
std::string Decalee(const Comparaison& c, std::ptrdiff_t n) {
  const Octets p = c.P;
  if (n < 0) {
    const auto u = static_cast<std::size_t>(-n);
    // A chip shorter than the image that starts on a multiple of its own size holds one whole bank
    // of it, which points to the wrong type rather than a wrong start address: 8192 bytes matching
    // from 16384 on, for instance.
    if (p.size() < c.I.size() && eprom::TypeDeTaille(p.size()) && u % p.size() == 0)
      return PlusPetite(c, u);
    return "L'image se trouve dans la puce décalée de " + Compte(u, "octet") +
           " vers le bas : l'octet " + c.A(0) + " de la puce est celui de l'adresse " + c.A(u) +
           " de l'image ; la lecture, ou la programmation, a commencé " + Compte(u, "octet") +
           " trop loin. Remettez à 0 l'adresse de départ du programmateur et relisez la puce ; "
           "si le décalage reste, reprogrammez-la.\n";
  }
  const auto u = static_cast<std::size_t>(n);
  const std::string decalee = "décalée de " + Compte(u, "octet");
  // Bytes 4 to 7 of a WAV file hold a length that varies, so only the two tags around them are
  // compared. Twelve bytes must be there to read both.
  if (p.size() >= 12 && std::memcmp(p.data(), "RIFF", 4) == 0 &&
      std::memcmp(p.data() + 8, "WAVE", 4) == 0)
    return "La puce commence par l'en-tête d'un fichier WAV (« RIFF » … « WAVE »), et l'image "
           "le suit, " +
           decalee +
           " : c'est EPROM.WAV qui a été programmé au lieu d'EPROM.BIN ; programmez "
           "EPROM.BIN, l'image seule.\n";
  if (Partout(p.first(u), 0xFF)) {
    // The image may run past the end of the chip, and the range shown stops where the chip does.
    const std::size_t fin = std::min(u + c.I.size(), p.size());
    std::string s = "L'image se trouve dans la puce " + decalee + ", de " + c.A(u) + " à " +
                    c.A(fin - 1) + ", et les " + std::to_string(u) +
                    " octets qui la précèdent sont vierges (0xFF) : elle a été programmée à "
                    "partir de l'adresse " +
                    c.A(u);
    // The image fills exactly the upper half: in 65536 bytes, a 32768-byte image at 32768 gives
    // line A15. Such a chip may be usable as it is if the circuit holds that line at 1, hence the
    // different advice.
    if (fin == p.size() && std::has_single_bit(p.size()) && u == p.size() / 2) {
      const int ligne = std::countr_zero(p.size()) - 1;
      s += ", la moitié haute de la puce. Le circuit ne la lit que si la ligne A" +
           std::to_string(ligne) + Broches(p.size(), BrocheAdresse(p.size(), ligne)) +
           " y est à 1 ; sinon, programmez l'image à partir de l'adresse 0";
    } else {
      s += " ; programmez-la à partir de l'adresse 0 (l'adresse de départ réglée sur le "
           "programmateur)";
    }
    return s + ".\n";
  }
  return "L'image se trouve dans la puce " + decalee + " : " + Compte(u, "octet") +
         " la précèdent, un en-tête que le logiciel du programmateur a ajouté, ou une adresse "
         "de départ réglée à " +
         c.A(u) +
         " ; programmez le fichier binaire de l'image, sans en-tête, à partir de "
         "l'adresse 0.\n";
}

// --- Programming stopped -----------------------------------------------------------------

// The image up to the first difference, then only 0xFF.
std::string Arretee(const Comparaison& c, std::size_t premiere) {
  // A first difference at 0 is refused, because no programmed part would precede it. Only the
  // common part has to be blank after the stop; what lies beyond it is left to Tailles.
  if (premiere == 0 || !Partout(c.P.subspan(premiere, c.Commun - premiere), 0xFF)) return {};
  return "La programmation s'est arrêtée à " + c.A(premiere) +
         " : jusque-là la puce est identique à l'image, et à partir de là tous ses octets sont "
         "vierges (0xFF).\n";
}

// "a, b ou c": the short names of the faults found.
template <class T>
std::string Liste(const std::vector<T>& t) {
  // NomCourt is resolved when the template is instantiated, by argument-dependent lookup, which is
  // why its overloads for Cablage and PaireDeBits may be declared further down. They must stay in
  // the same namespace as those types.
  std::string noms;
  for (std::size_t k = 0; k < t.size(); ++k)
    noms += (k == 0 ? "" : k + 1 == t.size() ? " ou " : ", ") + NomCourt(t[k]);
  return noms;
}

// --- Address lines -----------------------------------------------------------------------

enum class Panne {
  // A short has two forms because, when the two lines are driven apart, either the low level wins
  // (CourtEt) or the high one does (CourtOu).
  Bloquee0,
  Bloquee1,
  Inversee,
  Echangees,
  CourtEt,
  CourtOu,
  Suivante,
  Precedente
};

// A wiring fault: the address the chip sees when the programmer asks for `a`.
struct Cablage {
  Panne Quoi;
  int J = 0, K = 0;  // the lines; for a pin off, the value the line left alone takes
};

// For an address below 2 to the power of `lignes` the result is below it too, so the caller can
// index the image with it unchecked, provided J and K are existing lines.
std::size_t Vue(const Cablage& w, std::size_t a, int lignes) {
  const std::size_t j = std::size_t{1} << w.J, k = std::size_t{1} << w.K;
  switch (w.Quoi) {
    case Panne::Bloquee0:
      return a & ~j;
    case Panne::Bloquee1:
      return a | j;
    case Panne::Inversee:
      return a ^ j;
    case Panne::Echangees:
      return ((a >> w.J ^ a >> w.K) & 1) ? a ^ (j | k) : a;
    case Panne::CourtEt:
      return (a & j) && (a & k) ? a : a & ~(j | k);
    case Panne::CourtOu:
      return (a & (j | k)) ? a | j | k : a;
    case Panne::Suivante:  // A(n) of the chip on A(n+1)
      // The top line has no neighbour to receive and takes the fixed value K: over 15 lines,
      // address 2 becomes 1 with K at 0 and 0x4001 with K at 1.
      return a >> 1 | static_cast<std::size_t>(w.K) << (lignes - 1);
    case Panne::Precedente:  // A(n) of the chip on A(n-1)
      return ((a << 1) & ((std::size_t{1} << lignes) - 1)) | static_cast<std::size_t>(w.K);
  }
  return a;
}

// Lists each fault once, pairs with j below k as they are symmetrical. Fifteen lines give 45
// single faults, 4 shifts and 315 pairs, 364 in all, which is why a quick rejection in Explique
// matters. The order here is also the order of the names in Liste.
std::vector<Cablage> Cablages(int lignes) {
  std::vector<Cablage> r;
  for (int j = 0; j < lignes; ++j)
    for (const Panne p : {Panne::Bloquee0, Panne::Bloquee1, Panne::Inversee}) r.push_back({p, j});
  for (const int fixe : {0, 1}) {
    r.push_back({Panne::Suivante, 0, fixe});
    r.push_back({Panne::Precedente, 0, fixe});
  }
  for (int j = 0; j < lignes; ++j)
    for (int k = j + 1; k < lignes; ++k)
      for (const Panne p : {Panne::Echangees, Panne::CourtEt, Panne::CourtOu})
        r.push_back({p, j, k});
  return r;
}

bool Explique(const Comparaison& c, const Cablage& w, int lignes, const Ecarts& e) {
  // An address sent to a byte the image does not give cannot contradict the fault, so it passes.
  // It takes away no doubt either, and a sparse image can leave several faults standing.
  const auto lu = [&](std::size_t a) {
    const std::size_t b = Vue(w, a, lignes);
    return !c.Donne(b) || c.P[a] == c.I[b];
  };
  if (!std::all_of(e.Premiers.begin(), e.Premiers.end(), lu)) return false;
  // The addresses that agree must be checked as well: a line stuck at 0 also requires the bytes
  // with that line at 0 to be right and those with it at 1 to repeat them. The differences alone
  // would let false faults through.
  for (std::size_t a = 0; a < c.Commun; ++a)
    if (!lu(a)) return false;
  return true;
}

std::string NomCourt(const Cablage& w) {
  const std::string j = "A" + std::to_string(w.J), k = "A" + std::to_string(w.K);
  switch (w.Quoi) {
    case Panne::Bloquee0:
      return j + " bloquée à 0";
    case Panne::Bloquee1:
      return j + " bloquée à 1";
    case Panne::Inversee:
      return j + " inversée";
    case Panne::Echangees:
      return j + " et " + k + " échangées";
    case Panne::CourtEt:
    case Panne::CourtOu:
      return j + " et " + k + " en court-circuit";
    case Panne::Suivante:
    case Panne::Precedente:
      break;
  }
  return "la puce décalée d'une broche dans le support";
}

std::string Phrase(const Comparaison& c, const Cablage& w, int lignes) {
  const std::size_t taille = c.P.size();
  const std::string j = "A" + std::to_string(w.J), k = "A" + std::to_string(w.K);
  const std::size_t bj = std::size_t{1} << w.J;
  // The address given must be one that the fault moves, or the example would show nothing: 0 for a
  // line stuck at 1, the line's own weight for one stuck at 0. With A3 stuck at 0, address 8 reads
  // as 0.
  const auto exemple = [&](std::size_t a) {
    return " (" + c.A(a) + " se lit comme " + c.A(Vue(w, a, lignes)) + ")";
  };
  const std::string broche = Broches(taille, BrocheAdresse(taille, w.J));
  const std::string deux = Broches(taille, BrocheAdresse(taille, w.J), BrocheAdresse(taille, w.K));
  switch (w.Quoi) {
    case Panne::Bloquee0:
    case Panne::Bloquee1: {
      const bool un = w.Quoi == Panne::Bloquee1;
      return "La ligne d'adresse " + j + " est bloquée à " + (un ? "1" : "0") + broche +
             " : chaque octet lu est celui de l'image à l'adresse qui a " + j + " à " +
             (un ? "1" : "0") + exemple(un ? 0 : bj) +
             " ; la broche est mal en contact dans le support, ou sa piste est coupée ou "
             "reliée " +
             (un ? "à +5 V" : "à la masse") + ". Nettoyez-la, réinsérez la puce et relisez-la.\n";
    }
    case Panne::Inversee:
      // Inverting the highest line swaps the two halves: over 15 lines, 0 reads as 0x4000. Banks
      // programmed in the wrong order give exactly this read, so the advice differs from that for
      // a lower line.
      if (w.J == lignes - 1)
        return "La ligne d'adresse " + j + " est inversée" + broche +
               " : chaque octet lu est celui de l'image à l'adresse qui a " + j + " contraire" +
               exemple(0) +
               ", les deux moitiés de la puce, ses banques, sont échangées : elles ont été "
               "programmées dans l'autre ordre. Reprogrammez l'image à partir de l'adresse 0, "
               "ou inversez " +
               j + " dans le circuit.\n";
      return "La ligne d'adresse " + j + " est inversée" + broche +
             " : chaque octet lu est celui de l'image à l'adresse qui a " + j + " contraire" +
             exemple(0) +
             " ; un inverseur ou un câblage croisé est sur cette ligne. Vérifiez-la, puis "
             "relisez la puce.\n";
    case Panne::Echangees:
      return "Les lignes d'adresse " + j + " et " + k + " sont échangées" + deux +
             " : chaque octet lu est celui de l'image à l'adresse où " + j + " et " + k +
             " sont permutées" + exemple(bj) +
             " ; un adaptateur ou un câblage croise ces deux lignes. Corrigez-le, puis relisez "
             "la puce.\n";
    case Panne::CourtEt:
    case Panne::CourtOu: {
      const bool et = w.Quoi == Panne::CourtEt;
      return "Les lignes d'adresse " + j + " et " + k + " sont en court-circuit" + deux +
             " : toutes deux valent " + j + (et ? " ET " : " OU ") + k + exemple(bj) +
             " ; un pont de soudure ou un débris les relie. Séparez-les, puis relisez la puce.\n";
    }
    case Panne::Suivante:
    case Panne::Precedente:
      break;
  }
  const bool suivante = w.Quoi == Panne::Suivante;
  return std::string(
             "La puce est décalée d'une broche dans le support : chaque ligne d'adresse "
             "de la puce reçoit sa voisine (") +
         (suivante ? "A0 reçoit A1, A1 reçoit A2" : "A1 reçoit A0, A2 reçoit A1") + ", …)" +
         exemple(suivante ? 2 : 1) +
         ". Remettez la puce en place, bien alignée, la broche 1 du côté du levier, puis "
         "relisez-la.\n";
}

std::string Adresses(const Comparaison& c, const Ecarts& e) {
  // The length must be a power of two for the rewired addresses to cover it exactly, without
  // leaving it. Below 256 bytes, too many faults could fit by chance.
  if (c.Commun < kRecouvrementMin || !std::has_single_bit(c.Commun)) return {};
  const int lignes = std::countr_zero(c.Commun);
  std::vector<Cablage> trouves;
  // The search goes on after the first match, because a repetitive image can fit several faults,
  // and naming just one would send the reader to the wrong pin.
  for (const Cablage& w : Cablages(lignes))
    if (Explique(c, w, lignes, e)) trouves.push_back(w);
  if (trouves.empty()) return {};
  if (trouves.size() == 1) return Phrase(c, trouves[0], lignes);
  return "Les octets lus s'expliquent aussi bien par chacune de ces pannes d'adresse, que "
         "l'image ne permet pas de départager : " +
         Liste(trouves) + ". Vérifiez ces lignes dans le support, puis relisez la puce.\n";
}

// --- Data lines --------------------------------------------------------------------------

// Data lines stuck: every bit that differs is the same in every byte read.
std::string Bloquees(const Comparaison& c, const Ecarts& e) {
  std::uint8_t differe = 0, et = 0xFF, ou = 0;
  for (std::size_t k = 0; k < c.Commun; ++k)
    if (c.Donne(k)) differe |= c.P[k] ^ c.I[k];
  // All the bytes read are taken, even past the image, since a stuck line has to hold everywhere.
  for (const std::uint8_t o : c.P) {
    et &= o;
    ou |= o;
  }
  // A bit that is always 1 survives in `et`, one that is always 0 is missing from `ou`. Reads of
  // 0x81 and 0x83 give 0x81 and 0x83, so fixes is 0xFD: only bit 1 ever moves.
  const auto fixes = static_cast<std::uint8_t>(et | ~ou);  // bits that never change
  // One differing bit that also changes from byte to byte is enough to rule out stuck lines as the
  // full explanation.
  if (differe == 0 || (differe & ~fixes) != 0) return {};
  std::string lignes;
  int n = 0, derniere = 0;
  for (int b = 7; b >= 0; --b) {
    if (!(differe >> b & 1)) continue;
    lignes += std::string(n++ ? ", " : "") + "D" + std::to_string(b) + " à " +
              ((et >> b & 1) ? "1" : "0");
    // With a single stuck line this is its number, and the sentence for n == 1 is the only one to
    // use it.
    derniere = b;
  }
  const std::string combien = Compte(e.Nombre, "octet");
  if (n == 1)
    return "La ligne de données D" + std::to_string(derniere) + " est bloquée à " +
           ((et >> derniere & 1) ? "1" : "0") +
           Broches(c.P.size(), BrocheDonnee(c.P.size(), derniere)) +
           " : ce bit a la même valeur dans tous les octets lus, et les " + combien +
           " qui diffèrent ne diffèrent que par lui ; une broche mal en contact dans le support, "
           "ou une sortie de la puce hors d'usage.\n";
  return "Des lignes de données sont bloquées (" + lignes +
         ") : ces bits ont la même valeur dans tous les octets lus, et les " + combien +
         " qui diffèrent ne diffèrent que par eux ; des broches mal en contact dans le support, "
         "ou des sorties de la puce hors d'usage.\n";
}

enum class Bits { Echanges, CourtEt, CourtOu };

// What an image byte v reads as when bits i and j are swapped or tied. With bits 0 and 1, 0x01
// reads as 0x02 when swapped, 0x00 under CourtEt and 0x03 under CourtOu.
std::uint8_t Lu(Bits quoi, int i, int j, std::uint8_t v) {
  const int a = v >> i & 1, b = v >> j & 1;
  const int x = quoi == Bits::Echanges ? b : quoi == Bits::CourtEt ? (a & b) : (a | b);
  const int y = quoi == Bits::Echanges ? a : x;
  const auto masque = static_cast<std::uint8_t>(1 << i | 1 << j);
  return static_cast<std::uint8_t>((v & ~masque) | x << i | y << j);
}

// Each byte read as a function of the image's byte there: what each value of the image
// reads as (-1 for a value it has not), or nothing when one value reads two ways.
std::optional<std::array<int, 256>> Fonction(const Comparaison& c) {
  // A swap or short of data lines acts on the value alone, whatever the address. An image value
  // that reads as 0x41 in one place and 0x42 in another therefore rules out all the pairs at once.
  std::array<int, 256> vu;
  vu.fill(-1);
  for (std::size_t k = 0; k < c.Commun; ++k) {
    if (!c.Donne(k)) continue;
    int& v = vu[c.I[k]];
    if (v < 0) v = c.P[k];
    if (v != c.P[k]) return std::nullopt;
  }
  return vu;
}

struct PaireDeBits {
  Bits Quoi;
  int I, J;
};

std::vector<PaireDeBits> PairesQuiExpliquent(const std::array<int, 256>& vu) {
  std::vector<PaireDeBits> r;
  for (int i = 0; i < 8; ++i)
    for (int j = i + 1; j < 8; ++j)
      for (const Bits b : {Bits::Echanges, Bits::CourtEt, Bits::CourtOu}) {
        // Of the 84 candidates, 28 pairs in three forms, those that agree with each value seen are
        // kept. Values the image lacks are skipped, so an image with few distinct values may leave
        // more than one.
        bool ok = true;
        for (int v = 0; v < 256 && ok; ++v)
          ok = vu[v] < 0 || vu[v] == Lu(b, i, j, static_cast<std::uint8_t>(v));
        if (ok) r.push_back({b, i, j});
      }
  return r;
}

std::string NomCourt(const PaireDeBits& t) {
  return "D" + std::to_string(t.I) + " et D" + std::to_string(t.J) +
         (t.Quoi == Bits::Echanges ? " échangées" : " en court-circuit");
}

// Two data lines swapped or shorted.
std::string Echanges(const Comparaison& c) {
  const auto vu = Fonction(c);
  if (!vu) return {};
  const auto trouves = PairesQuiExpliquent(*vu);
  if (trouves.empty()) return {};
  if (trouves.size() > 1)
    return "Les octets lus s'expliquent aussi bien par chacune de ces pannes de données, que "
           "l'image ne permet pas de départager : " +
           Liste(trouves) + ". Vérifiez ces lignes dans le support, puis relisez la puce.\n";
  const PaireDeBits& t = trouves[0];
  const std::string i = "D" + std::to_string(t.I), j = "D" + std::to_string(t.J);
  const std::string broches =
      Broches(c.P.size(), BrocheDonnee(c.P.size(), t.I), BrocheDonnee(c.P.size(), t.J));
  if (t.Quoi == Bits::Echanges)
    return "Les lignes de données " + i + " et " + j + " sont échangées" + broches +
           " : chaque octet lu est celui de l'image avec ces deux bits permutés ; un adaptateur "
           "ou un câblage les croise. Corrigez-le, puis relisez la puce.\n";
  return "Les lignes de données " + i + " et " + j + " sont en court-circuit" + broches +
         " : dans chaque octet lu, ces deux bits valent tous deux " + i +
         (t.Quoi == Bits::CourtEt ? " ET " : " OU ") + j +
         " de l'image ; un pont de soudure ou un débris les relie. Séparez-les, puis relisez la "
         "puce : l'effacer n'y changerait rien.\n";
}

// --- Bits --------------------------------------------------------------------------------

std::string Isoles(const Comparaison& c, const Ecarts& e) {
  // Under this limit Premiers is complete, as it can hold 64 addresses. With one bit per differing
  // byte, the number of bytes is also the number of bits, which the subtraction for `poses`
  // depends on.
  if (e.Nombre >= kSignesNonEffacee || !e.UnBitChacun) return {};
  std::size_t effaces = 0;
  std::string ou;
  for (const std::size_t a : e.Premiers) {
    effaces += (c.I[a] & ~c.P[a]) != 0;
    ou += (ou.empty() ? "" : ", ") + c.A(a);
  }
  const std::size_t poses = e.Nombre - effaces;
  std::string detail;
  if (effaces) detail += Compte(effaces, "bit") + " à 0 au lieu de 1";
  if (effaces && poses) detail += ", ";
  if (poses) detail += Compte(poses, "bit") + " à 1 au lieu de 0";
  return (e.Nombre == 1 ? "Un bit isolé diffère" : Compte(e.Nombre, "bit") + " isolés diffèrent") +
         ", un seul par octet (" + detail + ", en " + ou +
         ") : relisez la puce. S'ils diffèrent encore, ce sont des cellules faibles, mal "
         "effacées ou mal programmées : effacez la puce plus longtemps et reprogrammez-la, ou "
         "changez-la.\n";
}

// Programming only clears bits; light, or a short erasure, only sets them.
std::string Sens(const Ecarts& e) {
  // Both directions together give an empty string, since neither a missing erasure nor incomplete
  // programming explains them alone.
  if (e.Poses && !e.Effaces)
    return "Toutes les différences sont des bits à 0 dans l'image et à 1 dans la puce : des "
           "bits que la programmation n'a pas fait passer à 0, ou qu'un effacement partiel (de "
           "la lumière par une fenêtre sans étiquette) a remis à 1 ; la puce a été mal "
           "programmée ou en partie effacée. Effacez-la entièrement, programmez-la de nouveau "
           "et couvrez sa fenêtre.\n";
  if (e.Effaces && !e.Poses) {
    // A chip that held something and was not erased first reads back as the old content
    // AND the image: never a 1 where the image has a 0.
    const std::string constat =
        "Toutes les différences sont des bits à 1 dans l'image et à 0 dans la puce, des bits\n"
        "que la programmation ne peut que faire passer de 1 à 0 :\n";
    // Isoles has already taken the small counts with one bit per byte, so a small count that gets
    // here has at least one byte with several bits lost.
    if (e.Nombre < kSignesNonEffacee)
      return constat + "des cellules faibles, ou une puce mal effacée.\n";
    return constat + "la puce n'a pas été effacée avant la programmation.\n";
  }
  return {};
}

// Goes from the most specific explanation to the least, and always returns some text. A CourtEt
// short only loses bits and a CourtOu short only gains them, so Sens must come after Echanges or
// it would blame erasure or programming for a solder bridge.
std::string Contenu(const Comparaison& c, const Ecarts& e) {
  std::string s = Bloquees(c, e);
  if (s.empty()) s = Echanges(c);
  if (s.empty()) s = Isoles(c, e);
  if (s.empty()) s = Sens(e);
  if (s.empty())
    s = "Les différences ne suivent aucun motif connu (puce vierge, image décalée, programmation "
        "arrêtée, ligne d'adresse ou de données fautive, bits seulement posés ou seulement "
        "effacés) ; relisez la puce pour savoir si elles viennent de la lecture.\n";
  return s;
}

}  // namespace

std::string Diagnostiquer(Octets puce, const Attendu& image) {
  // The digit count comes from the higher of the two end addresses, the image's counted from
  // Debut, so that the addresses in one text have the same width.
  Comparaison c{puce,
                image.Octets,
                image.Donnes,
                image.Debut,
                std::min(puce.size(), image.Octets.size()),
                ChiffresAdresse(std::max(puce.size(), image.Debut + image.Octets.size()))};
  // Must come first: when the given bytes all lie past the chip's length, Mesurer finds nothing to
  // compare, and its zero differences would be taken for a match.
  if (auto s = AuDessus(c)) return Replier(*s);
  const bool vierge = Partout(puce, 0xFF);
  // A read of one repeated value is settled before any measuring, since Bloquees would see eight
  // bits that never change and blame the data lines.
  if (vierge || Partout(puce, puce.empty() ? 0 : puce[0]))
    return Replier(Tailles(c, false) +
                   (vierge ? "La puce est vierge : tous ses octets valent 0xFF ; elle n'a pas été "
                             "programmée.\n"
                           : "Tous les octets lus valent " + Octet(puce.empty() ? 0 : puce[0]) +
                                 " : aucune puce n'a été lue, ou elle est mal insérée, ou le "
                                 "programmateur attend un autre type de puce.\n"));
  const Ecarts e = Mesurer(c);
  // The one place where the common part is known to match, hence true. With equal sizes the text
  // is empty: there is nothing to report.
  if (e.Nombre == 0) return Replier(Tailles(c, true));
  // A read that starts half the chip late wraps round: the highest line inverted, which
  // says more; no other wiring looks like an offset.
  std::string s = Arretee(c, e.Premiers.front());
  if (s.empty()) s = Adresses(c, e);
  if (!s.empty()) return Replier(Tailles(c, false) + s);
  // Tried before the bits because a shifted image differs in scattered ways that could pass for a
  // content fault. Decalee deals with the sizes itself where they matter, so Tailles is not put
  // before it.
  if (const auto n = Decalage(c)) return Replier(Decalee(c, *n));
  return Replier(Tailles(c, false) + Contenu(c, e));
}

}  // namespace eprom::puce
