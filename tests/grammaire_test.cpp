// The command line's grammar, read in-process: what each command takes from its
// arguments, and the usage errors it gives.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assembler.h"
#include "extraire.h"
#include "options.h"
#include "preparer.h"
#include "verifier.h"

using namespace eprom::cli;

namespace {

// Reads `args` with the command's parser into fresh options, then checks them; the
// error, the help request and the options are what the case names.
template <class Options>
struct Cas {
  // The views do not own their text, so the cases must be built from string literals or other
  // storage that outlives them.
  std::vector<std::string_view> args;
  std::optional<std::string> erreur;  // the whole message, or nothing
  // The empty default lets error cases leave the check out.
  std::function<void(const Options&)> verifier{};
};

template <class Options>
void Essayer(const std::vector<Cas<Options>>& cas) {
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Each case gets fresh options, so nothing set by one case can hide a missing default in the
    // next.
    Options o;
    Demande demande{};
    EXPECT_EQ(LireOptions(c.args, o, demande), c.erreur);
    // The options are examined only after a successful reading; what an error leaves in them is
    // not part of the contract.
    if (!c.erreur && c.verifier) c.verifier(o);
  }
}

TEST(Grammaire, Conversion) {
  // This table has its own type because it also checks the request, which Essayer ignores. A help
  // or version request needs no source, and "--help" stops the reading: the unknown "--bruit"
  // after it is not reported.
  struct {
    std::vector<std::string_view> args;
    std::optional<std::string> erreur;
    Demande demande;
  } const cas[] = {
      {{"a.wav"}, std::nullopt, Demande::Executer},
      {{"--", "-a.wav"}, std::nullopt, Demande::Executer},
      {{"a.wav", "--version"}, std::nullopt, Demande::Version},
      {{"-h"}, std::nullopt, Demande::Aide},
      {{}, "fichier source manquant", Demande::Executer},
      {{"a.wav", "b.wav"}, "un seul fichier source est attendu", Demande::Executer},
      {{"--memoire"}, "--memoire attend un type de mémoire", Demande::Executer},
      {{"--memoire", "27c999", "a.wav"}, "type de mémoire inconnu : 27c999", Demande::Executer},
      {{"--apercu"}, "--apercu attend un nom de fichier PNG", Demande::Executer},
      {{"--bruit", "a.wav"}, "option inconnue : --bruit", Demande::Executer},
      {{"--bruit=3", "a.wav"}, "option inconnue : --bruit", Demande::Executer},
      {{"-x", "a.wav"}, "option inconnue : -x", Demande::Executer},
      {{"--memoire=27c999", "a.wav"}, "type de mémoire inconnu : 27c999", Demande::Executer},
      {{"--hex=oui", "a.wav"}, "--hex ne prend pas de valeur", Demande::Executer},
      {{"--sans", "a.wav"},
       "option ambiguë : --sans (--sans-troncature, --sans-silence, --sans-fondu-entree, "
       "--sans-fondu-sortie)",
       Demande::Executer},
      {{"a.wav", "--help", "--bruit"}, std::nullopt, Demande::Aide},
      {{"--version=2"}, "--version ne prend pas de valeur", Demande::Executer},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    OptionsConversion o;
    Demande d{};
    EXPECT_EQ(LireOptions(c.args, o, d), c.erreur);
    // The request is compared in error cases too, where it must be Executer.
    EXPECT_EQ(d, c.demande);
  }
  OptionsConversion o;
  Demande d{};
  const std::vector<std::string_view> tout = {"--memoire",
                                              "27c010",
                                              "--hex",
                                              "--srec",
                                              "--sans-troncature",
                                              "--sans-silence",
                                              "--sans-fondu-entree",
                                              "--sans-fondu-sortie",
                                              "--apercu",
                                              "v.png",
                                              "a.wav"};
  ASSERT_EQ(LireOptions(tout, o, d), std::nullopt);
  EXPECT_EQ(o.Source, "a.wav");
  // 131072 bytes is 128 KB, which the name 27c010 selects.
  EXPECT_EQ(o.TailleMem, 131072u);
  EXPECT_EQ(o.Apercu, "v.png");
  EXPECT_TRUE(o.Hex && o.Srec);
  // The four negative options clear flags that are on by default, so each one must end up false.
  EXPECT_FALSE(o.Tronquer || o.Ajouter || o.VolIn || o.VolOut);

  // "=" for a value, a unique prefix, options after the source, "--" before a name with "-".
  OptionsConversion p;
  // After "--" everything is a name, even "--sans-s", so this line gives two sources and fails.
  // The next list puts the same abbreviation where it is read as an option.
  const std::vector<std::string_view> gnu = {"--memoire=27c64", "--", "-a.wav", "--sans-s"};
  ASSERT_EQ(LireOptions(gnu, p, d), "un seul fichier source est attendu");
  const std::vector<std::string_view> gnu2 = {"x.wav", "--memoire=27c64", "--sans-s"};
  // A new object is used because the failed reading may have left values in p.
  OptionsConversion q;
  ASSERT_EQ(LireOptions(gnu2, q, d), std::nullopt);
  EXPECT_EQ(q.Source, "x.wav");
  // "--sans-s" is accepted because only --sans-silence starts that way, whereas "--sans" matches
  // four options and is refused as ambiguous.
  EXPECT_EQ(q.TailleMem, 8192u);
  // An empty value after "=" counts as a missing one. Only the message matters here, so reusing p
  // does no harm.
  EXPECT_EQ(LireOptions(std::vector<std::string_view>{"--apercu=", "x.wav"}, p, d),
            "--apercu attend un nom de fichier PNG");
  // Silence is turned off and truncation stays on, which shows that the prefix chose the right
  // option.
  EXPECT_FALSE(q.Ajouter);
  EXPECT_TRUE(q.Tronquer);
}

