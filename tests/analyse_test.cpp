// The analysis section: the whole report for a standard file, then one field broken per case.
#include "analyse.h"

#include <gtest/gtest.h>

#include "fenetre_memoire.h"
#include "outils.h"

namespace {

using eprom::bits::k8Bits;
using eprom::bits::kDonnees;
using eprom::bits::kFrequence;
using eprom::bits::kNombre;
using eprom::bits::kPcmMono;
using eprom::bits::kRiff;
using eprom::bits::kWaveFmt;
using essai::Octets;
using essai::Wav;

// Keeps the input beside the run and the report, so the bytes given to Tampon last as long as the
// run.
struct Analyse {
  eprom::Run run;
  eprom::FenetreMemoire fenetre;
  Octets octets;
};

void Analyser(Analyse& a, Octets octets, const std::string& nom = "/tmp/source.wav") {
  // Comes first: the size and Tampon are taken from the member, the parameter being moved from.
  a.octets = std::move(octets);
  a.run.TailleFichier = static_cast<std::uint32_t>(a.octets.size());
  a.run.Tampon = a.octets;
  eprom::AnalyserWav(a.run, nom, a.fenetre);
}

// The file has 44 bytes of header and 980 samples. In the dump, F8 03 00 00 is 1016, the file's
// size less 8, and D4 03 00 00 is 980.
TEST(Analyse, FichierStandardDonneLaSectionComplete) {
  Wav w;
  w.Echantillons = essai::Repeter(0x80, 1024 - 44);
  // Two samples unlike the silence around them show where the data start: offset 44, the 13th byte
  // of L2.
  w.Echantillons[0] = 0x00;
  w.Echantillons[1] = 0xFF;
  Analyse a;
  Analyser(a, w.Construire(), "/home/moi/Bonjour été.wav");
  const std::vector<std::string> attendu = {
      "",
      "Analyse du fichier /home/moi/Bonjour été.wav :",
      "",
      "Taille du fichier WAV : 1024 octets",
      "",
      "Affichage des 128 premiers octets du fichier :",
      "L0 : 52 49 46 46 F8 03 00 00 57 41 56 45 66 6D 74 20",
      "L1 : 10 00 00 00 01 00 01 00 11 2B 00 00 11 2B 00 00",
      "L2 : 01 00 08 00 64 61 74 61 D4 03 00 00 00 FF 80 80",
      "L3 : 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80",
      "L4 : 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80",
      "L5 : 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80",
      "L6 : 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80",
      "L7 : 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80 80",
      "",
      "Identification chaine 'RIFF'     : Correcte.",
      "Identification chaine 'WAVEfmt ' : Correcte.",
      "Format PCM classique mono        : Correct.",
      "Format de données 8 bits         : Correct.",
      "",
      "Fréquence d'échantillonnage : 11025 Hz, Correcte.",
      "Début des données           : $002C, Correct.",
      "Nombre d'échantillons       : 980 Correct.",
      "",
  };
  EXPECT_EQ(a.fenetre.Rapport, attendu);
  EXPECT_EQ(a.run.Erreurs, 0u);
  EXPECT_EQ(a.run.DebutDonnees, 44u);
  EXPECT_EQ(a.run.NbEchantillons, 980u);
  EXPECT_EQ(a.run.FrequenceEch, 11025u);
}

// Column rules count characters, not UTF-8 bytes.
std::size_t Caracteres(const std::string& s) {
  std::size_t n = 0;
  // A UTF-8 continuation byte has the form 10xxxxxx and is not counted, so "é" adds 1 although it
  // takes two bytes.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(Analyse, LesDeuxPointsSontAlignes) {
  Wav w;
  Analyse a;
  Analyser(a, w.Construire());
  const auto& r = a.fenetre.Rapport;
  // "L0 : " takes 5 characters, the 16 bytes 32 and the spaces between them 15, which makes 52.
  for (int i = 6; i <= 13; ++i) EXPECT_EQ(Caracteres(r[i]), 52u) << r[i];
  // The cut is made at a byte offset, just after the first colon, and only then measured in
  // characters: the line with "données" is one byte longer than its neighbours and still gives 34.
  for (int i = 15; i <= 18; ++i) EXPECT_EQ(Caracteres(r[i].substr(0, r[i].find(':') + 1)), 34u);
  for (int i = 20; i <= 22; ++i) EXPECT_EQ(Caracteres(r[i].substr(0, r[i].find(':') + 1)), 29u);
}

// One file and what its analysis must leave. The last three values are those of the run and can
// differ from the printed lines: CompteUnOctetDeTrop prints an undetermined count but expects
// 1001. The file is a function, so its bytes are built when the test runs.
struct Cas {
  const char* nom;
  std::function<Octets()> fichier;
  std::uint32_t erreurs;
  // Lines 15 to 22 of the section: four checks, blank, rate, data start, count.
  std::vector<std::string> lignes;
  std::uint32_t debut;
  std::uint32_t nombre;
  std::uint32_t frequence;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Cas& c, std::ostream* os) {
  *os << c.nom;
}

// These strings must stay above kCas, which copies them: within a file, such globals are
// initialised in order of definition.
const std::string kRiffOk = "Identification chaine 'RIFF'     : Correcte.";
const std::string kRiffKo = "Identification chaine 'RIFF'     : Erreur !";
const std::string kWaveOk = "Identification chaine 'WAVEfmt ' : Correcte.";
const std::string kWaveKo = "Identification chaine 'WAVEfmt ' : Erreur !";
const std::string kPcmOk = "Format PCM classique mono        : Correct.";
const std::string kPcmKo = "Format PCM classique mono        : Erreur !";
const std::string k8Ok = "Format de données 8 bits         : Correct.";
const std::string k8Ko = "Format de données 8 bits         : Erreur !";
// Expected at 3000 and 35000 while 3001 and 34999 pass, so both limits are excluded. A refused
// rate goes with an expected FrequenceEch of 0.
const std::string kFreqKo = "Fréquence d'échantillonnage : Erreur !";
const std::string kIntrouvable = "Début des données           : introuvable !";
// Compared exactly, so the lower-case n matters; the line built by Nombre has a capital.
const std::string kIndetermine = "nombre d'échantillons       : indéterminé !";

std::string Freq(int hz) {
  return "Fréquence d'échantillonnage : " + std::to_string(hz) + " Hz, Correcte.";
}
std::string Debut(const char* hex) {
  return std::string("Début des données           : $") + hex + ", Correct.";
}
std::string Nombre(std::uint32_t n) {
  return "Nombre d'échantillons       : " + std::to_string(n) + " Correct.";
}

// A file with 1000 silent samples, which f alters before Construire is called. With the plain
// 44-byte header it is 1044 bytes long, the count expected where no data tag is found.
Wav Avec(std::function<void(Wav&)> f) {
  Wav w;
  w.Echantillons = essai::Repeter(0x80, 1000);
  f(w);
  return w;
}

// The file ends exactly where the declared count ends, or `de_plus` bytes earlier.
Octets Ajuste(Wav w, std::uint32_t de_plus) {
  w.TailleMin = 0;
  Octets o = w.Construire();
  // The count follows the four characters of the tag. It is overwritten after the build, so the
  // declared count grows while the file keeps its length.
  essai::Poser32(o, w.PositionData() + 4,
                 static_cast<std::uint32_t>(w.Echantillons.size()) + de_plus);
  return o;
}

// Adds whole sentences of 61 bytes until 3000 is reached: 50 of them, 3050 bytes. The FichierTexte
// case takes the size from here rather than repeating the number.
Octets Texte() {
  std::string s;
  while (s.size() < 3000) s += "Ceci n'est pas un fichier son, seulement du texte ordinaire.\n";
  return Octets(s.begin(), s.end());
}

// Every case but FichierTexte starts from Avec's file. The error bits are compared as a whole, so
// a case also checks that no other bit is set.
const Cas kCas[] = {
    {"Fmt18Octets",
     [] {
       return Avec([](Wav& w) {
                // The two extra bytes move the samples from 44 to 46, 0x2E.
                w.LongueurFmt = 18;
                w.ExtraFmt = {0, 0};
              })
           .Construire();
     },
     0,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(11025), Debut("002E"), Nombre(1000)},
     46,
     1000,
     11025},
    {"ChunkFactEtList",
     [] {
       return Avec([](Wav& w) {
                // "fact" takes 8 + 4 bytes and "LIST" 8 + 20, which moves the samples from 44 to
                // 84, 0x54.
                w.Chunks = essai::Chunk("fact", {0xE8, 3, 0, 0});
                auto list = essai::Chunk("LIST", Octets(20, 'x'));
                w.Chunks.insert(w.Chunks.end(), list.begin(), list.end());
              })
           .Construire();
     },
     0,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(11025), Debut("0054"), Nombre(1000)},
     84,
     1000,
     11025},
    {"DataA255",  // count at 259..262, the last bytes the analysis reads
     [] {
       // The chunk begins at 36 and has 8 bytes of its own header, so a body of 211 puts the tag
       // at 255 and the samples at 263, 0x107.
       return Avec([](Wav& w) { w.Chunks = essai::Chunk("LIST", Octets(255 - 36 - 8, 'x')); })
           .Construire();
     },
     0,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(11025), Debut("0107"), Nombre(1000)},
     263,
     1000,
     11025},
    {"DataA256",
     [] {
       // One byte further than the case above, the tag is no longer found. The start is then 0 and
       // the count the size of the whole file, 256 + 8 + 1000.
       return Avec([](Wav& w) { w.Chunks = essai::Chunk("LIST", Octets(256 - 36 - 8, 'x')); })
           .Construire();
     },
     kDonnees,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(11025), kIntrouvable, kIndetermine},
     0,
     1256 + 8,
     11025},
    {"DataSeulementSous32",
     [] {
       return Avec([](Wav& w) {
                // The real tag is in capitals and does not match. The lower-case one sits at
                // offset 0, where it must not be taken for the start of the data.
                w.TagData = "DATA";
                w.Riff = "data";
              })
           .Construire();
     },
     kDonnees | kRiff,
     {kRiffKo, kWaveOk, kPcmOk, k8Ok, "", Freq(11025), kIntrouvable, kIndetermine},
     0,
     1044,
     11025},
    {"DeuxCorrespondancesLaDerniereGagne",
     [] {
       return Avec([](Wav& w) {
                // "data" at 100 inside the samples, count read from 104..107
                const std::size_t p = 100 - 44;
                // Spells a second tag, followed by a count of 10 in little-endian order. It must
                // replace the real one at 36, so the samples start at 100 + 8 = 108, 0x6C.
                w.Echantillons[p] = 'd';
                w.Echantillons[p + 1] = 'a';
                w.Echantillons[p + 2] = 't';
                w.Echantillons[p + 3] = 'a';
                w.Echantillons[p + 4] = 10;
                w.Echantillons[p + 5] = 0;
                w.Echantillons[p + 6] = 0;
                w.Echantillons[p + 7] = 0;
              })
           .Construire();
     },
     0,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(11025), Debut("006C"), Nombre(10)},
     108,
     10,
     11025},
    {"CompteJusquALaFin",
     [] { return Ajuste(Avec([](Wav&) {}), 0); },
     0,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(11025), Debut("002C"), Nombre(1000)},
     44,
     1000,
     11025},
    {"CompteUnOctetDeTrop",
     [] { return Ajuste(Avec([](Wav&) {}), 1); },
     kNombre,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(11025), Debut("002C"), kIndetermine},
     44,
     1001,
     11025},
    {"CompteMaximal",  // 44 + 4,294,967,295 overflows 32 bits
     [] {
       return Avec([](Wav& w) {
                w.CompteAuto = false;
                // In 32 bits the sum would wrap to 43 and seem to fit in the file, so this case
                // fails if the end is computed that way.
                w.Compte = 0xFFFFFFFF;
              })
           .Construire();
     },
     kNombre,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(11025), Debut("002C"), kIndetermine},
     44,
     0xFFFFFFFF,
     11025},
    {"Frequence3000",
     [] { return Avec([](Wav& w) { w.Frequence = w.OctetsParSeconde = 3000; }).Construire(); },
     kFrequence,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", kFreqKo, Debut("002C"), Nombre(1000)},
     44,
     1000,
     0},
    {"Frequence3001",
     [] { return Avec([](Wav& w) { w.Frequence = w.OctetsParSeconde = 3001; }).Construire(); },
     0,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(3001), Debut("002C"), Nombre(1000)},
     44,
     1000,
     3001},
    {"Frequence34999",
     [] { return Avec([](Wav& w) { w.Frequence = w.OctetsParSeconde = 34999; }).Construire(); },
     0,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", Freq(34999), Debut("002C"), Nombre(1000)},
     44,
     1000,
     34999},
    {"Frequence35000",
     [] { return Avec([](Wav& w) { w.Frequence = w.OctetsParSeconde = 35000; }).Construire(); },
     kFrequence,
     {kRiffOk, kWaveOk, kPcmOk, k8Ok, "", kFreqKo, Debut("002C"), Nombre(1000)},
     44,
     1000,
     0},
    {"Mono16Bits",
     [] {
       return Avec([](Wav& w) {
                w.Frequence = 22050;
                // 22050 samples of 2 bytes, in step with Alignement. The rate itself stays valid,
                // so only the 8-bit check is expected to fail.
                w.OctetsParSeconde = 44100;
                w.Alignement = 2;
                w.Bits = 16;
              })
           .Construire();
     },
     k8Bits,
     {kRiffOk, kWaveOk, kPcmOk, k8Ko, "", Freq(22050), Debut("002C"), Nombre(1000)},
     44,
     1000,
     22050},
    {"Stereo8Bits",
     [] {
       return Avec([](Wav& w) {
                // Two channels double the alignment and the byte rate, 2 x 11025 = 22050. The
                // 8-bit check is expected to fail too, although Bits is left alone.
                w.Canaux = 2;
                w.OctetsParSeconde = 22050;
                w.Alignement = 2;
              })
           .Construire();
     },
     kPcmMono | k8Bits,
     {kRiffOk, kWaveOk, kPcmKo, k8Ko, "", Freq(11025), Debut("002C"), Nombre(1000)},
     44,
     1000,
     11025},
    {"TagsEnMinuscules",
     [] {
       return Avec([](Wav& w) {
                // The comparison of tags is case-sensitive: the same letters in the other case
                // must raise all three errors, while the format fields stay correct.
                w.Riff = "riff";
                w.WaveFmt = "wavefmt ";
                w.TagData = "DATA";
              })
           .Construire();
     },
     kRiff | kWaveFmt | kDonnees,
     {kRiffKo, kWaveKo, kPcmOk, k8Ok, "", Freq(11025), kIntrouvable, kIndetermine},
     0,
     1044,
     11025},
    {"FichierTexte",
     Texte,
     kRiff | kWaveFmt | kPcmMono | k8Bits | kFrequence | kDonnees,
     {kRiffKo, kWaveKo, kPcmKo, k8Ko, "", kFreqKo, kIntrouvable, kIndetermine},
     0,
     static_cast<std::uint32_t>(Texte().size()),
     0},
};

