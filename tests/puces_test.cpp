// The chip's side: a content read back, verified against its image, several messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "brochage.h"
#include "intel_hex.h"
#include "memoires.h"
#include "outils.h"
#include "puce.h"
#include "texte.h"

using namespace eprom::puce;

namespace {

using essai::DossierTemp;
using essai::Executer;
using essai::Octets;

// Both paths come from macros the build defines. kDemo is passed unchanged to commands that run in
// several temporary directories, so it must resolve from any of them; a path relative to the build
// tree would not.
const std::string kCli = WAV2EPROM_CLI;
const std::string kDemo = WAV2EPROM_DEMO;

// A plain byte search: accented text matches only if both sides use the same UTF-8 bytes, and a
// line break in the output counts as a character. An empty `morceau` is found in any text, which
// is how a table below says that no particular error is expected.
bool Contient(const std::string& texte, const std::string& morceau) {
  return texte.find(morceau) != std::string::npos;
}

// Unfolds the sentences, folded to the terminal's width, to compare them.
std::string Deplie(std::string t) {
  // One line break becomes exactly one space, so a sentence folded between two words reads as if
  // written on one line. Spaces already there are kept; an indented continuation line would
  // therefore still not match. The text is taken by value, leaving the caller's copy folded for
  // the failure message.
  std::replace(t.begin(), t.end(), '\n', ' ');
  return t;
}

// The demo converted with its HEX, in `d`: the image every case reads back.
void Convertir(const DossierTemp& d) {
  // ASSERT_EQ needs a function returning void and leaves only that function: if the conversion
  // fails, the calling test goes on and fails again on the absent files. The first failure
  // reported is the one to read.
  ASSERT_EQ(Executer({kCli, "--hex", kDemo}, d.Chemin()).Code, 0);
}

// An accepted 8-bit message: a tone of `n` samples at `frequence` Hz.
Octets Message(std::uint32_t frequence, std::size_t n, double hz) {
  essai::Wav w;
  // With one byte per sample, the byte rate in the header equals the sample rate, so both fields
  // are set together. Changing one alone would make the header contradict itself.
  w.Frequence = w.OctetsParSeconde = frequence;
  // The tone swings 100 around the 8-bit midpoint 128, so samples stay within 28 to 228 and the
  // cast to a byte cannot wrap. Sample 0 is exactly 0x80, and so is any sample where the tone
  // completes a whole number of cycles.
  for (std::size_t k = 0; k < n; ++k)
    w.Echantillons.push_back(static_cast<std::uint8_t>(
        128 + std::lround(100 * std::sin(2 * M_PI * hz * static_cast<double>(k) / frequence))));
  return w.Construire();
}

TEST(FinDuSon, DebutDuDernierSilenceOuEfface) {
  // The result is the offset just after the last byte that is neither 0x80 nor 0xFF. The 0x80 at
  // offset 1 is followed by 0x20 at offset 2, so it belongs to the sound, and the end is 3.
  EXPECT_EQ(FinDuSon(Octets{0x10, 0x80, 0x20, 0x80, 0x80, 0xFF, 0xFF}), 3u);
  // With no trailing silence the end is the size itself, so it is one past the last valid index.
  EXPECT_EQ(FinDuSon(Octets{0x10, 0x20}), 2u);
  // Nothing but silence and erased bytes, in whatever mix, gives 0, which the command reports as
  // no sound at all.
  EXPECT_EQ(FinDuSon(Octets{0x80, 0xFF, 0x80}), 0u);
}

TEST(Extraire, RendLesOctetsDeLImageDepuisBinEtHex) {
  DossierTemp d;
  Convertir(d);
  for (const std::string contenu : {"EPROM.BIN", "EPROM.HEX"}) {
    // --frequence is needed for the byte comparison that follows: without it the WAV would be
    // stamped with the default 8000 Hz and its header would differ from that of EPROM.WAV.
    const auto r = Executer(
        {kCli, "extraire", contenu, "lu.wav", "--frequence", "11025", "--apercu", "lu.png"},
        d.Chemin());
    ASSERT_EQ(r.Code, 0) << r.Erreurs;
    // The same file the converter gives for listening, byte for byte.
    EXPECT_EQ(essai::Lire(d / "lu.wav"), essai::Lire(d / "EPROM.WAV")) << contenu;
    EXPECT_TRUE(Contient(r.Sortie, "Contenu : " + contenu)) << r.Sortie;
    // 0xB9C5 is 47557 bytes, and at one byte per sample 47557 / 11025 gives 4.314 s. The figures
    // here and in the block below are tied to the demo file and to the converter's shaping: a
    // change to either moves them.
    EXPECT_TRUE(Contient(r.Sortie, "Fin du son : 0xB9C5 (4,314 s)\n")) << r.Sortie;
    // The block is matched as one string, so order, spacing and line breaks are all checked. The
    // 16-bit sum is the low half of the 32-bit one: 0BDA out of 00800BDA.
    EXPECT_TRUE(Contient(r.Sortie,
                         "== Image EPROM ==\nTaille : 65536 octets\nDurée : 5,944 s à 11025 Hz\n"
                         "Somme 16 bits : 0BDA\nSomme 32 bits : 00800BDA\nCRC-32 : E8C7D3CB\n"))
        << r.Sortie;
    const Octets png = essai::Lire(d / "lu.png");
    // A PNG starts with an 8-byte signature whose bytes 1 to 3 are the letters PNG. The size is
    // asserted first, as the iterators below would run past the end of a shorter file.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(Octets(png.begin() + 1, png.begin() + 4), (Octets{'P', 'N', 'G'}));
  }
}

TEST(Extraire, UnePartieEnDecimalOuEnHexadecimal) {
  DossierTemp d;
  Convertir(d);
  const Octets bin = essai::Lire(d / "EPROM.BIN");
  // One bound is given in hexadecimal and the other in decimal, to cover both notations. 0x8000
  // plus 4096 bytes ends at 0x8FFF inclusive, the last address the report names.
  const auto r =
      Executer({kCli, "extraire", "EPROM.BIN", "b.wav", "--debut", "0x8000", "--longueur", "4096"},
               d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  const Octets wav = essai::Lire(d / "b.wav");
  // The samples begin at offset 56 in the WAV, so the file is 56 bytes longer than the part asked
  // for. The assertion also keeps the iterators and the header indexes below within bounds.
  ASSERT_EQ(wav.size(), 56u + 4096);
  EXPECT_EQ(Octets(wav.begin() + 56, wav.end()),
            Octets(bin.begin() + 0x8000, bin.begin() + 0x9000));
  // The sample rate sits at offset 24 of the header, low byte first: 0x40 then 0x1F make 0x1F40,
  // or 8000. Only the low 16 bits of the field are read, enough for the rates used here.
  EXPECT_EQ(wav[24] | wav[25] << 8, 8000);  // the default clock
  EXPECT_TRUE(Contient(r.Sortie, "Extrait : 0x8000 à 0x8FFF, 4096 octets (0,512 s)")) << r.Sortie;
}

TEST(Extraire, FinDuSonAuxBords) {
  DossierTemp d;
  // The two extremes of FinDuSon seen through the report: an erased chip gives an end of 0, worded
  // as no sound, and a content without a final silent byte gives an end equal to its size, worded
  // as such instead of as an address.
  essai::Ecrire(d / "vierge.bin", Octets(8192, 0xFF));
  essai::Ecrire(d / "plein.bin", Octets(8192, 0x33));
  auto r = Executer({kCli, "extraire", "vierge.bin", "v.wav"}, d.Chemin());
  EXPECT_EQ(r.Code, 0);
  EXPECT_TRUE(Contient(r.Sortie, "Fin du son : aucun son")) << r.Sortie;
  r = Executer({kCli, "extraire", "plein.bin", "p.wav"}, d.Chemin());
  EXPECT_TRUE(Contient(r.Sortie, "Fin du son : à la fin, sans silence final")) << r.Sortie;
}

TEST(Extraire, RefusSansRienEcrire) {
  DossierTemp d;
  Convertir(d);
  essai::Ecrire(d / "vide.bin", {});
  // A record with one data byte, 0x11, whose checksum is one too high: 01 + 11 makes 12, which
  // calls for EE, and the record says EF. The rest is well formed, so the checksum is the sole
  // reason to refuse it.
  essai::Ecrire(d / "abime.hex",
                Octets{':', '0', '1', '0', '0', '0', '0', '0', '0', '1', '1', 'E', 'F', '\n'});
  // Opening a FIFO for reading normally waits for a writer, and none ever comes here. The command
  // has to look at the kind of file before it reads, or this test would hang instead of failing.
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  struct Cas {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // Code 1 goes to requests that parse but cannot be carried out, such as a range outside the
  // content or a preview that cannot be written; code 2 to bad usage and unreadable input. The
  // length limit depends on the start: from 0xFF00, 65536 - 65280 leaves 256 bytes, so 0x101 is
  // one too many. The ./EPROM.BIN case checks that the same file is recognised under another
  // spelling.
  const Cas cas[] = {
      {{"EPROM.BIN", "x.wav", "--debut", "65536"},
       1,
       "--debut 0x10000 est au-delà du contenu, qui fait 65536 octets"},
      {{"EPROM.BIN", "x.wav", "--debut", "0xFF00", "--longueur", "0x101"},
       1,
       "--longueur 257 : de 1 à 256 octets"},
      {{"EPROM.BIN", "x.wav", "--longueur", "0"}, 1, "--longueur 0 : de 1 à 65536 octets"},
      {{"EPROM.BIN", "x.wav", "--debut", "-1"}, 2, "--debut attend un nombre"},
      {{"EPROM.BIN", "x.wav", "--debut", "0x"}, 2, "--debut attend un nombre"},
      {{"EPROM.BIN", "x.wav", "--frequence", "999"}, 2, "fréquence refusée : 999"},
      {{"EPROM.BIN"}, 2, "CONTENU et SORTIE.wav sont attendus"},
      {{"EPROM.BIN", "./EPROM.BIN"}, 2, "SORTIE.wav ne peut pas être le contenu lu"},
      {{"EPROM.BIN", "x.wav", "--apercu", "x.wav"}, 2, "--apercu ne peut pas désigner"},
      {{"vide.bin", "x.wav"}, 2, "vide.bin : le fichier est vide"},
      {{"absent.bin", "x.wav"}, 2, "absent.bin : Aucun fichier ou dossier de ce type"},
      {{"fifo", "x.wav"}, 2, "fifo : ce n'est pas un fichier ordinaire"},
      {{"EPROM.BIN", "x.wav", "--apercu", "absent/x.png"}, 1, "absent/x.png : écriture impossible"},
      {{"abime.hex", "x.wav"},
       2,
       "abime.hex : pas un fichier Intel HEX valable, ligne 1 : somme de contrôle fausse"},
  };
  for (const Cas& c : cas) {
    std::vector<std::string> args = {kCli, "extraire"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Executer(args, d.Chemin());
    EXPECT_EQ(r.Code, c.code) << c.message << "\n" << r.Erreurs;
    EXPECT_TRUE(Contient(r.Erreurs, c.message)) << r.Erreurs;
    // The cases share one directory and nothing removes x.wav between them, so one written by
    // mistake also fails the cases that follow; look at the first failure. It must be absent even
    // when only the preview could not be written.
    EXPECT_FALSE(std::filesystem::exists(d / "x.wav")) << c.message;
  }
}

TEST(Verifier, IdentiquesOuNon) {
  DossierTemp d;
  Convertir(d);
  Octets bin = essai::Lire(d / "EPROM.BIN");
  // Against itself, and a HEX against its BIN, with EPROM.BIN as the default image.
  auto r = Executer({kCli, "verifier", "EPROM.HEX"}, d.Chemin());
  EXPECT_EQ(r.Code, 0) << r.Sortie << r.Erreurs;
  EXPECT_TRUE(Contient(r.Sortie, "Identiques : 65536 octets, CRC-32 E8C7D3CB.")) << r.Sortie;

  Octets un = bin;
  // The count of one difference holds only as long as the demo's image has another value than 0x12
  // at this address. In the row expected below, the byte read comes first and the image's byte
  // second.
  un[0x1234] = 0x12;
  essai::Ecrire(d / "un.bin", un);
  r = Executer({kCli, "verifier", "un.bin", "EPROM.HEX"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contient(r.Sortie, "Différences : 1 octet sur 65536\n")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "  0x1234  0x12  0x" + eprom::Hex(bin[0x1234], 2) + "\n"))
      << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "CRC-32          ")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "E8C7D3CB")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "Les différences ne suivent aucun motif connu")) << r.Sortie;

