// wav2eprom-cli assembler: several messages into one image, one bank each.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "memoires.h"

namespace eprom::cli {

struct OptionsAssembler {
  std::optional<eprom::TypeMemoire> Memoire;
  std::optional<std::uint64_t> Banques;  // once read, the number of banks
  bool Hex = false, Srec = false, VolIn = true, VolOut = true;
  std::string Dossier;
  std::vector<std::string> Messages;
};

// Reads the arguments after the command's name: a usage error's message, or nothing;
// `demande` says whether help or the version was asked instead.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsAssembler& o,
                                       Demande& demande);

// Runs the command on the arguments after its name; gives the exit code.
int Assembler(std::span<char* const> args);

}  // namespace eprom::cli
