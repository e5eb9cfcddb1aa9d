// Motorola S-records, the other text format programmers read.
#pragma once

#include <string>

#include "image.h"

namespace eprom::puce {

inline constexpr const char* kFichierSrec = "EPROM.S19";

// An S0 header, 16-byte data records (S1 with 16-bit addresses up to 64 KiB, S2 with 24-bit
// ones beyond), the record count (S5, or S6 past 65,535 records), then the end record (S9
// or S8); lines end in CR LF.
std::string MotorolaSrec(const eprom::ImageEprom& image);

}  // namespace eprom::puce