  // The first half matches byte for byte, yet the code is 1: a content of another length than the
  // image is not identical. 32768 bytes are 256 Kbit, hence the 27c256 named in the diagnosis.
  essai::Ecrire(d / "court.bin", Octets(bin.begin(), bin.begin() + 32768));
  r = Executer({kCli, "verifier", "court.bin"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contient(r.Sortie, "Différences : aucune sur les 32768 premiers octets")) << r.Sortie;
  EXPECT_TRUE(Contient(Deplie(r.Sortie),
                       "La puce lue fait 32768 octets, ceux de l'image de 0x0000 à 0x7FFF : elle "
                       "a été lue comme une 27c256, et l'image est pour une 27c512."))
      << r.Sortie;

  // A shorter image burnt into a larger chip, read whole: the programmer's buffer, whose
  // sums are those the converter's report gives for it.
  ASSERT_EQ(Executer({kCli, "--sans-silence", "--memoire", "27c010", kDemo}, d.Chemin()).Code, 0);
  Octets court = essai::Lire(d / "EPROM.BIN");
  // --sans-silence leaves the image at its own length. The check makes sure that the resize below
  // adds erased 0xFF bytes; on a longer image it would cut data off instead.
  ASSERT_LT(court.size(), 131072u);
  court.resize(131072, 0xFF);
  essai::Ecrire(d / "long.bin", court);
  // The same conversion is run again to capture its report, and EPROM.BIN is rewritten with the
  // same options, so it remains the default image for the comparison. `bloc` runs from the
  // buffer's heading to the end of the report; if that heading were absent, substr would throw and
  // fail the test.
  const auto conversion =
      Executer({kCli, "--sans-silence", "--memoire", "27c010", kDemo}, d.Chemin());
  const std::string bloc = conversion.Sortie.substr(conversion.Sortie.find("== Tampon"));
  r = Executer({kCli, "verifier", "long.bin"}, d.Chemin());
  EXPECT_EQ(r.Code, 0) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "le tampon du programmateur.\n\n" + bloc)) << r.Sortie << bloc;
}

