// wav2eprom-cli preparer: any recording to an 8-bit mono WAV that the converter accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "arguments.h"
#include "options.h"
#include "preparation.h"
#include "sortie.h"

namespace eprom::cli {

// The pipeline's settings, and the two files the command names.
struct OptionsPreparer : preparation::Reglages {
  std::string Source, Destination;
  bool Progression = false;  // --progression, for the window
};

// Reads the arguments after the command's name: a usage error's message, or nothing;
// `demande` says whether help or the version was asked instead.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsPreparer& o,
                                       Demande& demande);

// Runs the command on the arguments after its name; gives the exit code.
int Preparer(std::span<char* const> args);

// The converter with --preparer: the source prepared for the memory in memory, then
// converted, its WAV written in the image's lot.
int ConvertirPrepare(const OptionsConversion& options);

// A progress line on a terminal, once the work has lasted a second and looks like
// lasting more than two. Erased before any other message, ended at 100 % on success.
class Progression {
 public:
  // `lignes`: for a program that reads it, a line "préparation : N %" each time N grows,
  // from the start and whatever stderr is.
  explicit Progression(bool lignes = false) : lignes_(lignes) {}
  void Avancer(double fait) {
    const int pourcent = std::min(static_cast<int>(fait * 100), 99);
    if (lignes_) {
      if (pourcent > dit_)
        Dire(stderr, std::string(kLigne) + std::to_string(dit_ = pourcent) + " %\n");
      return;
    }
    if (!terminal_ || fait <= 0) return;
    const auto maintenant = std::chrono::steady_clock::now();
    const std::chrono::duration<double> ecoule = maintenant - debut_;
    if (ecoule.count() < 1 || ecoule.count() / fait < 2 || maintenant - dernier_ < kPas) return;
    dernier_ = maintenant;
    Dire(stderr, "\r" + std::string(kLigne) + std::to_string(pourcent) + " %");
    affiche_ = true;
  }
  void Effacer() {
    if (!affiche_) return;
    Dire(stderr, "\r" + std::string(std::string_view(kLigne).size() + 6, ' ') + "\r");
    affiche_ = false;
  }
  ~Progression() { Effacer(); }
  void Finir() {
    if (lignes_) Dire(stderr, std::string(kLigne) + "100 %\n");
    if (!affiche_) return;
    Dire(stderr, "\r" + std::string(kLigne) + "100 %\n");
    affiche_ = false;
  }

 private:
  static constexpr const char* kLigne = "préparation : ";
  static constexpr std::chrono::milliseconds kPas{200};
  bool lignes_;
  int dit_ = -1;
  bool terminal_ = ::isatty(STDERR_FILENO) == 1;
  bool affiche_ = false;
  std::chrono::steady_clock::time_point debut_ = std::chrono::steady_clock::now(), dernier_{};
};

// The terminal's side of a preparation: its messages under the command's name
// `commande`, the progress line erased before each.
class SuiviTerminal final : public preparation::Suivi {
 public:
  explicit SuiviTerminal(const Commande& commande, bool lignes = false)
      : commande_(commande), progression_(lignes) {}
  void Signaler(const std::string& message) override {
    progression_.Effacer();
    commande_.Signaler(message);
  }
  void Avancer(double fait) override { progression_.Avancer(fait); }
  void EchecEcriture(const Lot& lot) override {
    progression_.Effacer();
    commande_.EchecEcriture(lot);
  }
  void Finir() { progression_.Finir(); }

 private:
  const Commande& commande_;
  Progression progression_;
};

}  // namespace eprom::cli
