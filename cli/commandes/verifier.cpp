/*
 * Compares the bytes read from a chip with the image meant for it, and says where and how they
 * differ. Verifier has Lancer read the arguments with LireOptions and run Comparer. Comparer first
 * tries IdentiquesEnBinaire, a cheap pass that can only confirm equality; without that answer it
 * decodes both files, lists the differences with Lister, looks at the image's holes with Trous,
 * and prints either the match or a diagnosis with both sets of checksums. Comparer gives 0 for a
 * match, 1 for a difference and 2 for input it cannot compare.
 */
#include "verifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "crc32.h"
#include "diagnostic.h"
#include "fichiers_eprom.h"
#include "lecture.h"
#include "puce.h"
#include "resume.h"
#include "sommes.h"
#include "sortie.h"
#include "texte.h"

namespace eprom::cli {

namespace {

constexpr const char* kProgramme = "wav2eprom-cli verifier";
// The help text says « les dix premières » in words, so a new value here needs a new text there.
constexpr std::size_t kAdressesMontrees = 10;

constexpr const char* kUsage =
    "Usage : wav2eprom-cli verifier CONTENU [IMAGE] [--debut ADR]\n"
    "Compare le contenu lu sur une puce à l'image qui y a été programmée (EPROM.BIN du\n"
    "répertoire courant par défaut) ; l'un et l'autre peuvent être en binaire, en Intel HEX\n"
    "ou en Motorola S-record. Les adresses qu'aucun enregistrement de l'image ne donne (les\n"
    "trous d'un HEX) ne sont pas comparées.\n"
    "\n"
    "  --debut ADR  compare la puce à l'image à partir de cette adresse (décimal, ou\n"
    "               hexadécimal en 0x...) ; 0 par défaut\n"
    "  -h, --help   cette aide ; --version : le numéro de version\n"
    "\n"
    "Une puce plus grande que l'image, l'image puis 0xFF, est le tampon du programmateur :\n"
    "identique. Quand ils diffèrent : le nombre d'octets différents, les dix premières\n"
    "adresses avec les deux valeurs, la différence de taille, les sommes de contrôle côte à\n"
    "côte, et la panne que les octets désignent, avec ce qui la montre : puce vierge, rien de\n"
    "lu, image décalée (EPROM.WAV programmé, un en-tête, la moitié haute d'une plus grande),\n"
    "puce lue comme une plus grande ou une plus petite, programmation arrêtée, ligne\n"
    "d'adresse bloquée, inversée, échangée ou en court-circuit, puce décalée d'une broche,\n"
    "lignes de données bloquées, échangées ou en court-circuit, bits isolés, bits seulement\n"
    "posés, puce non effacée.\n"
    "Code de sortie, comme cmp : 0 si identiques, 1 s'ils diffèrent, 2 si un fichier ne peut\n"
    "pas être lu ou décodé, ou pour une erreur d'utilisation.\n";

constexpr Commande kCommande{kProgramme, kUsage};

}  // namespace

std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsVerifier& o,
                                       Demande& demande) {
  const OptionCommande options[] = {{"debut", "une adresse", OptionNombre("--debut", o.Debut)}};
  Lecture lecture;
  if (auto erreur = LireArguments(args, options, lecture)) return erreur;
  demande = lecture.Quoi;
  if (demande != Demande::Executer) return std::nullopt;
  const auto& positionnels = lecture.Positionnels;
  if (positionnels.empty() || positionnels.size() > 2)
    return "CONTENU est attendu, et IMAGE au plus";
  o.Puce = positionnels[0];
  // With a single name, o.Image keeps the default it has in OptionsVerifier.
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
  // Comparer passes the image already cut at --debut, so the size and sums shown here are those of
  // the compared part, whereas the report's heading gives the image's whole size.
  const eprom::puce::Sommes p = eprom::puce::CalculerSommes({puce, 0, 0});
  const eprom::puce::Sommes i = eprom::puce::CalculerSommes({image, 0, 0});
  // The widths leave room after the longest name, "Somme 32 bits" with 13 characters, and after
  // eight hexadecimal digits, so that the columns line up under their headings.
  const auto ligne = [](const std::string& nom, const std::string& a, const std::string& b) {
    return Aligner(nom, 16) + Aligner(a, 12) + b + '\n';
  };
  return ligne("", "Puce", "Image") +
         ligne("Taille", std::to_string(puce.size()), std::to_string(image.size())) +
         ligne("Somme 16 bits", eprom::Hex(p.Somme16, 4), eprom::Hex(i.Somme16, 4)) +
         ligne("Somme 32 bits", eprom::Hex(p.Somme32, 8), eprom::Hex(i.Somme32, 8)) +
         ligne("CRC-32", eprom::Hex(p.Crc32, 8), eprom::Hex(i.Crc32, 8));
}

