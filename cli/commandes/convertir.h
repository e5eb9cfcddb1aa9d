// The converter: one run of the engine, with the command line's own files in its lot.
#pragma once

#include <span>
#include <string>

#include "options.h"

namespace eprom::cli {

// Runs the conversion; gives the exit code (0 when every file asked for was written).
// With `preparee`, that is the source, and its file is written in the image's lot.
int Convertir(const OptionsConversion& options, const SourcePreparee* preparee = nullptr);

// What --preparer runs: set in preparer's program, which has the audio libraries; the
// command line's own program starts that one instead (see LancerPreparateur).
extern int (*PreparerPuisConvertir)(const OptionsConversion& options);

// Reads the arguments after the program's name, then prints the help or the version, or
// converts; gives the exit code.
int LancerConversion(std::span<char* const> args);

// Prints a usage error and where the help is; gives 2.
int ErreurUsage(const std::string& message);

}  // namespace eprom::cli