// Images a chip is burnt with: speech as the converter shapes it, and random bytes.
struct Base {
  // Used only to say in a failure message which image was being tested.
  std::string Nom;
  Octets Image;
};

// The order of the result matters, since LesBrochesDuBoitier picks images by index: 0 is 16 KiB of
// speech, 1 is 64 KiB of speech, 2 the 16 KiB taken from its middle, 3 and 4 random bytes of 16
// and 128 KiB. Append new images at the end. Each size is a power of two, which the address faults
// rely on.
std::vector<Base> Bases(const DossierTemp& d) {
  std::vector<Base> r;
  for (const std::string type : {"27c128", "27c512"}) {
    const auto dossier = d / type;
    std::filesystem::create_directory(dossier);
    // EXPECT and not ASSERT, because the ASSERT macros cannot be used in a function that returns a
    // value. Each type has its own directory, as each conversion writes its image under the same
    // name, EPROM.BIN.
    EXPECT_EQ(Executer({kCli, "--memoire", type, kDemo}, dossier).Code, 0);
    r.push_back({"parole " + type, essai::Lire(dossier / "EPROM.BIN")});
  }
  // The middle of the speech, where no silence is.
  r.push_back({"parole, milieu", Octets(r[1].Image.begin() + 16384, r[1].Image.begin() + 32768)});
  // A fixed seed makes the bytes the same on each run, so a failure can be reproduced. It is not
  // reset between the two sizes, so the larger image does not begin with the smaller one.
  std::uint32_t graine = 12345;
  for (const std::size_t taille : {16384, 131072}) {
    Octets o(taille);
    // The generator works modulo 2^32 through unsigned wrap-around. The low bits of such a
    // generator repeat after short periods, so the byte is taken from bit 16 upwards; using the
    // low byte would give an image that repeats every 256 bytes.
    for (auto& x : o) x = static_cast<std::uint8_t>((graine = graine * 1103515245 + 12345) >> 16);
    r.push_back({"hasard " + std::to_string(taille), o});
  }
  return r;
}

