// wav2eprom-cli verifier: a chip's content against the image burnt into it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fichiers_eprom.h"

struct OptionsVerifier {
  std::string Puce, Image = eprom::kFichierBin;
};

// Reads the arguments after the command's name: a usage error's message, or nothing;
// `aide` when --help was asked.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsVerifier& o,
                                       bool& aide);

int Verifier(int argc, char** argv);
