/*
 * Loads a chip's content from a file and describes it. LireContenuPuce reads the whole file, has
 * FormatDe recognise it, keeps raw bytes as they are and decodes Intel HEX or Motorola records. It
 * refuses the other formats with a ready-made srec_cat command, built from the format table,
 * OptionSrecCat, PourLeShell and AutreExtension. Description later turns the result into one line,
 * with ChiffresAdresse and Adresse laying out its addresses.
 */
#include "puce.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "lecture.h"
#include "raisons.h"
#include "texte.h"

namespace eprom::puce {

namespace {

// Text records take about 3 characters a byte.
constexpr std::size_t kFichierMax = 3 * kTaillePuceMax;

struct Format {
  FormatPuce Quoi;
  const char* Nom;
  const char* Option;  // srec_cat's name for it
};

constexpr Format kFormats[] = {
    {FormatPuce::Binaire, "binaire", "-Binary"},
    {FormatPuce::IntelHex, "Intel HEX", "-Intel"},
    {FormatPuce::Motorola, "Motorola S-record", "-Motorola"},
    {FormatPuce::AsciiHex, "ASCII-Hex", "-Ascii_Hex"},
    {FormatPuce::Tektronix, "Tektronix", "-Tektronix"},
    {FormatPuce::TektronixEtendu, "Tektronix étendu", "-Tektronix_Extended"},
    {FormatPuce::TiTagged, "TI-Tagged", "-Texas_Instruments_Tagged"},
    {FormatPuce::MosTechnology, "MOS Technology", "-MOS_Technologies"},
    {FormatPuce::Signetics, "Signetics", "-SIGnetics"},
    {FormatPuce::Inhx16, "INHX16 (Intel HEX en mots de 16 bits)", "-Intel_HeX_16"},
};

const Format& DuFormat(FormatPuce f) {
  for (const Format& d : kFormats)
    if (d.Quoi == f) return d;
  // A value without a row gets the first one, binary, so the reference returned is valid for any
  // input.
  return kFormats[0];
}

const char* NomDuFormat(FormatPuce f) {
  return DuFormat(f).Nom;
}

}  // namespace

std::string OptionSrecCat(FormatPuce f) {
  return DuFormat(f).Option;
}

std::string PourLeShell(const std::string& s) {
  // The parameter is an unsigned char because std::isalnum is undefined for negative values, which
  // bytes of an accented name can be. An empty string goes on to be quoted, as '' is still one
  // argument for the shell.
  const bool sur = !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '/' || c == '+';
  });
  if (sur) return s;
  std::string r = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and opens it again: l'an gives 'l'\''an'.
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

std::string AutreExtension(const std::string& chemin, const std::string& extension) {
  const auto barre = chemin.rfind('/');
  const auto point = chemin.rfind('.');
  // The last dot counts only inside the file name and not as its first character: "a.b/lu" and
  // "a/.lu" are kept whole.
  const std::string base =
      point != std::string::npos && point > 0 && (barre == std::string::npos || point > barre + 1)
          ? chemin.substr(0, point)
          : chemin;
  const std::string autre = base + extension;
  return autre == chemin ? base + "-2" + extension : autre;
}

