// Reading the text records programmers save a chip in: Intel HEX and Motorola S-records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace eprom::puce {

// Texte: text that is neither, which no chip holds.
enum class FormatPuce { Binaire, IntelHex, Motorola, Texte };

// The format a chip's file is written in, from its content. Text when nine bytes in ten of
// its beginning are: records when its first line that is not blank or a ';' comment (after
// any byte-order mark) starts like one, ':' or 'S' and a digit; Texte when it has lines and
// more than one character. A chip's raw bytes, sound around 0x80 or erased 0xFF, are never
// text, and one value everywhere is a chip's.
FormatPuce FormatDe(std::span<const std::uint8_t> contenu);

struct Decodage {
  std::vector<std::uint8_t> Octets;  // from address 0; 0xFF where no record gives a byte
  std::size_t Premiere = 0;          // the lowest address a record gives
};

// Decodes text records as programmers write them. Harmless noise is passed over: a
// byte-order mark, blank lines, ';' comment lines, a DOS Ctrl-Z at the end, anything
// after the end record. Damage is refused: a bad character, length or checksum, an
// address beyond `tailleMax`, a byte that two records give different values, a missing
// Intel end record, a Motorola record count that does not match. Then false, with `erreur`
// naming the line.
//
// Intel HEX: data (00), end (01), extended segment (02, offsets wrap at 64 KiB) and linear
// (04) addresses; start addresses (03, 05) ignored. Motorola: S0 header, S1 to S3 data
// with 16-, 24- and 32-bit addresses, S5 and S6 counts, S7 to S9 end.
bool DecoderEnregistrements(FormatPuce format, std::span<const std::uint8_t> texte,
                            std::size_t tailleMax, Decodage& resultat, std::string& erreur);

}  // namespace eprom::puce