// The chip's bytes in the image's holes that are not 0xFF, with what fills them with it.
std::string Trous(const OptionsVerifier& o, const puce::ContenuPuce& contenu,
                  std::span<const std::uint8_t> p, std::span<const std::uint8_t> donnes,
                  std::size_t image) {
  // `trous` counts the addresses the image does not give, `pleins` those among them where the chip
  // is not blank. Chip bytes FF 00 FF 12 with flags 1 0 0 1 give 2 and 1.
  std::size_t trous = 0, pleins = 0;
  for (std::size_t k = 0; k < std::min(p.size(), donnes.size()); ++k)
    if (!donnes[k]) {
      ++trous;
      pleins += p[k] != 0xFF;
    }
  // Holes that are all blank on the chip need no explanation, and neither does an image without
  // holes.
  if (pleins == 0) return {};
  // Only the prose is folded by Replier; the command is added after it so that it stays on one
  // line to copy. `image` is the length left after --debut, so o.Debut + image is the end of the
  // whole image: 0x100 and 0x700 fill up to 0x800.
  return Replier("Trous : aucun enregistrement de l'image ne donne " + Compte(trous, "octet") +
                 " de la puce, non comparés ; " + std::to_string(pleins) +
                 " d'entre eux ne sont pas vierges (0xFF), comme dans un binaire fait de l'image "
                 "sans remplissage. Pour un binaire qui y met 0xFF, comme une puce vierge :\n") +
         "  srec_cat " +
         eprom::Echapper(puce::PourLeShell(o.Image) + " " + puce::OptionSrecCat(contenu.Format) +
                         " -fill 0xFF 0 " + puce::Adresse(o.Debut + image, 4) + " -o " +
                         puce::PourLeShell(puce::AutreExtension(o.Image, "-ff.bin")) + " -Binary") +
         '\n';
}

struct FichiersIdentiques {
  std::uint64_t Taille = 0;
  std::uint32_t Crc32 = 0;
};

// Two raw files compared as cmp compares them, through one small buffer each, so that the
// usual case, a good chip, costs no more than reading them: their size and CRC-32 when
// they are identical; nothing when they are not, are not both raw bytes or cannot be read,
// for the whole comparison to say how.
std::optional<FichiersIdentiques> IdentiquesEnBinaire(const std::string& a, const std::string& b) {
  const eprom::Descripteur fa = eprom::OuvrirOrdinaire(a), fb = eprom::OuvrirOrdinaire(b);
  struct stat sa = {};
  struct stat sb = {};
  // Different sizes do not settle the matter, since a chip may hold the image followed by 0xFF;
  // they are left to the full comparison, as are empty files.
  if (!fa || !fb || ::fstat(fa.Fd(), &sa) != 0 || ::fstat(fb.Fd(), &sb) != 0 ||
      sa.st_size != sb.st_size || sa.st_size == 0)
    return std::nullopt;
  constexpr std::size_t kBloc = 64 * 1024;  // more than the 4 KiB the format is told from
  std::vector<std::uint8_t> ba(kBloc), bb(kBloc);
  FichiersIdentiques r;
  for (;;) {
    std::uint64_t la = 0, lb = 0;
    if (!eprom::LireTout(fa.Fd(), ba.data(), kBloc, la) ||
        !eprom::LireTout(fb.Fd(), bb.data(), kBloc, lb) || la != lb ||
        std::memcmp(ba.data(), bb.data(), la) != 0)
      return std::nullopt;
    const std::span<const std::uint8_t> lu(ba.data(), la);
    // The two blocks are known to be equal here, so one format test holds for both files. Taille
    // is 0 only on the first round; an empty block there means the file has shrunk since fstat.
    if (r.Taille == 0 && (la == 0 || puce::FormatDe(lu) != puce::FormatPuce::Binaire))
      return std::nullopt;
    r.Crc32 = puce::Crc32(r.Crc32, lu);
    r.Taille += la;
    // Above the largest chip the pass gives up instead of reading on to the end of a huge file.
    if (r.Taille > puce::kTaillePuceMax) return std::nullopt;
    // A short block marks the end. A file of exactly 131072 bytes takes two full blocks and then
    // an empty one, which agrees trivially and ends the loop.
    if (la < kBloc) return r;
  }
}