std::optional<ContenuPuce> LireContenuPuce(const std::string& chemin, std::string& erreur) {
  const std::string nom = eprom::Echapper(chemin);
  const eprom::Descripteur fichier = eprom::OuvrirOrdinaire(chemin);
  struct stat st {};
  if (!fichier || ::fstat(fichier.Fd(), &st) != 0) {
    erreur = nom + " : " + eprom::PourquoiPasOuvert();
    return std::nullopt;
  }
  // Checked before anything is allocated. The limit is the one for text, so raw bytes get a
  // stricter check of their own below.
  if (static_cast<std::uint64_t>(st.st_size) > kFichierMax) {
    erreur = nom + " : trop grand pour le contenu d'une puce";
    return std::nullopt;
  }
  ContenuPuce c;
  c.Octets.resize(static_cast<std::size_t>(st.st_size));
  std::uint64_t lu = 0;
  if (!eprom::LireTout(fichier.Fd(), c.Octets.data(), c.Octets.size(), lu)) {
    erreur = nom + " : erreur de lecture : " + eprom::RaisonSysteme(errno);
    return std::nullopt;
  }
  c.Octets.resize(static_cast<std::size_t>(lu));  // a file that shrank meanwhile: what was read
  c.Format = FormatDe(c.Octets);
  if (c.Format != FormatPuce::Binaire && c.Format != FormatPuce::IntelHex &&
      c.Format != FormatPuce::Motorola) {
    erreur = nom + " : " + NomDuFormat(c.Format) +
             ", un format que wav2eprom ne lit pas ; srec_cat le convertit en Intel HEX :\n  "
             "srec_cat " +
             eprom::Echapper(PourLeShell(chemin) + " " + OptionSrecCat(c.Format) + " -o " +
                             PourLeShell(AutreExtension(chemin, ".hex")) + " -Intel");
    return std::nullopt;
  }
  if (c.Format != FormatPuce::Binaire) {
    Decodage d;
    std::string pourquoi;
    // A few records can name a very high address, so the file's size says nothing about the
    // decoded size and the decoder needs its own limit.
    if (!DecoderEnregistrements(c.Format, c.Octets, kTaillePuceMax, d, pourquoi)) {
      erreur = nom + " : pas un fichier " + NomDuFormat(c.Format) + " valable, " + pourquoi;
      return std::nullopt;
    }
    if (d.Octets.empty()) {
      erreur = nom + " : " + NomDuFormat(c.Format) + " sans aucune donnée";
      return std::nullopt;
    }
    // Octets held the file's text until here; the decoded bytes replace it once the decoder no
    // longer needs it.
    c.Octets = std::move(d.Octets);
    c.Premiere = d.Premiere;
    c.Donnes = std::move(d.Donnes);
    c.PasseesDe = d.PasseesDe;
    c.PasseesA = d.PasseesA;
  } else if (c.Octets.size() > kTaillePuceMax) {
    erreur = nom + " : trop grand pour le contenu d'une puce";
    return std::nullopt;
  }
  // Records without data were refused above, so only a raw file can be empty here.
  if (c.Octets.empty()) {
    erreur = nom + " : le fichier est vide";
    return std::nullopt;
  }
  return c;
}

std::size_t FinDuSon(std::span<const std::uint8_t> octets) {
  // Searches backwards for the last byte that is neither value; the distance to rend() is its
  // index plus one. 10 80 20 FF gives 3, the inner 80 being kept, and content with no sound gives
  // 0.
  const auto dernier = std::find_if(octets.rbegin(), octets.rend(),
                                    [](std::uint8_t o) { return o != 0x80 && o != 0xFF; });
  return static_cast<std::size_t>(octets.rend() - dernier);
}

int ChiffresAdresse(std::uint64_t taille) {
  // Counts the digits of the last address, taille - 1: 0x10000 bytes end at 0xFFFF and need 4, one
  // byte more needs 5. The test on 0 avoids a wrap, and n < 16 keeps the shift below 64.
  int n = 4;
  while (n < 16 && taille > 0 && ((taille - 1) >> (4 * n)) != 0) ++n;
  return n;
}

std::string Adresse(std::uint64_t a, int chiffres) {
  return "0x" + eprom::Hex(static_cast<std::uint32_t>(a), chiffres);
}

std::string Description(const ContenuPuce& c) {
  std::string d = NomDuFormat(c.Format);
  if (c.PasseesDe == c.PasseesA && c.PasseesDe > 0)
    d += ", ligne " + std::to_string(c.PasseesDe) + " passée";
  else if (c.PasseesDe > 0)
    d += ", lignes " + std::to_string(c.PasseesDe) +
         (c.PasseesA == c.PasseesDe + 1 ? " et " : " à ") + std::to_string(c.PasseesA) + " passées";
  if (c.Premiere > 0) {
    const int chiffres = ChiffresAdresse(c.Octets.size());
    // Octets starts at address 0 even when Premiere is higher, so its size less one is the last
    // address.
    d += ", données de " + Adresse(c.Premiere, chiffres) + " à " +
         Adresse(c.Octets.size() - 1, chiffres);
  }
  return d;
}

}  // namespace eprom::puce