// Each fault made from each image, read back: the words it must be called by, and none of
// the verdicts that would send the user the wrong way.
TEST(Verifier, LaPanneNommeeDApresLesDifferences) {
  DossierTemp d;
  // The images are built once and each fault is applied to a copy, so the cases cannot disturb one
  // another and their order is free.
  const auto bases = Bases(d);
  using Faute = std::function<Octets(const Octets&)>;
  // Makes a data line fault from a function on one byte, applied at each address. The function is
  // captured by value because the returned fault outlives this call and its parameter.
  const auto octets = [](std::function<std::uint8_t(std::uint8_t)> g) -> Faute {
    return [g](const Octets& o) {
      Octets r = o;
      for (auto& x : r) x = g(x);
      return r;
    };
  };
  // The chip sees f(a) when the programmer asks for a.
  const auto adresses = [](std::function<std::size_t(std::size_t, int)> f) -> Faute {
    return [f](const Octets& o) {
      // For a power of two, the number of trailing zero bits is the number of address lines: 16384
      // gives 14 and 131072 gives 17. Faults on the highest lines use it to find them in an image
      // of any size; what f returns must stay below the size.
      const int lignes = std::countr_zero(o.size());
      Octets r(o.size());
      for (std::size_t a = 0; a < o.size(); ++a) r[a] = o[f(a, lignes)];
      return r;
    };
  };
  const auto bits = [](std::uint8_t v, int i, int j, bool echange) {
    const int a = v >> i & 1, b = v >> j & 1;
    const int x = echange ? b : a & b, y = echange ? a : a & b;
    return static_cast<std::uint8_t>((v & ~(1 << i | 1 << j)) | x << i | y << j);
  };
  // Joins two contents end to end without adjusting the length, so a case that must keep the
  // chip's size has to trim what it passes: 56 header bytes in front go with 56 bytes off the end.
  const auto suivi = [](Octets debut, const Octets& fin) {
    debut.insert(debut.end(), fin.begin(), fin.end());
    return debut;
  };
  const auto moitie = [](const Octets& o, bool haute) {
    return haute ? Octets(o.begin() + static_cast<std::ptrdiff_t>(o.size() / 2), o.end())
                 : Octets(o.begin(), o.begin() + static_cast<std::ptrdiff_t>(o.size() / 2));
  };
  Octets riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  riff.resize(56, 0x11);
  const struct {
    const char* nom;
    Faute faute;
    // Each of these must appear in the unfolded report. They also lift the ban on a phrase of
    // kFaux, when one of them contains it.
    std::vector<std::string> mots;
    // A fault makes the contents differ, so 1 is the default. The two cases that end the table,
    // the programmer's buffer and the untouched image, override it with 0.
    int code = 1;
  } cas[] = {
      {"D3 et D4 en court-circuit",
       octets([&](std::uint8_t v) { return bits(v, 3, 4, false); }),
       {"Les lignes de données D3 et D4 sont en court-circuit (broches", "D3 ET D4",
        "l'effacer n'y changerait rien"}},
      {"D3 et D4 échangées",
       octets([&](std::uint8_t v) { return bits(v, 3, 4, true); }),
       {"Les lignes de données D3 et D4 sont échangées"}},
      {"D7 à 0",
       octets([](std::uint8_t v) { return v & 0x7F; }),
       {"La ligne de données D7 est bloquée à 0", "dans tous les octets lus"}},
      {"D3 à 0 et D0 à 1",
       octets([](std::uint8_t v) { return (v & 0xF7) | 1; }),
       {"Des lignes de données sont bloquées (D3 à 0, D0 à 1)"}},
      {"A0 bloquée",
       adresses([](std::size_t a, int) { return a & ~std::size_t{1}; }),
       {"La ligne d'adresse A0 est bloquée à 0", "1 se lit comme 0x0"}},
      {"A5 bloquée à 1",
       adresses([](std::size_t a, int) { return a | 32; }),
       {"La ligne d'adresse A5 est bloquée à 1"}},
      {"A6 et A7 échangées",
       adresses([](std::size_t a, int) { return ((a >> 6 ^ a >> 7) & 1) ? a ^ 0xC0 : a; }),
       {"Les lignes d'adresse A6 et A7 sont échangées"}},
      {"les deux plus hautes échangées",
       adresses([](std::size_t a, int l) {
         // m covers the two highest address bits. Flipping both when they differ, and doing
         // nothing when they are equal, exchanges them: with 14 lines m is 0x3000, and 0x1000
         // becomes 0x2000. In the chip this swaps the two middle quarters, hence the second
         // wording expected.
         const std::size_t m = std::size_t{3} << (l - 2);
         return ((a >> (l - 2) ^ a >> (l - 1)) & 1) ? a ^ m : a;
       }),
       {"sont échangées", "sont permutées"}},
      {"A3 et A4 en court-circuit",
       adresses([](std::size_t a, int) { return (a & 8) && (a & 16) ? a : a & ~std::size_t{24}; }),
       {"Les lignes d'adresse A3 et A4 sont en court-circuit", "A3 ET A4"}},
      {"la plus haute inversée",
       adresses([](std::size_t a, int l) { return a ^ std::size_t{1} << (l - 1); }),
       {"est inversée", "les deux moitiés de la puce, ses banques, sont échangées"}},
      {"une broche plus loin",
       adresses([](std::size_t a, int) { return a >> 1; }),
       {"La puce est décalée d'une broche dans le support", "A0 reçoit A1"}},
      {"EPROM.WAV programmé",
       [&](const Octets& o) { return suivi(riff, Octets(o.begin(), o.end() - 56)); },
       {"décalée de 56 octets", "c'est EPROM.WAV qui a été programmé", "programmez EPROM.BIN"}},
      {"en-tête de 16 octets",
       [&](const Octets& o) { return suivi(Octets(16, 0x42), Octets(o.begin(), o.end() - 16)); },
       {"L'image se trouve dans la puce décalée de 16 octets", "sans en-tête"}},
      {"lue un octet trop tard",
       [&](const Octets& o) { return suivi(Octets(o.begin() + 1, o.end()), {0xFF}); },
       {"décalée de 1 octet vers le bas", "l'adresse de départ"}},
      {"moitié haute d'une puce deux fois plus grande",
       [&](const Octets& o) { return suivi(Octets(o.size(), 0xFF), o); },
       {"L'image se trouve dans la puce décalée de", "la moitié haute de la puce",
        "sont vierges (0xFF)"}},
      {"bits posés",
       [](const Octets& o) {
         Octets r = o;
         // Only sets bits, as partial erasure does, since an erased cell reads 1. Touching one
         // byte in three leaves zeros on D4 elsewhere, so the report must not call that line
         // stuck.
         for (std::size_t k = 0; k < r.size(); k += 3) r[k] |= 0x10;
         return r;
       },
       {"Toutes les différences sont des bits à 0 dans l'image et à 1 dans la puce",
        "en partie effacée"}},
      {"trois bits isolés",
       [](const Octets& o) {
         Octets r = o;
         // The addresses lie below 16384, the smallest image, and one bit is flipped at each, so
         // exactly three bits differ whichever image is used.
         for (const std::size_t k : {100, 2000, 9000}) r[k] ^= 4;
         return r;
       },
       {"3 bits isolés diffèrent, un seul par octet", "relisez la puce", "cellules faibles"}},
      {"non effacée",
       [](const Octets& o) {
         Octets r = o;
         // Programming can only turn a 1 into a 0, so burning over an old content gives the AND of
         // both. The old content here is 0xF0 with the low four bits of the address: at 0x123 it
         // is 0xF3, and bits 2 and 3 are forced to 0.
         for (std::size_t k = 0; k < r.size(); ++k) r[k] &= static_cast<std::uint8_t>(0xF0 | k);
         return r;
       },
       {"la puce n'a pas été effacée avant la programmation."}},
      {"au hasard",
       [](const Octets& o) {
         Octets r = o;
         // Another multiplier than the one in Bases and the top byte of each state, so that the
         // content has no relation to the random images either.
         std::uint32_t g = 99;
         for (auto& x : r) x = static_cast<std::uint8_t>((g = g * 69069 + 1) >> 24);
         return r;
       },
       {"Les différences ne suivent aucun motif connu"}},
      {"vierge",
       [](const Octets& o) { return Octets(o.size(), 0xFF); },
       {"La puce est vierge : tous ses octets valent 0xFF"}},
      {"tout à 0x00",
       [](const Octets& o) { return Octets(o.size(), 0x00); },
       {"Tous les octets lus valent 0x00 : aucune puce n'a été lue"}},
      {"deux copies",
       [&](const Octets& o) { return suivi(o, o); },
       {"2 copies identiques de ses", "choisissez sur le programmateur le type exact"}},
      {"arrêtée",
       [&](const Octets& o) { return suivi(moitie(o, false), Octets(o.size() / 2, 0xFF)); },
       {"La programmation s'est arrêtée à", "identique à l'image"}},
      {"lue comme une plus petite, A la plus haute à 0",
       [&](const Octets& o) { return moitie(o, false); },
       {"elle a été lue comme une 27c", "Si la puce est une 27c", "choisissez ce type"}},
      {"lue comme une plus petite, A la plus haute à 1",
       [&](const Octets& o) { return moitie(o, true); },
       {"ceux de l'image de 0x", "elle a été lue comme une 27c", "choisissez ce type"}},
      {"plus courte",
       [](const Octets& o) { return Octets(o.begin(), o.end() - 100); },
       {"La puce est plus courte que l'image", "les 100 derniers octets de l'image manquent"}},
      {"plus longue, pas vierge",
       [&](const Octets& o) { return suivi(o, Octets(o.size(), 0x80)); },
       {"octets de plus ne sont pas vierges."}},
      {"tampon du programmateur",
       [&](const Octets& o) { return suivi(o, Octets(o.size(), 0xFF)); },
       {"Identiques : les ", "le tampon du programmateur",
        "== Tampon du programmateur : l'image et 0xFF jusqu'à "},
       0},
      {"identique", [](const Octets& o) { return o; }, {"Identiques : "}, 0},
  };
  // Verdicts that would mislead when the fault is another one. A case that expects one of them has
  // it in its own words, so adding a case for a stuck line or an unerased chip needs no change
  // here.
  const std::string kFaux[] = {"n'a pas été effacée", "bloquée", "aucun motif"};
  for (const Base& b : bases) {
    // Written once for each image, while lu.bin is replaced for each case. Both names stay the
    // same, so the command line never varies and only the contents decide the verdict.
    essai::Ecrire(d / "image.bin", b.Image);
    for (const auto& c : cas) {
      essai::Ecrire(d / "lu.bin", c.faute(b.Image));
      const auto r = Executer({kCli, "verifier", "lu.bin", "image.bin"}, d.Chemin());
      const std::string quoi = b.Nom + ", " + c.nom + "\n" + r.Sortie;
      EXPECT_EQ(r.Code, c.code) << quoi;
      const std::string dit = Deplie(r.Sortie);
      // The expected words are unfolded like the report, so that the place where a sentence is
      // folded does not matter to the comparison.
      for (const std::string& mot : c.mots) EXPECT_TRUE(Contient(dit, Deplie(mot))) << quoi;
      for (const std::string& faux : kFaux) {
        const bool attendu = std::any_of(c.mots.begin(), c.mots.end(),
                                         [&](const std::string& m) { return Contient(m, faux); });
        if (!attendu) {
          EXPECT_FALSE(Contient(dit, faux)) << faux << " : " << quoi;
        }
      }
      // This looks at the report as printed, not at the unfolded copy, since the width is what is
      // checked. The length comes from eprom::Caracteres because size() would count an accented
      // letter as two bytes.
      for (const std::string& ligne : essai::Lignes(r.Sortie))
        EXPECT_LE(eprom::Caracteres(ligne), 90u) << ligne;
    }
  }
}

