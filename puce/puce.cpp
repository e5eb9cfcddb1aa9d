#include "puce.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "lecture.h"
#include "raisons.h"
#include "texte.h"

namespace eprom::puce {

namespace {

// Text records take about 3 characters a byte.
constexpr std::size_t kFichierMax = 3 * kTaillePuceMax;

const char* NomDuFormat(FormatPuce f) {
  switch (f) {
    case FormatPuce::IntelHex:
      return "Intel HEX";
    case FormatPuce::Motorola:
      return "Motorola S-record";
    case FormatPuce::Binaire:
    case FormatPuce::Texte:
      break;
  }
  return "binaire";
}

}  // namespace

std::optional<ContenuPuce> LireContenuPuce(const std::string& chemin, std::string& erreur) {
  const std::string nom = eprom::Echapper(chemin);
  const eprom::Descripteur fichier = eprom::OuvrirOrdinaire(chemin);
  struct stat st {};
  if (!fichier || ::fstat(fichier.Fd(), &st) != 0) {
    erreur = nom + " : " + eprom::PourquoiPasOuvert();
    return std::nullopt;
  }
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
  if (c.Format == FormatPuce::Texte) {
    erreur = nom +
             " : du texte, ni Intel HEX ni Motorola S-record ; enregistrez la lecture dans l'un "
             "d'eux, ou en binaire";
    return std::nullopt;
  }
  if (c.Format != FormatPuce::Binaire) {
    Decodage d;
    std::string pourquoi;
    if (!DecoderEnregistrements(c.Format, c.Octets, kTaillePuceMax, d, pourquoi)) {
      erreur = nom + " : pas un fichier " + NomDuFormat(c.Format) + " valable, " + pourquoi;
      return std::nullopt;
    }
    if (d.Octets.empty()) {
      erreur = nom + " : " + NomDuFormat(c.Format) + " sans aucune donnée";
      return std::nullopt;
    }
    c.Octets = std::move(d.Octets);
    c.Premiere = d.Premiere;
  } else if (c.Octets.size() > kTaillePuceMax) {
    erreur = nom + " : trop grand pour le contenu d'une puce";
    return std::nullopt;
  }
  if (c.Octets.empty()) {
    erreur = nom + " : le fichier est vide";
    return std::nullopt;
  }
  return c;
}

std::size_t FinDuSon(std::span<const std::uint8_t> octets) {
  const auto dernier = std::find_if(octets.rbegin(), octets.rend(),
                                    [](std::uint8_t o) { return o != 0x80 && o != 0xFF; });
  return static_cast<std::size_t>(octets.rend() - dernier);
}

int ChiffresAdresse(std::uint64_t taille) {
  int n = 4;
  while (n < 16 && taille > 0 && ((taille - 1) >> (4 * n)) != 0) ++n;
  return n;
}

std::string Adresse(std::uint64_t a, int chiffres) {
  return "0x" + eprom::Hex(static_cast<std::uint32_t>(a), chiffres);
}

std::string Description(const ContenuPuce& c) {
  std::string d = NomDuFormat(c.Format);
  if (c.Premiere > 0) {
    const int chiffres = ChiffresAdresse(c.Octets.size());
    d += ", données de " + Adresse(c.Premiere, chiffres) + " à " +
         Adresse(c.Octets.size() - 1, chiffres);
  }
  return d;
}

}  // namespace eprom::puce
