#include "enregistrements.h"

#include <algorithm>
#include <array>
#include <optional>

#include "texte.h"

namespace eprom::puce {

namespace {

constexpr std::size_t kDebutExamine = 4096;

// Each character's value as a hexadecimal digit, or -1.
constexpr auto kChiffres = [] {
  std::array<std::int8_t, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                           : -1);
  return t;
}();

int Chiffre(std::uint8_t c) {
  return kChiffres[c];
}

bool Blanc(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool Texte(std::uint8_t c) {
  return (c >= 0x20 && c < 0x7F) || Blanc(c);
}

constexpr std::uint8_t kCtrlZ = 0x1A;

// A line without the blanks around it.
std::span<const std::uint8_t> SansBlancs(std::span<const std::uint8_t> l) {
  while (!l.empty() && Blanc(l.back())) l = l.first(l.size() - 1);
  while (!l.empty() && Blanc(l.front())) l = l.subspan(1);
  return l;
}

struct Ligne {
  std::span<const std::uint8_t> Texte;
  std::size_t Numero = 0;
};

// The lines that carry something: blank and ';' lines are passed over. The text goes
// without its byte-order mark, and ends at a DOS end-of-file mark when that is the first
// one and nothing but more of them, blanks and NULs follows it. The text is read once: the
// mark is looked at when the reading reaches it.
class Lignes {
 public:
  explicit Lignes(std::span<const std::uint8_t> t) : texte_(t) {
    if (t.size() >= 3 && t[0] == 0xEF && t[1] == 0xBB && t[2] == 0xBF) texte_ = t.subspan(3);
  }

  std::optional<Ligne> Suivante() {
    while (pos_ < texte_.size()) {
      // A line ends in LF, CR LF or CR alone.
      const std::size_t fin = FinDeLigne(pos_);
      const auto ligne = SansBlancs(texte_.subspan(pos_, fin - pos_));
      pos_ = fin + 1;
      if (fin < texte_.size() && texte_[fin] == '\r' && pos_ < texte_.size() &&
          texte_[pos_] == '\n')
        ++pos_;
      ++numero_;
      if (!ligne.empty() && ligne[0] != ';') return Ligne{ligne, numero_};
    }
    return std::nullopt;
  }

 private:
  // Where the line that starts at `k` ends: its CR or LF, or the end of the text.
  std::size_t FinDeLigne(std::size_t k) {
    for (; k < texte_.size(); ++k) {
      const std::uint8_t c = texte_[k];
      if (c == '\n' || c == '\r') break;
      if (c == kCtrlZ) Marque(k);  // may end the text at k
    }
    return std::min(k, texte_.size());
  }
  // Only the first mark counts.
  void Marque(std::size_t k) {
    if (marqueVue_) return;
    marqueVue_ = true;
    if (std::all_of(texte_.begin() + static_cast<std::ptrdiff_t>(k), texte_.end(),
                    [](std::uint8_t c) { return c == kCtrlZ || c == 0 || Blanc(c); }))
      texte_ = texte_.first(k);
  }

  std::span<const std::uint8_t> texte_;
  std::size_t pos_ = 0;
  std::size_t numero_ = 0;
  bool marqueVue_ = false;
};

}  // namespace

namespace {

// ':' and two digits, or 'S' and three: how every Intel HEX or Motorola line starts.
bool DebutIntel(std::span<const std::uint8_t> l) {
  return l.size() >= 3 && l[0] == ':' && Chiffre(l[1]) >= 0 && Chiffre(l[2]) >= 0;
}

bool DebutMotorola(std::span<const std::uint8_t> l) {
  return l.size() >= 4 && (l[0] == 'S' || l[0] == 's') && l[1] >= '0' && l[1] <= '9' &&
         Chiffre(l[2]) >= 0 && Chiffre(l[3]) >= 0;
}

bool Chiffres(std::span<const std::uint8_t> l) {
  return !l.empty() &&
         std::all_of(l.begin(), l.end(), [](std::uint8_t c) { return Chiffre(c) >= 0; });
}

// A colon line: Intel HEX when its length and checksum say so, else INHX16 (a count of
// 16-bit words) or Signetics (address first, a rotating checksum) when theirs do. A line
// that is none of them is damaged Intel HEX, for the decoding to tell where.
FormatPuce DeuxPoints(std::span<const std::uint8_t> l) {
  const auto t = l.subspan(1);
  if (t.size() % 2 != 0 || !Chiffres(t)) return FormatPuce::IntelHex;
  std::vector<std::uint8_t> r;
  for (std::size_t k = 0; k < t.size(); k += 2)
    r.push_back(static_cast<std::uint8_t>(Chiffre(t[k]) * 16 + Chiffre(t[k + 1])));
  if (r.size() < 4) return FormatPuce::IntelHex;
  std::uint8_t somme = 0;
  for (std::uint8_t o : r) somme = static_cast<std::uint8_t>(somme + o);
  if (r.size() >= 5 && r[0] + 5u == r.size() && somme == 0) return FormatPuce::IntelHex;
  if (r.size() >= 5 && 2u * r[0] + 5u == r.size() && somme == 0) return FormatPuce::Inhx16;
  if (r[2] + 5u == r.size()) {
    std::uint8_t c = 0;
    for (int k = 0; k < 3; ++k) {
      c ^= r[k];
      c = static_cast<std::uint8_t>(c << 1 | c >> 7);
    }
    if (c == r[3]) return FormatPuce::Signetics;
  }
  return FormatPuce::IntelHex;
}

constexpr std::uint8_t kStx = 0x02;

// The format a line starting like a record is in; nothing for a title or a comment.
std::optional<FormatPuce> FormatDeLigne(std::span<const std::uint8_t> l) {
  if (DebutIntel(l)) return DeuxPoints(l);
  if (DebutMotorola(l)) return FormatPuce::Motorola;
  if (l[0] == kStx || (l.size() >= 3 && l[0] == '$' && l[1] == 'A' && Chiffre(l[2]) >= 0))
    return FormatPuce::AsciiHex;
  if (l.size() >= 5 && l[0] == '/' && Chiffres(l.subspan(1, 4))) return FormatPuce::Tektronix;
  if (l.size() >= 6 && l[0] == '%' && Chiffres(l.subspan(1, 5))) return FormatPuce::TektronixEtendu;
  if (l.size() >= 5 && l[0] == 'K' && Chiffres(l.subspan(1, 4))) return FormatPuce::TiTagged;
  if (l.size() >= 3 && l[0] == ';' && Chiffres(l.subspan(1))) return FormatPuce::MosTechnology;
  return std::nullopt;
}

}  // namespace

FormatPuce FormatDe(std::span<const std::uint8_t> contenu) {
  if (contenu.size() >= 3 && contenu[0] == 0xEF && contenu[1] == 0xBB && contenu[2] == 0xBF)
    contenu = contenu.subspan(3);
  // Only the beginning is looked at: a raw image is not read to its end.
  auto debut = contenu.first(std::min(contenu.size(), kDebutExamine));
  // A DOS end-of-file mark ends the text when only more of them, blanks and NULs follow.
  const auto z = std::find(debut.begin(), debut.end(), kCtrlZ);
  if (std::all_of(z, debut.end(), [](std::uint8_t c) { return c == kCtrlZ || c == 0 || Blanc(c); }))
    debut = debut.first(static_cast<std::size_t>(z - debut.begin()));
  const auto texte = static_cast<std::size_t>(std::count_if(debut.begin(), debut.end(), Texte));
  if (debut.empty() || texte * 10 < debut.size() * 9) return FormatPuce::Binaire;
  for (std::size_t k = 0; k < debut.size();) {
    std::size_t fin = k;
    while (fin < debut.size() && debut[fin] != '\n' && debut[fin] != '\r') ++fin;
    const auto ligne = SansBlancs(debut.subspan(k, fin - k));
    k = fin + 1;
    if (ligne.empty()) continue;
    if (const auto f = FormatDeLigne(ligne)) return *f;
  }
  return FormatPuce::Binaire;
}

namespace {

using Erreur = std::optional<std::string>;

std::string Octet(std::uint8_t o) {
  return "0x" + eprom::Hex(o, 2);
}

std::string AdresseHex(std::uint64_t a) {
  return "0x" + eprom::Hex(static_cast<std::uint32_t>(a), a > 0xFFFF ? 5 : 4);
}

// The bytes the records give, each at most once.
class Memoire {
 public:
  explicit Memoire(std::size_t max) : max_(max) {}