// Where the lines come out, from the JEDEC pinouts of either package.
TEST(Verifier, LesBrochesDuBoitier) {
  DossierTemp d;
  const auto bases = Bases(d);
  const auto court = [](const Octets& o) {
    Octets r(o.size());
    // A3 and A4 shorted: each reads high only when both are driven high, so addresses 0x08 and
    // 0x10 read 0x00 while 0x18 reads itself.
    for (std::size_t a = 0; a < o.size(); ++a) r[a] = o[(a & 8) && (a & 16) ? a : a & ~24u];
    return r;
  };
  // The indexes choose the package through the size: image 3 is 16 KiB, in a 28-pin case, and
  // image 4 is 128 KiB, in a 32-pin one. The same two lines come out two pins further on the
  // larger package.
  for (const auto& [base, broches] :
       {std::pair{3u, "(broches 7 et 6 du boîtier DIP-28, voisines)"},
        std::pair{4u, "(broches 9 et 8 du boîtier DIP-32, voisines)"}}) {
    essai::Ecrire(d / "image.bin", bases[base].Image);
    essai::Ecrire(d / "lu.bin", court(bases[base].Image));
    const auto r = Executer({kCli, "verifier", "lu.bin", "image.bin"}, d.Chemin());
    EXPECT_TRUE(Contient(Deplie(r.Sortie), broches)) << r.Sortie;
  }
  // The highest line of a 27C512, pin 1, when the image sits in its upper half.
  const Octets& image = bases[0].Image;  // 16 KiB
  // 16 KiB of erased bytes put the image at 0x4000 in a content of 32 KiB. Across the image's part
  // bit 14 of the address is 1, which is why the report names A14.
  Octets lu(16384, 0xFF);
  lu.insert(lu.end(), image.begin(), image.end());
  lu.resize(32768);
  essai::Ecrire(d / "image.bin", image);
  essai::Ecrire(d / "lu.bin", lu);
  auto r = Executer({kCli, "verifier", "lu.bin", "image.bin"}, d.Chemin());
  EXPECT_TRUE(Contient(Deplie(r.Sortie), "la ligne A14 (broche 27 du boîtier DIP-28) y est à 1"))
      << r.Sortie;
}

