// The converter's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "memoires.h"

struct OptionsConversion {
  std::string Source;
  std::optional<std::string> Apercu;  // PNG of the overview
  bool Hex = false;
  std::uint32_t TailleMem = eprom::kTypesMemoire[eprom::kTypeMemoireInitial].Taille;
  bool Tronquer = true, Ajouter = true, VolIn = true, VolOut = true;
};

enum class Demande { Convertir, Aide, Version };

extern const char* const kUsage;

// Reads the arguments after the program's name. On a usage error, gives the message.
std::optional<std::string> LireOptions(std::span<const std::string_view> args,
                                       OptionsConversion& options, Demande& demande);
