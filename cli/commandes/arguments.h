// The walk over a command's arguments that every command of the CLI shares.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// "--help" or "-h" sets `aide` and stops. An option named in `avecValeur` takes the next
// argument, given to `valeur(option, &valeur)`, or null when none is left; any other
// option goes to `drapeau(option)`, which says whether it knows it. The other arguments are
// `positionnels`. Gives the first usage error, or nothing.
template <class Valeur, class Drapeau>
std::optional<std::string> LireArguments(std::span<const std::string_view> args,
                                         std::initializer_list<std::string_view> avecValeur,
                                         Valeur valeur, Drapeau drapeau,
                                         std::vector<std::string>& positionnels, bool& aide) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "--help" || a == "-h") {
      aide = true;
      return std::nullopt;
    }
    if (std::find(avecValeur.begin(), avecValeur.end(), a) != avecValeur.end()) {
      const std::string_view* v = i + 1 < args.size() ? &args[++i] : nullptr;
      if (std::optional<std::string> erreur = valeur(a, v)) return erreur;
    } else if (a.size() > 1 && a[0] == '-') {
      if (!drapeau(a)) return "option inconnue : " + std::string(a);
    } else {
      positionnels.emplace_back(a);
    }
  }
  return std::nullopt;
}
