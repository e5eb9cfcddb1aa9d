// A chip's file as programmers write it: Intel HEX and Motorola S-records, with their noise
// and their damage.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "enregistrements.h"
#include "intel_hex.h"
#include "outils.h"
#include "puce.h"
#include "texte.h"

using namespace eprom::puce;

namespace {

using essai::Octets;
using namespace std::string_literals;

std::span<const std::uint8_t> Octetsde(const std::string& t) {
  return {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()};
}

std::string Hex2(unsigned v) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[v >> 4 & 15], kHex[v & 15]};
}

// An Intel HEX record with its checksum.
std::string I(unsigned adresse, unsigned type, const Octets& donnees) {
  return essai::LigneIntel(adresse, type, donnees);
}

// A Motorola record of type `type` with an address of `n` bytes.
std::string S(char type, unsigned adresse, int n, const Octets& donnees) {
  Octets r = {static_cast<std::uint8_t>(n + donnees.size() + 1)};
  for (int k = n - 1; k >= 0; --k) r.push_back(static_cast<std::uint8_t>(adresse >> (8 * k)));
  r.insert(r.end(), donnees.begin(), donnees.end());
  unsigned somme = 0;
  std::string s = std::string("S") + type;
  for (std::uint8_t o : r) s += Hex2(o), somme += o;
  return s + Hex2(~somme & 0xFF) + "\n";
}

const std::string kFin = I(0, 1, {});

Octets Troue(std::size_t taille, std::initializer_list<std::pair<std::size_t, std::uint8_t>> o) {
  Octets r(taille, 0xFF);
  for (const auto& [a, v] : o) r[a] = v;
  return r;
}

