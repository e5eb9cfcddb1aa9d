// The converter: one run of the engine, with the command line's own files in its lot.
#pragma once

#include "options.h"

// Runs the conversion; gives the exit code (0 when every file asked for was written).
int Convertir(const OptionsConversion& options);

// Prints a usage error with the usage text; gives 2.
int ErreurUsage(const std::string& message);
