// wav2eprom-cli: the headless converter, for scripts and batch work.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analyse.h"
#include "conversion.h"
#include "fenetre_memoire.h"
#include "fichiers_eprom.h"
#include "image.h"
#include "memoires.h"
#include "png.h"
#include "preparer.h"
#include "selection.h"
#include "sortie.h"
#include "version.h"

namespace {

constexpr const char* kUsage =
    "Usage : wav2eprom-cli [OPTIONS] SOURCE.WAV\n"
    "Convertit un fichier WAV PCM 8 bits mono en image d'EPROM : EPROM.BIN et EPROM.WAV\n"
    "sont écrits dans le répertoire courant.\n"
    "\n"
    "  --memoire TYPE        type de mémoire : 27c64 27c128 27c256 27c512 27c010 27c020\n"
    "                        27c040 27c080, ou sa taille en ko (8 ... 1024) ; 27c512 par défaut\n"
    "  --sans-troncature     ne pas tronquer les données à la taille de la mémoire\n"
    "  --sans-silence        ne pas compléter avec du silence jusqu'à la taille de la mémoire\n"
    "  --sans-fondu-entree   ne pas établir progressivement le volume\n"
    "  --sans-fondu-sortie   ne pas faire décroître progressivement le volume à la fin\n"
    "  --apercu FICHIER.png  écrire l'aperçu de l'amplitude (514 x 129) en PNG\n"
    "  --hex                 écrire aussi EPROM.HEX, l'image au format Intel HEX\n"
    "  --help, --version\n"
    "\n"
    "       wav2eprom-cli preparer SOURCE SORTIE.wav [...]   (voir preparer --help)\n"
    "prépare n'importe quel enregistrement en WAV 8 bits mono accepté par la conversion.\n"
    "\n"
    "Le rapport va sur la sortie standard, les messages d'erreur sur la sortie d'erreur.\n"
    "Après une conversion réussie, le rapport (qui finit par une ligne vide) est suivi de la\n"
    "ligne \"== Image EPROM ==\" et de ces lignes :\n"
    "  Taille : N octets\n"
    "  Durée : S s à F Hz\n"
    "  Somme 16 bits : XXXX        (somme des octets modulo 2^16, hexadécimal)\n"
    "  Somme 32 bits : XXXXXXXX    (somme des octets modulo 2^32)\n"
    "  CRC-32 : XXXXXXXX           (CRC-32 de zlib)\n"
    "Code de sortie : 0 si les deux fichiers ont été écrits, 1 sinon, 2 pour une erreur\n"
    "d'utilisation.\n";

int ErreurUsage(const std::string& message) {
  Dire(stderr, "wav2eprom-cli : " + message + "\n\n" + kUsage);
  return 2;
}

// A file mapped read-only: the image just written is still in the page cache.
class Projection {
 public:
  explicit Projection(const char* nom) {
    const int fd = ::open(nom, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
      taille_ = static_cast<std::size_t>(st.st_size);
      void* p = ::mmap(nullptr, taille_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) donnees_ = static_cast<const std::uint8_t*>(p);
    }
    if (fd >= 0) ::close(fd);
    if (!donnees_) taille_ = 0;
  }
  ~Projection() {
    if (donnees_) ::munmap(const_cast<std::uint8_t*>(donnees_), taille_);
  }
  Projection(const Projection&) = delete;
  Projection& operator=(const Projection&) = delete;
  std::span<const std::uint8_t> Octets() const { return {donnees_, taille_}; }

