// The one argument grammar of every command, on glibc's getopt_long: "--opt value" and
// "--opt=value", a unique prefix of a long name, "--" before arguments that start with
// "-", options before or after the other arguments, and -h/--help and --version.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "memoires.h"

namespace eprom::cli {

enum class Demande { Executer, Aide, Version };

// One option of a command, by its long name ("memoire" for --memoire).
struct OptionCommande {
  std::string_view Nom;
  // What its value is, for "--memoire attend un type de mémoire"; empty for an option
  // that takes none.
  std::string_view Attendu;
  // Takes the value (empty for an option without one); gives a usage error or nothing.
  std::function<std::optional<std::string>(std::string_view valeur)> Lire;
};

// What an option without a value does: sets `champ` to `valeur`.
inline std::function<std::optional<std::string>(std::string_view)> Poser(bool& champ, bool valeur) {
  return [&champ, valeur](std::string_view) -> std::optional<std::string> {
    champ = valeur;
    return std::nullopt;
  };
}

// --memoire TYPE, shared by the commands: the type by its name ("27c256", "EPROM 27C256")
// or its size in ko, given to `poser`.
OptionCommande OptionMemoire(std::function<void(const eprom::TypeMemoire&)> poser);
// --frequence HZ, the rate of a chip that the converter takes (3001 to 34999 Hz).
OptionCommande OptionFrequence(std::optional<std::uint32_t>& champ);
// --apercu FICHIER.png, kept in `champ`.
OptionCommande OptionApercu(std::optional<std::string>& champ);

struct Lecture {
  Demande Quoi = Demande::Executer;
  std::vector<std::string> Positionnels;
};

// Reads the arguments after the command's name; gives the first usage error, or nothing.
// --help and --version stop the reading where they stand.
std::optional<std::string> LireArguments(std::span<const std::string_view> args,
                                         std::span<const OptionCommande> options, Lecture& lecture);

// A whole number written in decimal or, after "0x", in hexadecimal; nothing when the
// text is anything else or does not fit 64 bits.
std::optional<std::uint64_t> LireEntier(std::string_view texte);

// What an option taking such a number does: sets `champ`, or says that `nom` wants one.
std::function<std::optional<std::string>(std::string_view)> OptionNombre(const char* nom,
                                                                         std::uint64_t& champ);

// A rate in Hz from `min` to `max`; nothing otherwise.
std::optional<std::uint32_t> LireFrequence(std::string_view texte, std::uint32_t min,
                                           std::uint32_t max);

}  // namespace eprom::cli
