// wav2eprom-cli preparer: any recording to an 8-bit mono WAV that the converter accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "memoires.h"

struct OptionsPreparer {
  std::string Source, Destination;
  std::optional<std::uint32_t> Frequence;
  bool Ajuster = false, Normaliser = false, Tramage = false;
  eprom::TypeMemoire Memoire = eprom::kTypesMemoire[eprom::kTypeMemoireInitial];
};

// Reads the arguments after the command's name: a usage error's message, or nothing;
// `aide` when --help was asked.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsPreparer& o,
                                       bool& aide);

int Preparer(int argc, char** argv);