// The differing bytes where the image gives them: their count and the first few, one line
// each with both values.
struct Differences {
  std::size_t Nombre = 0;
  std::string Premieres;
};

// Looks only at the length both have; Comparer deals with what lies beyond it. An empty `donnes`
// means that the image gives every address, otherwise it must cover that common length, with
// donnes[k] telling of i[k].
Differences Lister(std::span<const std::uint8_t> p, std::span<const std::uint8_t> i,
                   std::span<const std::uint8_t> donnes, int chiffres) {
  Differences d;
  const std::size_t commun = std::min(p.size(), i.size());
  // The header does not advance k: either the block is skipped whole or the inner loop walks
  // through it.
  for (std::size_t k = 0; k < commun;) {
    // Blocks that agree are passed over at memcmp's pace.
    const std::size_t fin = std::min(commun, k + 4096);
    if (std::memcmp(p.data() + k, i.data() + k, fin - k) == 0) {
      k = fin;
      continue;
    }
    for (; k < fin; ++k) {
      if (p[k] == i[k] || (!donnes.empty() && !donnes[k])) continue;
      // Counting goes on after the listed addresses, so that Comparer can say how many are left:
      // 12 differences give ten lines and « et 2 autres ».
      if (++d.Nombre <= kAdressesMontrees)
        d.Premieres += "  " +
                       Aligner(puce::Adresse(k, chiffres), static_cast<std::size_t>(chiffres) + 4) +
                       Aligner(Octet(p[k]), 6) + Octet(i[k]) + '\n';
    }
  }
  return d;
}

// "Puce : lu.bin (binaire), 32768 octets" and the same for the image.
std::string Fichiers(const OptionsVerifier& o, const std::string& puce, std::uint64_t taillePuce,
                     const std::string& image, std::uint64_t tailleImage) {
  return "Puce : " + eprom::Echapper(o.Puce) + " (" + puce + "), " + std::to_string(taillePuce) +
         " octets\nImage : " + eprom::Echapper(o.Image) + " (" + image + "), " +
         std::to_string(tailleImage) + " octets" +
         (o.Debut ? ", comparée à partir de " + puce::Adresse(o.Debut, 4) : "") + '\n';
}

std::string Identiques(std::uint64_t taille, std::uint32_t crc) {
  return "Identiques : " + std::to_string(taille) + " octets, CRC-32 " + eprom::Hex(crc, 8) + ".\n";
}

// The same bytes, or the image then 0xFF: the programmer's buffer.
std::string Identiques(std::span<const std::uint8_t> p, std::size_t image) {
  // Comparer calls this only after finding the chip's bytes past the image to be 0xFF, so the
  // sizes alone tell the two cases apart.
  if (p.size() == image) return Identiques(p.size(), puce::Crc32(0, p));
  return Replier("Identiques : les " + std::to_string(image) + " octets de l'image, puis " +
                 std::to_string(p.size() - image) + " octets vierges (0xFF) jusqu'aux " +
                 std::to_string(p.size()) + " de la puce : le tampon du programmateur.\n");
}