// A sparse HEX compares where its records give bytes; data above the chip name --debut.
TEST(Verifier, TrousEtDebut) {
  DossierTemp d;
  Octets donnees(4096);
  // k * 7 alone would repeat every 256 bytes and leave several shifts equally plausible. The k /
  // 251 term breaks that: offset 0 holds 0 and offset 256 holds 1.
  for (std::size_t k = 0; k < donnees.size(); ++k)
    donnees[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
  // Records at 0x0000 and 0x2000, and the same 4 KiB again at 0xE000 to 0xEFFF.
  std::string hex, haut;
  // The sparse file gets offsets 0x0000 to 0x03FF and 0x2800 to 0x2FFF, 3072 bytes in all. It
  // spans 0x3000, or 12288 bytes, which leaves the 9216 bytes of holes the report must count. The
  // high file takes the whole 4 KiB, moved up to 0xE000.
  for (std::size_t k = 0; k < donnees.size(); k += 16) {
    const Octets l(donnees.begin() + static_cast<std::ptrdiff_t>(k),
                   donnees.begin() + static_cast<std::ptrdiff_t>(k + 16));
    if (k < 1024) hex += essai::LigneIntel(static_cast<unsigned>(k), 0, l);
    if (k >= 2048) hex += essai::LigneIntel(static_cast<unsigned>(0x2000 + k), 0, l);
    haut += essai::LigneIntel(static_cast<unsigned>(0xE000 + k), 0, l);
  }
  hex += essai::LigneIntel(0, 1, {});
  // The first line is no record. The reader is expected to pass over it and say so, not to refuse
  // the file. The last record, of type 1, marks the end of the data.
  haut = "Lecture du 24/12\r\n" + haut + essai::LigneIntel(0, 1, {});
  essai::Ecrire(d / "fw.hex", Octets(hex.begin(), hex.end()));
  essai::Ecrire(d / "haut.hex", Octets(haut.begin(), haut.end()));
  // The binary a plain `srec_cat fw.hex -intel -o fw.bin -binary` makes: 0x00 in the holes.
  Octets bin(0x3000, 0x00);
  std::copy(donnees.begin(), donnees.begin() + 1024, bin.begin());
  std::copy(donnees.begin() + 2048, donnees.end(), bin.begin() + 0x2800);
  essai::Ecrire(d / "fw.bin", bin);
  Octets abime = bin;
  // 0x2900 is inside the second block of records, so the change is compared and reported. Between
  // 0x0400 and 0x27FF it would fall in a hole, where the image gives nothing to compare with.
  abime[0x2900] ^= 0xFF;
  essai::Ecrire(d / "abime.bin", abime);
  essai::Ecrire(d / "4k.bin", donnees);
  // The three runs against haut.hex read the same two files and differ only by --debut: without it
  // the first 4096 addresses have no data to compare, at 0xE000 all matches, and 57345 is 0xE001,
  // one byte too far, so the diagnosis must find a shift of 1.
  const struct {
    std::vector<std::string> args;
    int code;
    std::vector<std::string> mots;
  } cas[] = {
      {{"fw.bin", "fw.hex"},
       0,
       {"Identiques : 12288 octets", "Trous : aucun enregistrement de l'image ne donne 9216 octets",
        "srec_cat fw.hex -Intel -fill 0xFF 0 0x3000 -o fw-ff.bin -Binary"}},
      {{"abime.bin", "fw.hex"}, 1, {"Différences : 1 octet sur 12288", "  0x2900  ", "Trous :"}},
      {{"4k.bin", "haut.hex"},
       1,
       {"Intel HEX, ligne 1 passée, données de 0xE000 à 0xEFFF",
        "Différences : aucune comparée, l'image ne donne aucun des 4096 premiers octets",
        "Les données de l'image vont de 0xE000 à 0xEFFF, au-delà des 4096 octets de la puce",
        "comparez-les avec --debut 0xE000. À partir de là, la puce et l'image sont identiques."}},
      {{"4k.bin", "haut.hex", "--debut", "0xE000"},
       0,
       {"comparée à partir de 0xE000", "Identiques : 4096 octets"}},
      {{"4k.bin", "haut.hex", "--debut=57345"}, 1, {"décalée de 1 octet"}},
  };
  for (const auto& c : cas) {
    std::vector<std::string> args = {kCli, "verifier"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Executer(args, d.Chemin());
    EXPECT_EQ(r.Code, c.code) << r.Sortie << r.Erreurs;
    for (const std::string& mot : c.mots)
      EXPECT_TRUE(Contient(Deplie(r.Sortie), Deplie(mot))) << mot << "\n" << r.Sortie;
    // The zeros in the holes must not be taken for an old content left in the chip, so the word is
    // banned from the report of the damaged binary. Reading args[1] relies on each case of the
    // table naming both files.
    if (c.code == 1 && c.args[1] != "haut.hex") {
      EXPECT_FALSE(Contient(r.Sortie, "effacée")) << r.Sortie;
    }
  }
}

// Like cmp: 0 identical, 1 different, 2 a file that cannot be read or decoded, or usage.
TEST(Verifier, CodesDeSortieCommeCmp) {
  DossierTemp d;
  Convertir(d);
  const std::string tek = "/0000030301020306\n";
  // The space in the name is deliberate: the srec_cat command the message proposes has to quote
  // both file names to be usable as it stands.
  essai::Ecrire(d / "lu puce.tek", Octets(tek.begin(), tek.end()));
  // An S1 record with no data, whose checksum is one too high: the count 03 and the address 0000
  // call for FC, and the record says FD.
  essai::Ecrire(d / "abime.s19", Octets{'S', '1', '0', '3', '0', '0', '0', '0', 'F', 'D', '\n'});
  // With 1 reserved for contents that differ, a start beyond the image gives 2 here, while
  // extraire answers 1 to the same kind of request.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string erreur;
  } cas[] = {
      {{"EPROM.HEX"}, 0, ""},
      {{"absent.bin"}, 2, "absent.bin : Aucun fichier ou dossier de ce type"},
      {{"EPROM.BIN", "absent.bin"}, 2, "absent.bin : Aucun fichier ou dossier de ce type"},
      {{"abime.s19"},
       2,
       "abime.s19 : pas un fichier Motorola S-record valable, ligne 1 : somme de contrôle fausse"},
      {{"lu puce.tek"},
       2,
       "lu puce.tek : Tektronix, un format que wav2eprom ne lit pas ; srec_cat le convertit en "
       "Intel HEX :\n  srec_cat 'lu puce.tek' -Tektronix -o 'lu puce.hex' -Intel\n"},
      {{"EPROM.HEX", "--debut", "0x10000"},
       2,
       "--debut 0x10000 est au-delà de l'image, qui fait 65536 octets"},
      {{"EPROM.HEX", "--debut", "dix"}, 2, "--debut attend un nombre"},
      {{}, 2, "CONTENU est attendu"},
  };
  for (const auto& c : cas) {
    std::vector<std::string> args = {kCli, "verifier"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Executer(args, d.Chemin());
    EXPECT_EQ(r.Code, c.code) << c.erreur << "\n" << r.Erreurs;
    EXPECT_TRUE(Contient(r.Erreurs, c.erreur)) << r.Erreurs;
  }
}

// The bank lines' pins the README and the manual give, against the pinouts the diagnosis
// names pins from.
TEST(Puces, LignesDeBanqueDuReadmeEtDuManuel) {
  const auto lire = [](const std::string& nom) {
    const Octets o = essai::Lire(std::filesystem::path(WAV2EPROM_SOURCES) / nom);
    return std::string(o.begin(), o.end());
  };
  const std::string readme = lire("README.md"), manuel = lire("data/wav2eprom-cli.1");
  for (const auto& type : eprom::kTypesMemoire) {
    // The size is a power of two, so its trailing zeros count the address lines and the highest
    // one is numbered one less: 32768 gives 15 lines, up to A14.
    const int haute = std::countr_zero(type.Taille) - 1;
    const auto ligne = [&](int l) {
      return "A" + std::to_string(l) + " (" + std::to_string(*BrocheAdresse(type.Taille, l)) + ")";
    };
    // The documents write the names with a capital C, as in 27C512, so the third character of the
    // short name is replaced before the search.
    std::string nom(eprom::NomCourt(type));
    nom[2] = 'C';
    // The highest lines select the banks: one for two banks, two for four, and the last column
    // adds a third. A 27C512 gives "A15 (1)", then "A15 (1), A14 (27)", then "+ A13 (26)". The
    // searches include the separators, so a change of layout in either document fails here as well
    // as a wrong pin.
    const std::string colonnes[] = {ligne(haute), ligne(haute) + ", " + ligne(haute - 1),
                                    "+ " + ligne(haute - 2)};
    EXPECT_TRUE(Contient(readme, "| " + nom + " | " + *Boitier(type.Taille) + " | " + colonnes[0] +
                                     " | " + colonnes[1] + " | " + colonnes[2] + " | "))
        << nom;
    EXPECT_TRUE(
        Contient(manuel, nom + "\t" + colonnes[0] + "\t" + colonnes[1] + "\t" + colonnes[2] + "\t"))
        << nom;
  }
}

TEST(Assembler, ChaqueMessageFaconneDansSaBanque) {
  DossierTemp d;
  // Recorded at 11025 Hz like the demo, since messages at different rates are refused on one chip.
  essai::Ecrire(d / "jour.wav", Message(11025, 9000, 440));
  // The output directory has to exist beforehand: assembler refuses an absent one.
  std::filesystem::create_directory(d / "puce");
  // Each message alone into a 27C256 is the same shaping on half the memory.
  for (const std::string m : {"jour", "accueil"}) {
    std::filesystem::create_directory(d / m);
    ASSERT_EQ(
        Executer({kCli, "--memoire", "27c256", m == "jour" ? (d / "jour.wav").string() : kDemo},
                 d / m)
            .Code,
        0);
  }
  const auto r = Executer(
      {kCli, "assembler", "--memoire", "27c512", "--hex", "--srec", "puce", "jour.wav", kDemo},
      d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  const Octets bin = essai::Lire(d / "puce" / "EPROM.BIN");
  ASSERT_EQ(bin.size(), 65536u);
  // Two messages share 65536 bytes, so a bank is 0x8000 bytes, the size of a 27C256. Comparing
  // each half with the separate conversion shows that a message is shaped for its own bank and not
  // influenced by its neighbour.
  EXPECT_EQ(Octets(bin.begin(), bin.begin() + 0x8000), essai::Lire(d / "jour" / "EPROM.BIN"));
  EXPECT_EQ(Octets(bin.begin() + 0x8000, bin.end()), essai::Lire(d / "accueil" / "EPROM.BIN"));
  const Octets wav = essai::Lire(d / "puce" / "EPROM.WAV");
  EXPECT_EQ(Octets(wav.begin() + 56, wav.end()), bin);
  EXPECT_EQ(Executer({kCli, "verifier", "puce/EPROM.HEX", "puce/EPROM.BIN"}, d.Chemin()).Code, 0);
  EXPECT_EQ(Executer({kCli, "verifier", "puce/EPROM.S19", "puce/EPROM.BIN"}, d.Chemin()).Code, 0);

  // Each message's report, then the table and the image's block.
  EXPECT_TRUE(Contient(r.Sortie, "== Banque 0 : jour.wav ==\n\nAnalyse du fichier " +
                                     (d / "jour.wav").string() + " :"))
      << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "Les données seront tronquées à 32 ko.")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "Silence final pour obtenir 32 ko.")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "0       0x0000-0x7FFF  A15=0   jour.wav")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "1       0x8000-0xFFFF  A15=1   " + kDemo +
                                     "  2,972 s (tronqué, 4,746 s)  100,0 %"))
      << r.Sortie;
  // The whole of stderr is compared: the 9000 samples of jour.wav fit in their bank and must give
  // no warning, while the demo's 52321 bytes exceed 32768 and give exactly one.
  EXPECT_EQ(essai::Lignes(r.Erreurs),
            std::vector<std::string>{"wav2eprom-cli assembler : attention : " + kDemo +
                                     " dure 4,746 s (52321 octets) ; tronqué à 2,972 s (32768 "
                                     "octets) pour tenir dans sa banque"});
  EXPECT_TRUE(Contient(r.Sortie, "\n== Image EPROM ==\nTaille : 65536 octets\n")) << r.Sortie;
}

