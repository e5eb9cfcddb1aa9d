// Test helpers: WAV fixtures, temporary directories, child processes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "temoin.h"

namespace essai {

using Octets = std::vector<std::uint8_t>;

// A valid 8-bit mono PCM WAV with a 44-byte header; each case changes one field.
struct Wav {
  std::string Riff = "RIFF";
  std::string WaveFmt = "WAVEfmt ";
  std::uint32_t LongueurFmt = 16;
  std::uint16_t Format = 1;
  std::uint16_t Canaux = 1;
  std::uint32_t Frequence = 11025;
  std::uint32_t OctetsParSeconde = 11025;
  std::uint16_t Alignement = 1;
  std::uint16_t Bits = 8;
  Octets ExtraFmt;  // bytes after the 16-byte fmt body (an 18-byte fmt has two)
  Octets Chunks;    // whole chunks between fmt and data
  std::string TagData = "data";
  bool CompteAuto = true;  // count = samples.size()
  std::uint32_t Compte = 0;
  Octets Echantillons;
  std::size_t TailleMin = 1024;  // padded with 0x80 after the samples up to this

  Octets Construire() const;
  // The offset of the data tag in what Construire() gives.
  std::size_t PositionData() const { return 36 + ExtraFmt.size() + Chunks.size(); }
};

void Poser32(Octets& o, std::size_t pos, std::uint32_t v);
Octets Chunk(const std::string& tag, const Octets& corps);
Octets Repeter(std::uint8_t valeur, std::size_t n);
// One Intel HEX record of type `type` with its checksum, ending in CR LF.
std::string LigneIntel(unsigned adresse, unsigned type, const Octets& donnees);

// A fresh directory under the system's temporary directory, removed with the object.
class DossierTemp {
 public:
  DossierTemp();
  ~DossierTemp();
  DossierTemp(const DossierTemp&) = delete;
  DossierTemp& operator=(const DossierTemp&) = delete;
  const std::filesystem::path& Chemin() const { return chemin_; }
  std::filesystem::path operator/(const std::string& nom) const { return chemin_ / nom; }

 private:
  std::filesystem::path chemin_;
};

// Changes the current directory for the life of the object.
class DansDossier {
 public:
  explicit DansDossier(const std::filesystem::path& d);
  ~DansDossier();

 private:
  std::filesystem::path avant_;
};

void Ecrire(const std::filesystem::path& p, const Octets& o);
Octets Lire(const std::filesystem::path& p);
// Names in a directory, sorted.
std::vector<std::string> Contenu(const std::filesystem::path& d);

// Runs `corps` in a forked child and gives its exit status (or 128 + signal).
int DansEnfant(const std::function<int()>& corps);

struct Resultat {
  int Code = -1;
  std::string Sortie;
  std::string Erreurs;
};
// The lines of `s`, each ended by '\n' (a last line without one is left out).
std::vector<std::string> Lignes(const std::string& s);

// Runs a program with its arguments in `dossier`, input from /dev/null.
Resultat Executer(const std::vector<std::string>& args, const std::filesystem::path& dossier,
                  const std::function<void()>& avantExec = {});

// Hears what the writer says instead of stderr: its notices, kept.
struct TemoinNote : eprom::Temoin {
  void Attente(const std::string&, double) override {}
  void FinAttente() override {}
  void Avis(const std::string& texte) override { avis.push_back(texte); }
  std::vector<std::string> avis;
};

bool EstRoot();
// Drops to the unprivileged user "nobody" (in a child); false when that fails.
bool DevenirPersonne();
// The command line `cli` copied into `dossier` with its helper, where the command line
// looks for it, all readable by every user: another user runs the copy whatever the
// checkout's folders let it reach. Gives the copy's path.
std::string ProgrammesPourTous(const std::string& cli, const std::filesystem::path& dossier);

}  // namespace essai
