// The converter's command line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "memoires.h"

namespace eprom::cli {

struct OptionsConversion {
  std::string Source;
  std::optional<std::string> Apercu;  // PNG of the overview
  bool Hex = false, Srec = false;
  std::uint32_t TailleMem = eprom::kTypesMemoire[eprom::kTypeMemoireInitial].Taille;
  bool Tronquer = true, Ajouter = true, VolIn = true, VolOut = true;
  // --preparer: the source is prepared for the memory first, in the same lot.
  bool Preparer = false;
  std::optional<std::uint32_t> Frequence;
  bool Ajuster = false, Normaliser = false, Tramage = false, Rogner = false;
};

// A source prepared in the run, converted from memory under its name.
struct SourcePreparee {
  std::string Nom;
  std::shared_ptr<const std::vector<std::uint8_t>> Octets;
};

extern const char* const kUsage;

// Reads the arguments after the program's name: a usage error's message, or nothing;
// `demande` says whether help or the version was asked instead.
std::optional<std::string> LireOptions(std::span<const std::string_view> args,
                                       OptionsConversion& options, Demande& demande);

}  // namespace eprom::cli
