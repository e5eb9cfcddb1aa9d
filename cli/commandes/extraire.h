// wav2eprom-cli extraire: a chip's content as a WAV file to listen to.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct OptionsExtraire {
  std::string Contenu, Destination;
  std::optional<std::string> Apercu;
  std::uint32_t Frequence = 8000;  // the chip's clock, in Hz
  std::uint64_t Debut = 0;
  std::optional<std::uint64_t> Longueur;
};

// Reads the arguments after the command's name: a usage error's message, or nothing;
// `aide` when --help was asked.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsExtraire& o,
                                       bool& aide);

int Extraire(int argc, char** argv);