  Erreur Poser(std::uint64_t adresse, std::span<const std::uint8_t> donnees) {
    if (donnees.empty()) return std::nullopt;
    if (adresse + donnees.size() > max_)
      return "adresse au-delà de " + std::to_string(max_) + " octets";
    const auto a = static_cast<std::size_t>(adresse);
    if (octets_.size() < a + donnees.size()) {
      octets_.resize(a + donnees.size(), 0xFF);
      donnees_.resize(a + donnees.size(), 0);
    }
    for (std::size_t k = 0; k < donnees.size(); ++k) {
      if (donnees_[a + k] && octets_[a + k] != donnees[k])
        return "l'adresse " + AdresseHex(a + k) + " reçoit " + Octet(donnees[k]) +
               ", un enregistrement précédent lui a donné " + Octet(octets_[a + k]);
      octets_[a + k] = donnees[k];
      donnees_[a + k] = 1;
    }
    premiere_ = std::min(premiere_, a);
    return std::nullopt;
  }

  void Rendre(Decodage& d) {
    d.Octets = std::move(octets_);
    d.Premiere = d.Octets.empty() ? 0 : premiere_;
    if (std::find(donnees_.begin(), donnees_.end(), 0) != donnees_.end())
      d.Donnes = std::move(donnees_);
  }