 private:
  const std::uint8_t* donnees_ = nullptr;
  std::size_t taille_ = 0;
};

// The image just written: its size, duration, checksums, and EPROM.HEX on request.
int Resumer(bool hex) {
  const Projection projection(eprom::kFichierBin);
  const std::span<const std::uint8_t> bin = projection.Octets();
  std::uint8_t wav[56] = {};
  if (const int fd = ::open(eprom::kFichierWav, O_RDONLY | O_CLOEXEC); fd >= 0) {
    if (::pread(fd, wav, sizeof wav, 0) != static_cast<ssize_t>(sizeof wav))
      std::fill(std::begin(wav), std::end(wav), std::uint8_t{0});
    ::close(fd);
  }
  const std::uint32_t frequence =
      wav[24] | wav[25] << 8 | wav[26] << 16 | std::uint32_t{wav[27]} << 24;
  if (hex) {
    const std::string texte = IntelHex(bin);
    if (!RemplacerFichier("EPROM.HEX",
                          {reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()})) {
      Dire(stderr, "wav2eprom-cli : impossible d'enregistrer EPROM.HEX\n");
      return 1;
    }
  }
  const Sommes s = CalculerSommes(bin);
  const std::string duree = Virgule(frequence ? double(bin.size()) / frequence : 0.0, 3);
  // The report ends with an empty line; the heading follows it.
  Dire(stdout, "== Image EPROM ==\nTaille : " + std::to_string(bin.size()) +
                   " octets\nDurée : " + duree + " s à " + std::to_string(frequence) +
                   " Hz\nSomme 16 bits : " + eprom::Hex(s.Somme16, 4) + "\nSomme 32 bits : " +
                   eprom::Hex(s.Somme32, 8) + "\nCRC-32 : " + eprom::Hex(s.Crc32, 8) + '\n');
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "preparer") return Preparer(argc, argv);
  eprom::FenetreMemoire fenetre;
  fenetre.SortieRapport = stdout;
  fenetre.SortieBoites = stderr;
  std::optional<std::string> source;
  std::optional<std::string> apercu;
  bool hex = false;

  const std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    auto valeur = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return std::string(args[++i]);
    };
    if (a == "--help" || a == "-h") {
      Dire(stdout, kUsage);
      return 0;
    } else if (a == "--version") {
      Dire(stdout, "wav2eprom-cli " WAV2EPROM_VERSION "\n");
      return 0;
    } else if (a == "--memoire") {
      const auto v = valeur();
      if (!v) return ErreurUsage("--memoire attend un type de mémoire");
      const auto type = eprom::TrouverTypeMemoire(*v);
      if (!type) return ErreurUsage("type de mémoire inconnu : " + *v);
      fenetre.Etat.TailleMem = type->Taille;
    } else if (a == "--apercu") {
      apercu = valeur();
      if (!apercu) return ErreurUsage("--apercu attend un nom de fichier PNG");
    } else if (a == "--hex") {
      hex = true;
    } else if (a == "--sans-troncature") {
      fenetre.Tronquer = false;
    } else if (a == "--sans-silence") {
      fenetre.Ajouter = false;
    } else if (a == "--sans-fondu-entree") {
      fenetre.VolIn = false;
    } else if (a == "--sans-fondu-sortie") {
      fenetre.VolOut = false;
    } else if (a.size() > 1 && a[0] == '-' && a != "--") {
      return ErreurUsage("option inconnue : " + std::string(a));
    } else {
      if (a == "--") {
        if (++i >= args.size()) break;
      }
      if (source) return ErreurUsage("un seul fichier source est attendu");
      source = std::string(args[i]);
    }
  }
  if (!source) return ErreurUsage("fichier source manquant");
  fenetre.GarderApercu = apercu.has_value();

  std::error_code ec;
  std::filesystem::path chemin = std::filesystem::absolute(*source, ec);
  eprom::ChoisirSource(fenetre, ec ? *source : chemin.lexically_normal().string());
  eprom::ConvertirWav(fenetre);
  std::fflush(stdout);  // the report comes before any message of ours on stderr

  if (apercu && fenetre.ApercuDessine) {
    bool ecrit = false;
    try {
      ecrit = EcrirePng(fenetre.Grille, *apercu);
    } catch (const std::exception& e) {
      Dire(stderr, std::string("wav2eprom-cli : ") + e.what() + '\n');
    }
    if (!ecrit) {
      Dire(stderr, "wav2eprom-cli : impossible d'écrire " + *apercu + '\n');
      return 1;
    }
  }
  if (fenetre.Ouvertures == 0) return 1;
  return Resumer(hex);
}
