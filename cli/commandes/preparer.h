// wav2eprom-cli preparer: any recording to an 8-bit mono WAV that the converter accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "arguments.h"
#include "preparation.h"

namespace eprom::cli {

// The pipeline's settings, and the two files the command names.
struct OptionsPreparer : preparation::Reglages {
  std::string Source, Destination;
};

// Reads the arguments after the command's name: a usage error's message, or nothing;
// `demande` says whether help or the version was asked instead.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsPreparer& o,
                                       Demande& demande);

// Runs the command on the arguments after its name; gives the exit code.
int Preparer(std::span<char* const> args);

}  // namespace eprom::cli
