// What every program of the command line does around its command.
#pragma once

#include <string>

namespace eprom::cli {

// Opens the missing standard descriptors, notes the signals, runs `lancer` and turns an
// escaping error into a message; flushes the streams and ends the process with its code.
int Principal(int argc, char** argv, int (*lancer)(int argc, char** argv));

// preparer is a program of its own, so that the other commands do not load its audio
// libraries. Runs it in this process with the arguments after the command's name; returns
// only when it cannot be started, with errno set. With `conversion`, it runs the whole
// conversion (--preparer) under the name kNomConversion, with every argument.
void LancerPreparateur(int argc, char** argv, bool conversion = false);
inline constexpr const char* kNomConversion = "wav2eprom-cli";
// Why the last LancerPreparateur returned: errno as it was then.
int ErreurLancement();

// The program LancerPreparateur starts, or an empty text when this program's own file
// cannot be found.
std::string CheminPreparateur();

}  // namespace eprom::cli