 private:
  std::size_t max_;
  std::vector<std::uint8_t> octets_;
  std::vector<std::uint8_t> donnees_;
  std::size_t premiere_ = SIZE_MAX;
};

std::string Inattendu(std::uint8_t c, std::size_t colonne) {
  const std::string quoi =
      c >= 0x20 && c < 0x7F ? "« " + std::string(1, static_cast<char>(c)) + " »" : Octet(c);
  return "caractère inattendu " + quoi + " en colonne " + std::to_string(colonne);
}

// The hexadecimal pairs after a record's first `entete` characters. A character that is
// no digit is told before an odd count.
Erreur Paires(std::span<const std::uint8_t> ligne, std::size_t entete,
              std::vector<std::uint8_t>& r) {
  r.clear();
  std::size_t k = entete;
  for (; k + 1 < ligne.size(); k += 2) {
    const int fort = Chiffre(ligne[k]), faible = Chiffre(ligne[k + 1]);
    if (fort < 0) return Inattendu(ligne[k], k + 1);
    if (faible < 0) return Inattendu(ligne[k + 1], k + 2);
    r.push_back(static_cast<std::uint8_t>(fort * 16 + faible));
  }
  if (k < ligne.size()) {
    if (Chiffre(ligne[k]) < 0) return Inattendu(ligne[k], k + 1);
    return "enregistrement mal formé";
  }
  return std::nullopt;
}

std::uint32_t Grand(std::span<const std::uint8_t> b) {
  std::uint32_t v = 0;
  for (std::uint8_t o : b) v = v << 8 | o;
  return v;
}

enum class Suite { Continuer, Fin };

class LecteurIntel {
 public:
  explicit LecteurIntel(std::size_t max) : memoire_(max) {}

  Erreur Lire(std::span<const std::uint8_t> ligne, Suite& suite) {
    if (ligne[0] != ':') return Inattendu(ligne[0], 1);
    if (auto e = Paires(ligne, 1, r_)) return e;
    if (r_.size() < 5) return "enregistrement mal formé";
    if (r_[0] + 5u != r_.size()) return "longueur fausse";
    std::uint8_t somme = 0;
    for (std::uint8_t o : r_) somme = static_cast<std::uint8_t>(somme + o);
    if (somme != 0) return "somme de contrôle fausse";
    const std::uint32_t decalage = Grand({r_.data() + 1, 2});
    const std::span<const std::uint8_t> donnees(r_.data() + 4, r_[0]);
    switch (r_[3]) {
      case 0x00:
        return Donnees(decalage, donnees);
      case 0x01:
        suite = Suite::Fin;
        return std::nullopt;
      case 0x02:
      case 0x04:
        if (donnees.size() != 2) return "longueur fausse";
        segment_ = r_[3] == 0x02;
        base_ = Grand(donnees) << (segment_ ? 4 : 16);
        return std::nullopt;
      case 0x03:
      case 0x05:
        return donnees.size() == 4 ? std::nullopt : Erreur("longueur fausse");
      default:
        return "type d'enregistrement inconnu";
    }
  }

  Memoire& Octets() { return memoire_; }

 private:
  // A segment's offsets wrap at 64 KiB; a linear address runs on.
  Erreur Donnees(std::uint32_t decalage, std::span<const std::uint8_t> donnees) {
    const std::size_t avant =
        segment_ ? std::min<std::size_t>(donnees.size(), 0x10000 - decalage) : donnees.size();
    if (auto e = memoire_.Poser(std::uint64_t{base_} + decalage, donnees.first(avant))) return e;
    return memoire_.Poser(base_, donnees.subspan(avant));
  }

