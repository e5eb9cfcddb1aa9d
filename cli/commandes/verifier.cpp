#include "verifier.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostic.h"
#include "fichiers_eprom.h"
#include "puce.h"
#include "sommes.h"
#include "sortie.h"
#include "texte.h"

namespace eprom::cli {

namespace {

constexpr const char* kProgramme = "wav2eprom-cli verifier";
constexpr std::size_t kAdressesMontrees = 10;

constexpr const char* kUsage =
    "Usage : wav2eprom-cli verifier CONTENU [IMAGE]\n"
    "Compare le contenu lu sur une puce à l'image qui y a été programmée (EPROM.BIN du\n"
    "répertoire courant par défaut) ; l'un et l'autre peuvent être en binaire, en Intel HEX\n"
    "ou en Motorola S-record.\n"
    "\n"
    "  -h, --help   cette aide ; --version : le numéro de version\n"
    "\n"
    "Quand ils diffèrent : le nombre d'octets différents, les dix premières adresses avec les\n"
    "deux valeurs, la différence de taille, les sommes de contrôle côte à côte, et la panne\n"
    "que les différences désignent : puce vierge, rien de lu (tout à 0x00), puce lue comme\n"
    "une plus grande, programmation arrêtée, ligne de données bloquée, puce non effacée.\n"
    "Code de sortie, comme cmp : 0 si identiques, 1 s'ils diffèrent, 2 si un fichier ne peut\n"
    "pas être lu ou décodé, ou pour une erreur d'utilisation.\n";

constexpr Commande kCommande{kProgramme, kUsage};

}  // namespace

std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsVerifier& o,
                                       Demande& demande) {
  Lecture lecture;
  if (auto erreur = LireArguments(args, {}, lecture)) return erreur;
  demande = lecture.Quoi;
  if (demande != Demande::Executer) return std::nullopt;
  const auto& positionnels = lecture.Positionnels;
  if (positionnels.empty() || positionnels.size() > 2)
    return "CONTENU est attendu, et IMAGE au plus";
  o.Puce = positionnels[0];
  if (positionnels.size() == 2) o.Image = positionnels[1];
  return std::nullopt;
}

namespace {

std::string Octet(std::uint8_t o) {
  return "0x" + eprom::Hex(o, 2);
}

// Both checksum blocks, the chip's then the image's.
std::string SommesCoteACote(std::span<const std::uint8_t> puce,
                            std::span<const std::uint8_t> image) {
  const eprom::puce::Sommes p = eprom::puce::CalculerSommes({puce, 0, 0});
  const eprom::puce::Sommes i = eprom::puce::CalculerSommes({image, 0, 0});
  const auto ligne = [](const std::string& nom, const std::string& a, const std::string& b) {
    return Aligner(nom, 16) + Aligner(a, 12) + b + '\n';
  };
  return ligne("", "Puce", "Image") +
         ligne("Taille", std::to_string(puce.size()), std::to_string(image.size())) +
         ligne("Somme 16 bits", eprom::Hex(p.Somme16, 4), eprom::Hex(i.Somme16, 4)) +
         ligne("Somme 32 bits", eprom::Hex(p.Somme32, 8), eprom::Hex(i.Somme32, 8)) +
         ligne("CRC-32", eprom::Hex(p.Crc32, 8), eprom::Hex(i.Crc32, 8));
}

int Comparer(const OptionsVerifier& o) {
  const std::string& cheminPuce = o.Puce;
  const std::string& cheminImage = o.Image;
  std::string erreur;
  const auto puce = puce::LireContenuPuce(cheminPuce, erreur);
  const auto image = puce ? puce::LireContenuPuce(cheminImage, erreur) : std::nullopt;
  if (!image) {
    kCommande.Signaler(erreur);
    return 2;
  }
  const std::span<const std::uint8_t> p = puce->Octets, i = image->Octets;
  const std::size_t commun = std::min(p.size(), i.size());
  const int chiffres = puce::ChiffresAdresse(std::max(p.size(), i.size()));

  std::string rapport = "Puce : " + eprom::Echapper(cheminPuce) + " (" + puce::Description(*puce) +
                        "), " + std::to_string(p.size()) +
                        " octets\nImage : " + eprom::Echapper(cheminImage) + " (" +
                        puce::Description(*image) + "), " + std::to_string(i.size()) + " octets\n";
  std::size_t differents = 0;
  std::string adresses;
  for (std::size_t k = 0; k < commun;) {
    // Blocks that agree are passed over at memcmp's pace.
    const std::size_t fin = std::min(commun, k + 4096);
    if (std::memcmp(p.data() + k, i.data() + k, fin - k) == 0) {
      k = fin;
      continue;
    }
    for (; k < fin; ++k) {
      if (p[k] == i[k]) continue;
      if (++differents <= kAdressesMontrees)
        adresses += "  " +
                    Aligner(puce::Adresse(k, chiffres), static_cast<std::size_t>(chiffres) + 4) +
                    Aligner(Octet(p[k]), 6) + Octet(i[k]) + '\n';
    }
  }
  if (differents == 0 && p.size() == i.size()) {
    Dire(stdout, rapport + "Identiques : " + std::to_string(p.size()) + " octets, CRC-32 " +
                     eprom::Hex(puce::CalculerSommes({p, 0, 0}).Crc32, 8) + ".\n");
    return 0;
  }
  rapport += differents == 0
                 ? "Différences : aucune sur les " + std::to_string(commun) + " premiers octets\n"
                 : "Différences : " + Compte(differents, "octet") + " sur " +
                       std::to_string(commun) + "\n";
  if (differents > 0) {
    rapport += "  " + Aligner("Adresse", static_cast<std::size_t>(chiffres) + 4) +
               Aligner("Puce", 6) + "Image\n" + adresses;
    if (differents > kAdressesMontrees)
      rapport += "  ... et " + std::to_string(differents - kAdressesMontrees) + " autres\n";
  }
  rapport += puce::Diagnostiquer(p, i) + '\n' + SommesCoteACote(p, i);
  Dire(stdout, rapport);
  return 1;
}

}  // namespace

int Verifier(std::span<char* const> args) {
  return kCommande.Lancer<OptionsVerifier>(args, LireOptions, Comparer);
}

}  // namespace eprom::cli