int Comparer(const OptionsVerifier& o) {
  // The quick pass sets both files side by side from their first byte, which is the wrong
  // alignment as soon as the image starts at an offset.
  if (o.Debut == 0)
    if (const auto r = IdentiquesEnBinaire(o.Puce, o.Image)) {
      Dire(stdout, Fichiers(o, "binaire", r->Taille, "binaire", r->Taille) +
                       Identiques(r->Taille, r->Crc32));
      return 0;
    }
  std::string erreur;
  const auto puce = puce::LireContenuPuce(o.Puce, erreur);
  // The image is read only if the chip was, so `erreur` still holds the chip's reason when that
  // failed, and one test of `image` covers both files.
  const auto image = puce ? puce::LireContenuPuce(o.Image, erreur) : std::nullopt;
  if (!image) {
    kCommande.Signaler(erreur);
    return 2;
  }
  // Keeps the subspan calls below within range and leaves at least one byte to compare. An image
  // that decodes to no bytes stops here too, even with --debut 0.
  if (o.Debut >= image->Octets.size()) {
    kCommande.Signaler("--debut " + puce::Adresse(o.Debut, 4) +
                       " est au-delà de l'image, qui fait " + std::to_string(image->Octets.size()) +
                       " octets");
    return 2;
  }
  // Both spans look into the vectors held by `puce` and `image`. After the cut, index 0 is the
  // chip's first byte and the image's byte at --debut: with 0x100, chip address 0 is compared with
  // image address 0x100.
  const std::span<const std::uint8_t> p = puce->Octets,
                                      i = std::span(image->Octets).subspan(o.Debut);
  // Cut at the same offset as the image, so that a flag and its byte keep the same index. It stays
  // empty for an image without holes, which Lister and Trous rely on.
  const std::span<const std::uint8_t> donnes = image->Donnes.empty()
                                                   ? std::span<const std::uint8_t>()
                                                   : std::span(image->Donnes).subspan(o.Debut);
  const std::size_t commun = std::min(p.size(), i.size());
  // Taken from the larger of the two, so that one column width suits the whole list.
  const int chiffres = puce::ChiffresAdresse(std::max(p.size(), i.size()));

  std::string rapport = Fichiers(o, puce::Description(*puce), p.size(), puce::Description(*image),
                                 image->Octets.size());
  const Differences d = Lister(p, i, donnes, chiffres);
  // Data that all lie above the chip are not holes of it: the diagnosis names the offset.
  const bool auDessus = !donnes.empty() && image->Premiere >= o.Debut + p.size();
  // For example, an image that gives nothing below 0x8000, against a chip of 0x8000 bytes: each
  // compared address would count as a hole, and the advice about filling holes would miss the
  // point.
  const std::string trous =
      donnes.empty() || auDessus ? std::string() : Trous(o, *image, p, donnes, i.size());
  const auto reste = p.subspan(commun);
  // `reste` is empty when the chip is no larger than the image, and all_of is then true, so the
  // size test is what rejects a chip that is too small. A 32768-byte image and then 32768 bytes of
  // 0xFF on a 65536-byte chip is a match.
  if (d.Nombre == 0 && p.size() >= i.size() &&
      std::all_of(reste.begin(), reste.end(), [](std::uint8_t x) { return x == 0xFF; })) {
    Dire(stdout, rapport + Identiques(p, i.size()) + trous +
                     (p.size() == i.size()
                          ? std::string()
                          : '\n' + puce::BlocTampon(p.size(), puce::CalculerSommes({p, 0, 0}))));
    return 0;
  }
  // Tested first because Nombre is 0 here as well, and the next branch would announce bytes
  // without differences when none was compared. That next branch serves sizes that do not fit, or
  // a chip that is not blank after the image.
  if (auDessus)
    rapport += "Différences : aucune comparée, l'image ne donne aucun des " +
               std::to_string(commun) + " premiers octets\n";
  else if (d.Nombre == 0)
    rapport += "Différences : aucune sur les " + std::to_string(commun) + " premiers octets\n";
  else
    rapport += "Différences : " + Compte(d.Nombre, "octet") + " sur " + std::to_string(commun) +
               "\n  " + Aligner("Adresse", static_cast<std::size_t>(chiffres) + 4) +
               Aligner("Puce", 6) + "Image\n" + d.Premieres +
               (d.Nombre > kAdressesMontrees
                    ? "  ... et " + std::to_string(d.Nombre - kAdressesMontrees) + " autres\n"
                    : std::string());
  rapport += puce::Diagnostiquer(p, {i, donnes, static_cast<std::size_t>(o.Debut)}) + trous + '\n' +
             SommesCoteACote(p, i);
  Dire(stdout, rapport);
  return 1;
}

}  // namespace

int Verifier(std::span<char* const> args) {
  // Lancer gives 2 for a usage error, the code Comparer uses for unusable input. Comparer's own
  // code passes through Terminer, which makes it 1 if the report could not be written.
  return kCommande.Lancer<OptionsVerifier>(args, LireOptions, Comparer);
}

}  // namespace eprom::cli