TEST(Grammaire, Preparer) {
  // The type is given explicitly because it cannot be deduced from a braced list. The last case
  // shows that the source and the output are compared as paths, not as text: "a.wav" and "./a.wav"
  // are the same file.
  Essayer<OptionsPreparer>({
      {{"a.flac", "b.wav"},
       std::nullopt,
       [](const OptionsPreparer& o) {
         EXPECT_EQ(o.Source, "a.flac");
         EXPECT_EQ(o.Destination, "b.wav");
         // An absent frequency stays empty instead of taking a default number, so a caller can
         // tell that none was asked for.
         EXPECT_FALSE(o.Frequence);
         EXPECT_EQ(o.Memoire.Taille, 65536u);
         EXPECT_FALSE(o.Ajuster || o.Normaliser || o.Tramage);
       }},
      {{"--frequence", "34999", "a", "b", "--memoire", "1024", "--normaliser", "--tramage"},
       std::nullopt,
       [](const OptionsPreparer& o) {
         // 34999 is the highest frequency accepted, and the refused 3000 lies just under the
         // lowest, 3001.
         EXPECT_EQ(o.Frequence, 34999u);
         // A plain number is read as kilobytes: 1024 * 1024 = 1048576 bytes.
         EXPECT_EQ(o.Memoire.Taille, 1048576u);
         EXPECT_TRUE(o.Normaliser && o.Tramage);
       }},
      {{"a", "b", "--ajuster"},
       std::nullopt,
       [](const OptionsPreparer& o) { EXPECT_TRUE(o.Ajuster); }},
      {{"a", "b", "--frequence", "3000"}, "fréquence refusée : 3000 (de 3001 à 34999 Hz)"},
      {{"a", "b", "--frequence"}, "--frequence attend une fréquence en Hz"},
      {{"a", "b", "--frequence", "8000", "--ajuster"}, "--frequence et --ajuster s'excluent"},
      {{"a", "b", "--memoire", "27c99"}, "type de mémoire inconnu : 27c99"},
      {{"a", "b", "--bruit"}, "option inconnue : --bruit"},
      {{"a"}, "SOURCE et SORTIE.wav sont attendus"},
      {{"--frequence=8000", "--", "-a", "b"},
       std::nullopt,
       [](const OptionsPreparer& o) {
         // "--" lets a file name begin with a dash, while the options before it keep their effect.
         EXPECT_EQ(o.Source, "-a");
         EXPECT_EQ(o.Frequence, 8000u);
       }},
      {{"a", "b", "--frequence="}, "--frequence attend une fréquence en Hz"},
      {{"a.wav", "./a.wav"}, "SORTIE.wav ne peut pas être la source"},
  });
}

TEST(Grammaire, Extraire) {
  // Numbers may be decimal or hexadecimal, but "0x" without digits is refused. The preview may not
  // have the same name as the output, nor the output the same name as the input.
  Essayer<OptionsExtraire>({
      {{"puce.bin", "son.wav"},
       std::nullopt,
       [](const OptionsExtraire& o) {
         EXPECT_EQ(o.Contenu, "puce.bin");
         EXPECT_EQ(o.Destination, "son.wav");
         // Without the option the frequency is 8000 Hz, unlike the preparation command, which
         // leaves it empty.
         EXPECT_EQ(o.Frequence, 8000u);
         EXPECT_EQ(o.Debut, 0u);
         // An absent length stays empty, which keeps it distinct from a length of zero.
         EXPECT_FALSE(o.Longueur || o.Apercu);
       }},
      {{"p", "s", "--debut", "0x8000", "--longueur", "4096", "--frequence", "200000", "--apercu",
        "v.png"},
       std::nullopt,
       [](const OptionsExtraire& o) {
         // 0x8000 is 32768, so the start lies at the middle of a 64 KB chip.
         EXPECT_EQ(o.Debut, 0x8000u);
         EXPECT_EQ(o.Longueur, 4096u);
         // 200000 is the upper limit, included; 999 in the next case falls just below the lower
         // one, 1000.
         EXPECT_EQ(o.Frequence, 200000u);
         EXPECT_EQ(o.Apercu, "v.png");
       }},
      {{"p", "s", "--frequence", "999"}, "fréquence refusée : 999 (de 1000 à 200000 Hz)"},
      {{"p", "s", "--debut", "0x"}, "--debut attend un nombre, décimal ou en 0x... : 0x"},
      {{"p", "s", "--longueur"}, "--longueur attend un nombre d'octets"},
      {{"p"}, "CONTENU et SORTIE.wav sont attendus"},
      {{"--debut=16", "--longueur=0x10", "--", "-p", "s"},
       std::nullopt,
       [](const OptionsExtraire& o) {
         EXPECT_EQ(o.Contenu, "-p");
         // The two options use different notations for the same number: decimal 16 and hexadecimal
         // 0x10.
         EXPECT_EQ(o.Debut, 16u);
         EXPECT_EQ(o.Longueur, 16u);
       }},
      {{"p", "p"}, "SORTIE.wav ne peut pas être le contenu lu"},
      {{"p", "s", "--apercu", "s"}, "--apercu ne peut pas désigner s"},
  });
}