// Adds nothing of its own; TEST_P needs a fixture class that carries the parameter.
class AnalyseCas : public testing::TestWithParam<Cas> {};

TEST_P(AnalyseCas, LignesEtValeurs) {
  const Cas& c = GetParam();
  Analyse a;
  Analyser(a, c.fichier());
  const auto& r = a.fenetre.Rapport;
  // An ASSERT, as the iterators and r[23] below would go out of bounds in a shorter report.
  ASSERT_EQ(r.size(), 24u);
  EXPECT_EQ(std::vector<std::string>(r.begin() + 15, r.begin() + 23), c.lignes);
  EXPECT_EQ(r[23], "");
  EXPECT_EQ(a.run.Erreurs, c.erreurs);
  EXPECT_EQ(a.run.DebutDonnees, c.debut);
  EXPECT_EQ(a.run.NbEchantillons, c.nombre);
  EXPECT_EQ(a.run.FrequenceEch, c.frequence);
}

// The name becomes part of the test's name, so each must be unique and hold only ASCII letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cas, AnalyseCas, testing::ValuesIn(kCas),
                         [](const auto& info) { return std::string(info.param.nom); });

TEST(Analyse, LeTexteEstVuDansLeDump) {
  Analyse a;
  Analyser(a, Texte());
  // 43 65 63 69 is "Ceci": the dump shows the file's first bytes even when none of the checks
  // succeeds.
  EXPECT_EQ(a.fenetre.Rapport[6], "L0 : 43 65 63 69 20 6E 27 65 73 74 20 70 61 73 20 75");
}

TEST(Analyse, NeTouchePasAuxAutresBits) {
  Analyse a;
  // A bit set beforehand must survive a valid file, which shows that the analysis adds to Erreurs
  // and does not reset it.
  a.run.Erreurs = 0x1000;
  Analyser(a, Wav{}.Construire());
  EXPECT_EQ(a.run.Erreurs, 0x1000u);
}

// The window is new, so the equality also shows that exactly these four lines are added, with no
// blank line around them.
TEST(Analyse, SignalerRefus) {
  eprom::FenetreMemoire f;
  eprom::SignalerRefus(f);
  EXPECT_EQ(f.Rapport, (std::vector<std::string>{
                           "L'analyse indique une erreur dans le Fichier WAV",
                           "Celui-ci n'est pas compatible : ",
                           "Son format doit être : WAV, PCM, 8 bits, non signé.",
                           "la conversion en fichier BIN est impossible !",
                       }));
}

}  // namespace