  Memoire memoire_;
  std::vector<std::uint8_t> r_;
  std::uint32_t base_ = 0;
  bool segment_ = false;
};

class LecteurMotorola {
 public:
  explicit LecteurMotorola(std::size_t max) : memoire_(max) {}

  Erreur Lire(std::span<const std::uint8_t> ligne, Suite& suite) {
    if (ligne[0] != 'S' && ligne[0] != 's') return Inattendu(ligne[0], 1);
    if (ligne.size() < 2) return "enregistrement mal formé";
    const std::uint8_t type = ligne[1];
    static constexpr int kOctetsAdresse[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
    if (type < '0' || type > '9' || kOctetsAdresse[type - '0'] == 0)
      return "type d'enregistrement inconnu";
    const auto n = static_cast<std::size_t>(kOctetsAdresse[type - '0']);
    if (auto e = Paires(ligne, 2, r_)) return e;
    if (r_.size() < n + 2) return "enregistrement mal formé";
    if (r_[0] + 1u != r_.size()) return "longueur fausse";
    std::uint8_t somme = 0;
    for (std::uint8_t o : r_) somme = static_cast<std::uint8_t>(somme + o);
    if (somme != 0xFF) return "somme de contrôle fausse";
    const std::uint32_t adresse = Grand({r_.data() + 1, n});
    switch (type) {
      case '1':
      case '2':
      case '3':
        ++donnees_;
        return memoire_.Poser(adresse, {r_.data() + 1 + n, r_.size() - n - 2});
      case '5':
      case '6':
        if (adresse != donnees_)
          return "le compte annonce " + std::to_string(adresse) +
                 " enregistrements de données, le fichier en a " + std::to_string(donnees_);
        return std::nullopt;
      case '7':
      case '8':
      case '9':
        suite = Suite::Fin;
        return std::nullopt;
      default:  // S0, the header
        return std::nullopt;
    }
  }

  Memoire& Octets() { return memoire_; }

 private:
  Memoire memoire_;
  std::vector<std::uint8_t> r_;
  std::uint64_t donnees_ = 0;
};

// What may be a record, damaged or not: a title line is neither.
bool PeutEtreIntel(std::span<const std::uint8_t> l) {
  return l[0] == ':';
}

bool PeutEtreMotorola(std::span<const std::uint8_t> l) {
  return (l[0] == 'S' || l[0] == 's') && l.size() >= 2 && l[1] >= '0' && l[1] <= '9';
}

// Lines before the first record are a title, passed over as srec_cat does; a line that
// starts like a record is decoded, so that a damaged first record is refused, not lost.
template <class Lecteur>
bool Decoder(Lecteur lecteur, std::span<const std::uint8_t> texte, bool finObligatoire,
             bool (*debut)(std::span<const std::uint8_t>), Decodage& resultat,
             std::string& erreur) {
  Lignes lignes(texte);
  bool enregistrements = false;
  std::size_t passeesDe = 0, passeesA = 0;
  while (const auto ligne = lignes.Suivante()) {
    if (!enregistrements && !debut(ligne->Texte)) {
      if (passeesDe == 0) passeesDe = ligne->Numero;
      passeesA = ligne->Numero;
      continue;
    }
    enregistrements = true;
    resultat.PasseesDe = passeesDe;
    resultat.PasseesA = passeesA;
    Suite suite = Suite::Continuer;
    if (const auto pourquoi = lecteur.Lire(ligne->Texte, suite)) {
      erreur = "ligne " + std::to_string(ligne->Numero) + " : " + *pourquoi;
      return false;
    }
    if (suite == Suite::Fin) {
      lecteur.Octets().Rendre(resultat);
      return true;
    }
  }
  if (finObligatoire) {
    erreur = "enregistrement de fin absent : le fichier est incomplet";
    return false;
  }
  lecteur.Octets().Rendre(resultat);
  return true;
}

}  // namespace

bool DecoderEnregistrements(FormatPuce format, std::span<const std::uint8_t> texte,
                            std::size_t tailleMax, Decodage& resultat, std::string& erreur) {
  resultat = {};
  switch (format) {
    case FormatPuce::IntelHex:
      return Decoder(LecteurIntel(tailleMax), texte, true, PeutEtreIntel, resultat, erreur);
    case FormatPuce::Motorola:
      // srec_cat and many programmers end a file without S7 to S9.
      return Decoder(LecteurMotorola(tailleMax), texte, false, PeutEtreMotorola, resultat, erreur);
    default:
      break;
  }
  erreur = "pas un fichier d'enregistrements";
  return false;
}

}  // namespace eprom::puce