TEST(Assembler, BanquesDeSilenceEtLignesDAdresse) {
  DossierTemp d;
  essai::Ecrire(d / "a.wav", Message(8000, 3000, 300));
  essai::Ecrire(d / "b.wav", Message(8000, 3000, 600));
  // 131072 bytes in 4 banks make 0x8000 bytes each, and A16 and A15 read as the bank's number in
  // binary. Two messages leave banks 2 and 3 unused, from 0x10000 up; they must hold silence,
  // 0x80, and not the 0xFF of an erased chip.
  const auto r =
      Executer({kCli, "assembler", "--memoire", "27c010", "--banques", "4", ".", "a.wav", "b.wav"},
               d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  EXPECT_TRUE(Contient(r.Sortie, "0       0x00000-0x07FFF  A16=0 A15=0  a.wav")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "1       0x08000-0x0FFFF  A16=0 A15=1  b.wav")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "3       0x18000-0x1FFFF  A16=1 A15=1  (silence)\n")) << r.Sortie;
  const Octets bin = essai::Lire(d / "EPROM.BIN");
  ASSERT_EQ(bin.size(), 131072u);
  EXPECT_EQ(Octets(bin.begin() + 0x10000, bin.end()), Octets(0x10000, 0x80));
  // Shows that b.wav really is in bank 1. Offset 1000 would not do: 600 Hz at 8000 Hz completes
  // exactly 75 cycles there, and the source sample is 0x80 like silence. One sample later the tone
  // has moved away from the midpoint.
  EXPECT_NE(bin[0x8000 + 1001], 0x80);
}

