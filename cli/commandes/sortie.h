// Text for the standard streams, through stdio.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "chemins.h"
#include "ecriture.h"
#include "texte.h"
#include "version.h"

namespace eprom::cli {

inline void Dire(std::FILE* flux, std::string_view texte) {
  std::fwrite(texte.data(), 1, texte.size(), flux);
}

// The exit code once everything is said: 1 when standard output lost part of what was
// written to it (a full disk, a closed descriptor), whatever `code` was.
int Terminer(int code, const char* programme);

// Standard output was closed when the program started: what it was given is lost.
void SortieStandardFermee();

// A command of wav2eprom-cli ("wav2eprom-cli", "wav2eprom-cli extraire"): its name heads
// its messages, and a usage error points to its help.
struct Commande {
  const char* Nom;
  const char* Usage;

  void Signaler(const std::string& message) const {
    Dire(stderr, std::string(Nom) + " : " + message + '\n');
  }
  // The line that ends a failure: the file and the reason.
  void Signaler(const std::string& fichier, const std::string& raison) const {
    Signaler(fichier + " : " + raison);
  }
  // A lot that could not be written: its file (none for an interruption) and its reason.
  void EchecEcriture(const std::string& fichier, const std::string& raison) const {
    if (fichier.empty())
      Signaler(raison);
    else
      Signaler(eprom::Echapper(fichier), "écriture impossible : " + raison);
  }
  // The same for `lot`; when the lot has no failure, the caller's own file, the PNG
  // `apercu`, is the one that could not be made.
  void EchecEcriture(const eprom::Lot& lot, const std::string& apercu = {}) const {
    if (lot.Erreur().empty())
      EchecEcriture(apercu, "l'image PNG n'a pas pu être faite");
    else
      EchecEcriture(lot.ErreurFichier(), lot.ErreurRaison());
  }
  // A side file of the image (EPROM.HEX, EPROM.S19) that a run without its option left
  // from an earlier image, at `chemin`: said, never removed.
  void SignalerAnterieur(const std::string& chemin, const char* nom, const char* option) const {
    if (Present(chemin))
      Signaler(std::string("attention : ") + nom +
               " appartient à une image antérieure ; il n'a pas été remplacé (" + option +
               " le récrit)");
  }
  int ErreurUsage(const std::string& message) const {
    Dire(stderr, std::string(Nom) + " : " + message + "\nEssayez « " + Nom + " --help ».\n");
    return 2;
  }
  // Reads the arguments after the command's name with `lire`, which gives a usage error
  // or nothing and says what is asked; then prints the help or the version, or runs
  // `executer`.
  template <class Options, class Lire, class Executer>
  int Lancer(std::span<char* const> apres, Lire lire, Executer executer) const {
    const std::vector<std::string_view> args(apres.begin(), apres.end());
    Options options;
    Demande demande = Demande::Executer;
    if (const std::optional<std::string> erreur = lire(std::span(args), options, demande))
      return ErreurUsage(*erreur);
    switch (demande) {
      case Demande::Aide:
        Dire(stdout, Usage);
        return Terminer(0, Nom);
      case Demande::Version:
        Dire(stdout, "wav2eprom-cli " WAV2EPROM_VERSION "\n");
        return Terminer(0, Nom);
      case Demande::Executer:
        break;
    }
    return Terminer(executer(options), Nom);
  }
};

}  // namespace eprom::cli
