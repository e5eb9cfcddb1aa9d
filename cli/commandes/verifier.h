// wav2eprom-cli verifier: a chip's content against the image burnt into it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "arguments.h"
#include "fichiers_eprom.h"

namespace eprom::cli {

struct OptionsVerifier {
  std::string Puce, Image = eprom::kFichierBin;
  std::uint64_t Debut = 0;  // the image's address compared with the chip's first byte
};

// Reads the arguments after the command's name: a usage error's message, or nothing;
// `demande` says whether help or the version was asked instead.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsVerifier& o,
                                       Demande& demande);

// Runs the command on the arguments after its name; gives the exit code.
int Verifier(std::span<char* const> args);

}  // namespace eprom::cli