TEST(Enregistrements, IntelHexCommeEcritEtAuDelaDe64Kio) {
  Octets image(0x20010);
  for (std::size_t k = 0; k < image.size(); ++k)
    image[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
  const std::string texte = IntelHex({image, 0, 8000});
  ASSERT_EQ(FormatDe(Octetsde(texte)), FormatPuce::IntelHex);
  Decodage d;
  std::string erreur;
  ASSERT_TRUE(
      DecoderEnregistrements(FormatPuce::IntelHex, Octetsde(texte), kTaillePuceMax, d, erreur))
      << erreur;
  EXPECT_EQ(d.Octets, image);
  EXPECT_EQ(d.Premiere, 0u);
}

TEST(Enregistrements, BruitAccepteDommageRefuse) {
  struct Cas {
    const char* nom;
    FormatPuce format;
    std::string texte;
    Octets octets;       // empty: refused
    std::string erreur;  // what the refusal says
    std::size_t premiere = 0;
  };
  const auto H = FormatPuce::IntelHex;
  const auto M = FormatPuce::Motorola;
  const std::string deux = I(0, 0, {0x11, 0x22});
  const Cas cas[] = {
      // Intel HEX: what programmers' software leaves around the records.
      {"trou, minuscules, LF",
       H,
       ":0100000011EE\n\n:01000300AA52\n:0400000500000000F7\n:00000001ff\n",
       {0x11, 0xFF, 0xFF, 0xAA},
       ""},
      {"CR seul", H, ":0100000011EE\r:01000100AA54\r\r:00000001FF\r", {0x11, 0xAA}, ""},
      {"CR seul, numéros", H, ":0100000011EE\r\r:0100010011EF\r", {}, "ligne 3 : somme de"},
      {"marque d'ordre", H, "\xEF\xBB\xBF" + deux + kFin, {0x11, 0x22}, ""},
      {"Ctrl-Z final", H, deux + kFin + "\x1A", {0x11, 0x22}, ""},
      {"Ctrl-Z sans fin de ligne", H, deux + ":00000001FF\x1A\x1A", {0x11, 0x22}, ""},
      {"commentaires",
       H,
       "; lu par le programmeur\r\n" + deux + "  ; fin\r\n" + kFin,
       {0x11, 0x22},
       ""},
      {"texte après la fin", H, deux + kFin + "Checksum: 0033\r\n\x00 x"s, {0x11, 0x22}, ""},
      {"doublon identique", H, deux + I(1, 0, {0x22}) + kFin, {0x11, 0x22}, ""},
      {"segment", H, I(0, 2, {0x00, 0x01}) + I(0, 0, {0x42}) + kFin, Troue(17, {{16, 0x42}}), "",
       16},
      // A segment's offset wraps at 64 KiB; a linear address runs on.
      {"segment qui boucle", H, I(0, 2, {0x10, 0x00}) + I(0xFFFF, 0, {1, 2}) + kFin,
       Troue(0x20000, {{0x1FFFF, 1}, {0x10000, 2}}), "", 0x10000},
      {"linéaire qui continue", H, I(0, 4, {0x00, 0x01}) + I(0xFFFF, 0, {1, 2}) + kFin,
       Troue(0x20001, {{0x1FFFF, 1}, {0x20000, 2}}), "", 0x1FFFF},
      {"somme", H, ":0100000011EF\n" + kFin, {}, "ligne 1 : somme de contrôle fausse"},
      {"longueur", H, ":0200000011ED\n" + kFin, {}, "ligne 1 : longueur fausse"},
      {"sans fin", H, deux, {}, "enregistrement de fin absent : le fichier est incomplet"},
      {"type", H, ":0100000611E8\n" + kFin, {}, "ligne 1 : type d'enregistrement inconnu"},
      {"court", H, ":000000\n", {}, "ligne 1 : enregistrement mal formé"},
      {"trop haut", H, I(0, 4, {0x01, 0x00}) + deux + kFin, {}, "ligne 2 : adresse au-delà de"},
      {"NUL",
       H,
       deux +
           ":01000\x00"
           "20011EC\r\n"s +
           kFin,
       {},
       "ligne 2 : caractère inattendu 0x00 en colonne 7"},
      {"ligne étrangère",
       H,
       deux + "hello\r\n" + kFin,
       {},
       "ligne 2 : caractère inattendu « h » en colonne 1"},
      {"Ctrl-Z au milieu",
       H,
       deux + "\x1A" + kFin,
       {},
       "ligne 2 : caractère inattendu 0x1A en colonne 1"},
      {"doublon différent",
       H,
       deux + I(1, 0, {0x33}) + kFin,
       {},
       "ligne 2 : l'adresse 0x0001 reçoit 0x33, un enregistrement précédent lui a donné 0x22"},
      // Motorola: 16-, 24- and 32-bit addresses, the count, the end optional.
      {"S1 S5 S9",
       M,
       S('0', 0, 2, {'h', 'i'}) + S('1', 2, 2, {7, 8}) + S('5', 1, 2, {}) + S('9', 0, 2, {}) +
           "n'importe quoi\n",
       {0xFF, 0xFF, 7, 8},
       "",
       2},
      {"S2 sans fin, minuscules", M, "s1050000aabb95\n" + S('2', 0x10000, 3, {9}),
       [] {
         Octets o = Troue(0x10001, {{0x10000, 9}});
         o[0] = 0xAA, o[1] = 0xBB;
         return o;
       }(),
       ""},
      {"S3 S7", M, S('3', 0x100, 4, {5}) + S('7', 0, 4, {}), Troue(0x101, {{0x100, 5}}), "", 0x100},
      {"S somme", M, "S1050000AABB94\n", {}, "ligne 1 : somme de contrôle fausse"},
      {"S compte",
       M,
       S('1', 0, 2, {1}) + S('5', 2, 2, {}),
       {},
       "ligne 2 : le compte annonce 2 enregistrements de données, le fichier en a 1"},
      {"S4", M, S('4', 0, 2, {1}), {}, "ligne 1 : type d'enregistrement inconnu"},
      {"S longueur", M, "S1060000AABB94\n", {}, "ligne 1 : longueur fausse"},
      // A DOS end-of-file mark ends the text only where it is the first and nothing but
      // marks, blanks and NULs follows; the end record is optional here, so it is read.
      {"S Ctrl-Z final", M, S('1', 0, 2, {1, 2}) + "\x1A\x1A\r\n\x00"s, {1, 2}, ""},
      {"S Ctrl-Z collé", M, "S10500000102F7\x1A", {1, 2}, ""},
      {"S Ctrl-Z commenté puis final",
       M,
       "; lu\x1A\n" + S('1', 0, 2, {1, 2}) + "\x1A",
       {},
       "ligne 3 : caractère inattendu 0x1A en colonne 1"},
      {"S doublon",
       M,
       S('1', 0, 2, {1, 2}) + S('1', 1, 2, {3}),
       {},
       "ligne 2 : l'adresse 0x0001 reçoit 0x03"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(FormatDe(Octetsde(c.texte)), c.format) << c.nom;
    Decodage d;
    std::string erreur;
    const bool ok = DecoderEnregistrements(c.format, Octetsde(c.texte), kTaillePuceMax, d, erreur);
    EXPECT_EQ(ok, !c.octets.empty()) << c.nom << " : " << erreur;
    if (ok) {
      EXPECT_EQ(d.Octets, c.octets) << c.nom;
      EXPECT_EQ(d.Premiere, c.premiere) << c.nom;
    } else {
      EXPECT_NE(erreur.find(c.erreur), std::string::npos) << c.nom << " : " << erreur;
    }
  }
}

TEST(Enregistrements, ReconnusASonContenuEtNonAuNom) {
  // A raw image whose first samples happen to read as a record's start: audio follows.
  std::string brut = ":00000001FF";
  for (int k = 0; k < 4085; ++k) brut += static_cast<char>(0x80 + (k % 40) - 20);
  // A chip read whose bytes all happen to be printable: no line is a record.
  std::string imprimable;
  while (imprimable.size() < 5000) imprimable += "Bonjour ; message du soir, A15=1.\n";
  const struct {
    std::string texte;
    FormatPuce format;
  } cas[] = {
      {" \r\n:00000001FF\r\n", FormatPuce::IntelHex},
      {"\xEF\xBB\xBF; en-tête\n:00000001FF\n", FormatPuce::IntelHex},
      {"S00600004844521B\nS9030000FC\n", FormatPuce::Motorola},
      // Title lines before the first record, as programmers' software writes them.
      {"Lecture 27C256 du 24/12\r\n:00000001FF\r\n", FormatPuce::IntelHex},
      {"Puce\nrelue\nS00600004844521B\nS9030000FC\n", FormatPuce::Motorola},
      // No line that is a record: the bytes themselves.
      {brut, FormatPuce::Binaire},
      {imprimable, FormatPuce::Binaire},
      {"00000001FF\n", FormatPuce::Binaire},
      {"S\nS\n", FormatPuce::Binaire},
      {"; rien que des commentaires\n\n", FormatPuce::Binaire},
      {"", FormatPuce::Binaire},
      {std::string(4096, 'A'), FormatPuce::Binaire},  // a chip that reads 0x41 everywhere
      {std::string(4096, '\n'), FormatPuce::Binaire},
      {std::string(4096, '\xFF'), FormatPuce::Binaire},
      // What follows a final Ctrl-Z is not looked at.
      {":00000001FF\r\n\x1A" + std::string(5000, '\0'), FormatPuce::IntelHex},
      // Other programmer formats, as srec_cat writes 01 02 03 in them.
      {"\x02 $A0000,\n01 02 03 \x03\n$S0006,\n", FormatPuce::AsciiHex},
      {"/0000030301020306\n", FormatPuce::Tektronix},
      {"%14619800000000010203\n", FormatPuce::TektronixEtendu},
      {"K0024http://srecord.sourceforge.net/90000B0102*037F06DF\n:\n", FormatPuce::TiTagged},
      {";0300000102030009\n;0000010001\n", FormatPuce::MosTechnology},
      {":0000030601020306\n:000300\n", FormatPuce::Signetics},
      {":010000040000FB\n:0900000002010403060508070A090C0B0E0D100F12114C\n:00000001FF\n",
       FormatPuce::Inhx16},
      // A damaged Intel HEX stays Intel HEX, for its decoding to name the line.
      {":0100000011EF\n:00000001FF\n", FormatPuce::IntelHex},
  };
  for (const auto& c : cas)
    EXPECT_EQ(FormatDe(Octetsde(c.texte)), c.format) << eprom::Echapper(c.texte.substr(0, 60));
}

// The lines passed over are told, and a sparse file says which bytes its records give.
TEST(Enregistrements, TitresPassesEtOctetsDonnes) {
  const struct {
    FormatPuce format;
    std::string texte;
    std::size_t de, a;
    Octets donnes;  // empty: every byte
  } cas[] = {
      {FormatPuce::IntelHex, "Lecture\r\n" + I(0, 0, {1, 2}) + kFin, 1, 1, {}},
      {FormatPuce::IntelHex, "\nTitre\n\nsuite\n" + I(2, 0, {1}) + kFin, 2, 4, {0, 0, 1}},
      {FormatPuce::Motorola, "Dump\n" + S('1', 1, 2, {7}) + S('1', 3, 2, {8}), 1, 1, {0, 1, 0, 1}},
      {FormatPuce::IntelHex, I(0, 0, {1}) + I(2, 0, {3}) + kFin, 0, 0, {1, 0, 1}},
  };
  for (const auto& c : cas) {
    Decodage d;
    std::string erreur;
    ASSERT_TRUE(DecoderEnregistrements(c.format, Octetsde(c.texte), kTaillePuceMax, d, erreur))
        << erreur;
    EXPECT_EQ(d.PasseesDe, c.de) << c.texte;
    EXPECT_EQ(d.PasseesA, c.a) << c.texte;
    EXPECT_EQ(d.Donnes, c.donnes) << c.texte;
  }
  // A first record damaged where a title would not be is refused, not passed over.
  for (const auto& [format, texte, message] :
       {std::tuple{FormatPuce::IntelHex, "Titre\n:G100000011EE\n" + kFin, "ligne 2 : caractère"},
        std::tuple{FormatPuce::Motorola, "Titre\nS1G30000FC\n"s, "ligne 2 : caractère"}}) {
    Decodage d;
    std::string erreur;
    EXPECT_FALSE(DecoderEnregistrements(format, Octetsde(texte), kTaillePuceMax, d, erreur))
        << texte;
    EXPECT_NE(erreur.find(message), std::string::npos) << erreur;
  }
  // Only before the first record: a stray line after it is damage.
  Decodage d;
  std::string erreur;
  EXPECT_FALSE(DecoderEnregistrements(
      FormatPuce::IntelHex, Octetsde(I(0, 0, {1}) + "Titre\n" + kFin), kTaillePuceMax, d, erreur));
  EXPECT_NE(erreur.find("ligne 2 : caractère inattendu « T »"), std::string::npos) << erreur;
}

}  // namespace
