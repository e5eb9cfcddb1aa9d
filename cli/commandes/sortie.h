// Text for the standard streams, through stdio.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline void Dire(std::FILE* flux, std::string_view texte) {
  std::fwrite(texte.data(), 1, texte.size(), flux);
}

// The exit code once everything is said: 1 when standard output lost part of what was
// written to it (a full disk, a closed descriptor), whatever `code` was.
int Terminer(int code, const char* programme);

// Standard output was closed when the program started: what it was given is lost.
void SortieStandardFermee();

// A command of wav2eprom-cli after its name ("wav2eprom-cli extraire ..."): its name heads
// its messages, its usage follows a usage error.
struct Commande {
  const char* Nom;
  const char* Usage;

  void Signaler(const std::string& message) const {
    Dire(stderr, std::string(Nom) + " : " + message + '\n');
  }
  int ErreurUsage(const std::string& message) const {
    Dire(stderr, std::string(Nom) + " : " + message + "\n\n" + Usage);
    return 2;
  }
  // Reads the arguments after the command's name with `lire`, which gives a usage error
  // or nothing and sets its `aide` argument for --help; then runs `executer`.
  template <class Options, class Lire, class Executer>
  int Lancer(int argc, char** argv, Lire lire, Executer executer) const {
    const std::vector<std::string_view> args(argv + 2, argv + argc);
    Options options;
    bool aide = false;
    if (const std::optional<std::string> erreur = lire(std::span(args), options, aide))
      return ErreurUsage(*erreur);
    if (aide) {
      Dire(stdout, Usage);
      return Terminer(0, Nom);
    }
    return Terminer(executer(options), Nom);
  }
};
