// Reading the text records programmers save a chip in: Intel HEX and Motorola S-records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace eprom::puce {

// After the two that are read, the programmer formats that are only recognised, for the
// conversion to name.
enum class FormatPuce {
  Binaire,
  IntelHex,
  Motorola,
  AsciiHex,
  Tektronix,
  TektronixEtendu,
  TiTagged,
  MosTechnology,
  Signetics,
  Inhx16,
};

// The format a chip's file is written in, from its content. Records only when nine bytes
// in ten of its first 4 KiB are text and one of its lines there (after any byte-order mark,
// blank lines, ';' comments and title lines) starts like a record: ':' and two digits,
// 'S' and three, or another format's mark. A colon record that is no valid Intel HEX is
// told apart as Signetics or INHX16 by its length and checksum. A file with no record line
// is raw bytes, whatever they are.
FormatPuce FormatDe(std::span<const std::uint8_t> contenu);

struct Decodage {
  std::vector<std::uint8_t> Octets;  // from address 0; 0xFF where no record gives a byte
  std::size_t Premiere = 0;          // the lowest address a record gives
  // 1 where a record gives the byte; empty when records give every byte from 0 on.
  std::vector<std::uint8_t> Donnes;
  // The lines passed over before the first record (their numbers, 0 when none).
  std::size_t PasseesDe = 0, PasseesA = 0;
};

// Decodes text records as programmers write them. Harmless noise is passed over: a
// byte-order mark, blank lines, ';' comment lines, title lines before the first record,
// a DOS Ctrl-Z at the end, anything after the end record. Damage is refused: a bad character,
// length or checksum, an address beyond `tailleMax`, a byte that two records give different values,
// a missing Intel end record, a Motorola record count that does not match. Then false, with
// `erreur` naming the line.
//
// Intel HEX: data (00), end (01), extended segment (02, offsets wrap at 64 KiB) and linear
// (04) addresses; start addresses (03, 05) ignored. Motorola: S0 header, S1 to S3 data
// with 16-, 24- and 32-bit addresses, S5 and S6 counts, S7 to S9 end.
bool DecoderEnregistrements(FormatPuce format, std::span<const std::uint8_t> texte,
                            std::size_t tailleMax, Decodage& resultat, std::string& erreur);

}  // namespace eprom::puce