TEST(Grammaire, Verifier) {
  // One name is enough, since the image then defaults to EPROM.BIN; no name at all or a third one
  // gives the same message.
  Essayer<OptionsVerifier>({
      {{"lu.bin"}, std::nullopt, [](const OptionsVerifier& o) { EXPECT_EQ(o.Image, "EPROM.BIN"); }},
      {{"lu.bin", "autre.hex"},
       std::nullopt,
       [](const OptionsVerifier& o) {
         // Order decides the roles: the content read from the chip comes first, the image it is
         // compared with second.
         EXPECT_EQ(o.Puce, "lu.bin");
         EXPECT_EQ(o.Image, "autre.hex");
       }},
      {{}, "CONTENU est attendu, et IMAGE au plus"},
      {{"a", "b", "c"}, "CONTENU est attendu, et IMAGE au plus"},
      {{"a", "--vite"}, "option inconnue : --vite"},
      {{"--", "-lu.bin"},
       std::nullopt,
       [](const OptionsVerifier& o) { EXPECT_EQ(o.Puce, "-lu.bin"); }},
  });
}

TEST(Grammaire, Assembler) {
  // The memory is mandatory here because the bank size comes from it. A bank must hold at least 1
  // KB, so a 27c64 with its 8192 bytes allows 8 banks and refuses 16. A message that one of the
  // outputs would overwrite, such as d/EPROM.WAV, is refused as well.
  Essayer<OptionsAssembler>({
      {{"--memoire", "27c512", "d", "a.wav", "b.wav", "c.wav"},
       std::nullopt,
       [](const OptionsAssembler& o) {
         EXPECT_EQ(o.Banques, 4u) << "the smallest power of two that takes every message";
         // The first name is the folder and all later ones are messages, kept in the order given.
         EXPECT_EQ(o.Dossier, "d");
         EXPECT_EQ(o.Messages, (std::vector<std::string>{"a.wav", "b.wav", "c.wav"}));
         EXPECT_TRUE(o.VolIn && o.VolOut);
         EXPECT_FALSE(o.Hex || o.Srec);
       }},
      {{"--memoire", "27c64", "--banques", "8", "--hex", "--srec", "--sans-fondu-entree",
        "--sans-fondu-sortie", "d", "a.wav"},
       std::nullopt,
       [](const OptionsAssembler& o) {
         // More banks than messages are allowed: 8 banks take a single message here. The reverse,
         // 2 messages for 1 bank, is an error.
         EXPECT_EQ(o.Banques, 8u);
         EXPECT_TRUE(o.Hex && o.Srec);
         EXPECT_FALSE(o.VolIn || o.VolOut);
       }},
      {{"d", "a.wav"}, "--memoire est obligatoire : les banques en dépendent"},
      {{"--memoire", "27c512", "--banques", "3", "d", "a.wav"},
       "--banques attend une puissance de deux"},
      {{"--memoire", "27c512", "--banques", "0", "d", "a.wav"},
       "--banques attend une puissance de deux"},
      {{"--memoire", "27c512", "--banques", "deux", "d", "a.wav"},
       "--banques attend un nombre : deux"},
      {{"--memoire", "27c512", "--banques", "1", "d", "a.wav", "b.wav"},
       "1 banques ne reçoivent pas 2 messages"},
      {{"--memoire", "27c64", "--banques", "16", "d", "a.wav"},
       "une 27c64 se partage en 8 banques au plus (1 ko chacune)"},
      {{"--memoire", "27c512", "d"}, "DOSSIER et au moins un message sont attendus"},
      {{"--memoire", "27c512", "d", "d/EPROM.WAV"},
       "le message d/EPROM.WAV serait remplacé par EPROM.WAV"},
      {{"--memoire"}, "--memoire attend un type de mémoire"},
      {{"--memoire=27c256", "--banques=2", "d", "--", "-a.wav"},
       std::nullopt,
       [](const OptionsAssembler& o) {
         // 27c256 gives 32768 bytes, so the two banks requested have 16384 bytes each.
         EXPECT_EQ(o.Memoire->Taille, 32768u);
         // "--" may also come after the folder name, and only the names behind it lose their
         // option meaning.
         EXPECT_EQ(o.Messages, std::vector<std::string>{"-a.wav"});
       }},
  });
}

}  // namespace