TEST(Assembler, RefusSansRienRemplacer) {
  DossierTemp d;
  essai::Ecrire(d / "a.wav", Message(11025, 3000, 300));
  essai::Ecrire(d / "lent.wav", Message(8000, 3000, 300));
  essai::Wav seize;
  seize.Bits = 16;
  // Two bytes per sample change the block alignment and the byte rate as well as the bit depth.
  // The header stays consistent, so the depth is what gets the file refused.
  seize.Alignement = 2;
  seize.OctetsParSeconde = 2 * seize.Frequence;
  seize.Echantillons.assign(4000, 0);
  essai::Ecrire(d / "seize.wav", seize.Construire());
  // An earlier image, in the very directory most cases write to. Its three bytes must survive each
  // refusal, so the command has to check everything before it replaces anything.
  essai::Ecrire(d / "EPROM.BIN", Octets{1, 2, 3});
  struct Cas {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  // EPROM.BIN is not a WAV, yet the clash of names is the error expected, so names are checked
  // before contents are judged. Eprom.S19 does not even exist and --srec is not asked for: the
  // clash is found from the name alone, whatever its case.
  const Cas cas[] = {
      {{"--memoire", "27c512", ".", "a.wav", "lent.wav"},
       1,
       "wav2eprom-cli assembler : lent.wav : à 8000 Hz, quand a.wav est à 11025 Hz (a.wav 11025 "
       "Hz, lent.wav 8000 Hz)"},
      {{"--memoire", "27c512", ".", "a.wav", "seize.wav"},
       2,
       "wav2eprom-cli assembler : seize.wav : en 16 bits (8 attendus) ; préparez-le d'abord : "
       "wav2eprom-cli preparer seize.wav SORTIE.wav\nwav2eprom-cli assembler : . : rien n'a été "
       "écrit : 1 message refusé sur 2\n"},
      {{"--memoire", "27c512", "absent", "a.wav"},
       1,
       "absent : Aucun fichier ou dossier de ce type"},
      {{".", "a.wav"}, 2, "--memoire est obligatoire"},
      {{"--memoire", "27c512", "--banques", "3", ".", "a.wav"},
       2,
       "--banques attend une puissance de deux"},
      {{"--memoire", "27c512", "--banques", "1", ".", "a.wav", "a.wav"},
       2,
       "1 banques ne reçoivent pas 2 messages"},
      {{"--memoire", "27c64", "--banques", "16", ".", "a.wav"},
       2,
       "une 27c64 se partage en 8 banques au plus"},
      {{"--memoire", "27c512", "."}, 2, "DOSSIER et au moins un message sont attendus"},
      {{"--memoire", "27c512", ".", "EPROM.BIN"},
       2,
       "le message EPROM.BIN serait remplacé par EPROM.BIN"},
      {{"--memoire", "27c512", ".", "a.wav", "Eprom.S19"},
       2,
       "le message Eprom.S19 serait remplacé par EPROM.S19"},
  };
  for (const Cas& c : cas) {
    std::vector<std::string> args = {kCli, "assembler"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Executer(args, d.Chemin());
    EXPECT_EQ(r.Code, c.code) << c.message << "\n" << r.Erreurs;
    EXPECT_TRUE(Contient(r.Erreurs, c.message)) << r.Erreurs;
    EXPECT_EQ(essai::Lire(d / "EPROM.BIN"), (Octets{1, 2, 3})) << c.message;
    EXPECT_FALSE(std::filesystem::exists(d / "EPROM.WAV")) << c.message;
  }
}

// Nothing cut or overrun without a word: a warning on stderr, the exit code unchanged.
TEST(Avertissements, ImageOuMessagesTropGrands) {
  DossierTemp d;
  // Copied under a short name so that the expected lines can say demo.wav, wherever the demo
  // itself is stored.
  essai::Ecrire(d / "demo.wav", essai::Lire(kDemo));
  essai::Ecrire(d / "court.wav", Message(11025, 4000, 440));
  // An empty list means that stderr must stay empty, as when a plain conversion cuts the demo to
  // the chip. The demo given twice to assembler must be warned about twice, once for each bank. At
  // 8000 Hz it takes 37965 bytes, and 37965 / 32768 gives the 115.9 % expected.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> lignes;  // stderr, whole
    std::string sortie;               // a part of stdout
  } cas[] = {
      {{"--memoire", "27c64", "--sans-troncature", "demo.wav"},
       {"wav2eprom-cli : attention : l'image fait 52321 octets, plus que les 8192 d'une 27c64 ; "
        "elle ne tient pas sur la puce"},
       "Taille : 52321 octets\n"},
      {{"--memoire", "27c64", "demo.wav"}, {}, "Taille : 8192 octets\n"},
      {{"assembler", "--memoire", "27c512", "--banques", "8", "p", "demo.wav", "court.wav",
        "demo.wav"},
       {"wav2eprom-cli assembler : attention : demo.wav dure 4,746 s (52321 octets) ; tronqué à "
        "0,743 s (8192 octets) pour tenir dans sa banque",
        "wav2eprom-cli assembler : attention : demo.wav dure 4,746 s (52321 octets) ; tronqué à "
        "0,743 s (8192 octets) pour tenir dans sa banque"},
       "0       0x0000-0x1FFF  A15=0 A14=0 A13=0  demo.wav   0,743 s (tronqué, 4,746 s)  100,0 %\n"
       "1       0x2000-0x3FFF  A15=0 A14=0 A13=1  court.wav  0,363 s                     48,8 %\n"},
      {{"preparer", "demo.wav", "p.wav", "--memoire", "27c256", "--frequence", "8000"},
       {"wav2eprom-cli preparer : attention : la crête n'est qu'à -4,8 dBFS ; --normaliser "
        "gagnerait 4,7 dB sur le bruit de la puce",
        "wav2eprom-cli preparer : attention : p.wav dure 4,746 s (37965 octets), plus que les "
        "4,096 s (32768 octets) d'une 27c256 ; la conversion le tronquera"},
       "remplie à 115,9 %\n"},
      {{"preparer", "demo.wav", "p.wav", "--memoire", "27c256", "--ajuster"},
       {"wav2eprom-cli preparer : attention : la crête n'est qu'à -5,2 dBFS ; --normaliser "
        "gagnerait 5,2 dB sur le bruit de la puce"},
       "remplie à 100,0 %\n"},
  };
  std::filesystem::create_directory(d / "p");
  for (const auto& c : cas) {
    std::vector<std::string> args = {kCli};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Executer(args, d.Chemin());
    EXPECT_EQ(r.Code, 0) << r.Erreurs;
    // Equality and not a search: an extra warning, a repeated one or another order fails too.
    EXPECT_EQ(essai::Lignes(r.Erreurs), c.lignes) << r.Erreurs;
    EXPECT_TRUE(Contient(r.Sortie, c.sortie)) << r.Sortie;
  }
}

TEST(Puces, AideDeChaqueCommande) {
  DossierTemp d;
  for (const std::string commande : {"extraire", "verifier", "assembler"}) {
    const auto r = Executer({kCli, commande, "--help"}, d.Chemin());
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(Contient(r.Sortie, "Usage : wav2eprom-cli " + commande)) << r.Sortie;
    // An option the command does not know is a usage error, code 2, whereas asking for help
    // succeeds and prints on stdout.
    EXPECT_EQ(Executer({kCli, commande, "--inconnue"}, d.Chemin()).Code, 2);
  }
  const auto r = Executer({kCli, "--help"}, d.Chemin());
  for (const std::string commande : {"extraire", "verifier", "assembler"})
    EXPECT_TRUE(Contient(r.Sortie, "wav2eprom-cli " + commande)) << commande;
}

}  // namespace
