// wav2eprom-cli extraire: a chip's content as a WAV file to listen to.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "arguments.h"

namespace eprom::cli {

struct OptionsExtraire {
  std::string Contenu, Destination;
  std::optional<std::string> Apercu;
  std::uint32_t Frequence = 8000;  // the chip's clock, in Hz
  std::uint64_t Debut = 0;
  std::optional<std::uint64_t> Longueur;
};

// Reads the arguments after the command's name: a usage error's message, or nothing;
// `demande` says whether help or the version was asked instead.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsExtraire& o,
                                       Demande& demande);

// Runs the command on the arguments after its name; gives the exit code.
int Extraire(std::span<char* const> args);

}  // namespace eprom::cli
