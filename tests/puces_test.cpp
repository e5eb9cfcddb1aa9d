// The chip's side: a content read back, verified against its image, several messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>

#include "intel_hex.h"
#include "outils.h"
#include "puce.h"
#include "texte.h"

namespace {

using essai::DossierTemp;
using essai::Executer;
using essai::Octets;

const std::string kCli = WAV2EPROM_CLI;
const std::string kDemo = WAV2EPROM_DEMO;

bool Contient(const std::string& texte, const std::string& morceau) {
  return texte.find(morceau) != std::string::npos;
}

// The demo converted with its HEX, in `d`: the image every case reads back.
void Convertir(const DossierTemp& d) {
  ASSERT_EQ(Executer({kCli, "--hex", kDemo}, d.Chemin()).Code, 0);
}

// An accepted 8-bit message: a tone of `n` samples at `frequence` Hz.
Octets Message(std::uint32_t frequence, std::size_t n, double hz) {
  essai::Wav w;
  w.Frequence = w.OctetsParSeconde = frequence;
  for (std::size_t k = 0; k < n; ++k)
    w.Echantillons.push_back(static_cast<std::uint8_t>(
        128 + std::lround(100 * std::sin(2 * M_PI * hz * static_cast<double>(k) / frequence))));
  return w.Construire();
}

TEST(IntelHexLu, CommeEcritEtAuDelaDe64Kio) {
  Octets image(0x20010);
  for (std::size_t k = 0; k < image.size(); ++k)
    image[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
  const std::string texte = IntelHex({image, 0, 8000});
  Octets lu;
  std::string erreur;
  ASSERT_TRUE(LireIntelHex({reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()},
                           kTaillePuceMax, lu, erreur))
      << erreur;
  EXPECT_EQ(lu, image);
}

TEST(IntelHexLu, Cas) {
  struct Cas {
    const char* nom;
    std::string texte;
    bool ok;
    Octets octets;
    std::string erreur;
  };
  const Cas cas[] = {
      // A gap is erased memory; lower case, LF only, blank lines and a start record are fine.
      {"trou",
       ":0100000011EE\n\n:01000300AA52\n:0400000500000000F7\n:00000001ff\n",
       true,
       {0x11, 0xFF, 0xFF, 0xAA},
       ""},
      {"segment", ":020000020001FB\r\n:0100000042BD\r\n:00000001FF\r\n", true,
       [] {
         Octets o(17, 0xFF);
         o[16] = 0x42;
         return o;
       }(),
       ""},
      {"somme", ":0100000011EF\n:00000001FF\n", false, {}, "ligne 1 : somme de contrôle fausse"},
      {"longueur", ":0200000011ED\n:00000001FF\n", false, {}, "ligne 1 : longueur fausse"},
      {"sans fin", ":0100000011EE\n", false, {}, "enregistrement de fin absent"},
      {"type",
       ":0100000611E8\n:00000001FF\n",
       false,
       {},
       "ligne 1 : type d'enregistrement inconnu"},
      {"court", ":000000\n", false, {}, "ligne 1 : enregistrement mal formé"},
      {"trop haut",
       ":020000040100F9\n:0100000011EE\n:00000001FF\n",
       false,
       {},
       "ligne 2 : adresse au-delà de"},
  };
  for (const Cas& c : cas) {
    Octets lu;
    std::string erreur;
    const bool ok =
        LireIntelHex({reinterpret_cast<const std::uint8_t*>(c.texte.data()), c.texte.size()},
                     kTaillePuceMax, lu, erreur);
    EXPECT_EQ(ok, c.ok) << c.nom << " : " << erreur;
    if (c.ok)
      EXPECT_EQ(lu, c.octets) << c.nom;
    else
      EXPECT_TRUE(Contient(erreur, c.erreur)) << c.nom << " : " << erreur;
  }
}

TEST(IntelHexLu, ReconnuASonContenu) {
  const auto est = [](std::string t) {
    return EstIntelHex({reinterpret_cast<const std::uint8_t*>(t.data()), t.size()});
  };
  EXPECT_TRUE(est(" \r\n:00000001FF\r\n"));
  EXPECT_FALSE(est(":00000001FF\x80"));  // a raw image whose first sample is 0x3A
  EXPECT_FALSE(est("00000001FF"));
  EXPECT_FALSE(est(""));
}

TEST(FinDuSon, DebutDuDernierSilenceOuEfface) {
  EXPECT_EQ(FinDuSon(Octets{0x10, 0x80, 0x20, 0x80, 0x80, 0xFF, 0xFF}), 3u);
  EXPECT_EQ(FinDuSon(Octets{0x10, 0x20}), 2u);
  EXPECT_EQ(FinDuSon(Octets{0x80, 0xFF, 0x80}), 0u);
}

TEST(Extraire, RendLesOctetsDeLImageDepuisBinEtHex) {
  DossierTemp d;
  Convertir(d);
  for (const std::string contenu : {"EPROM.BIN", "EPROM.HEX"}) {
    const auto r = Executer(
        {kCli, "extraire", contenu, "lu.wav", "--frequence", "11025", "--apercu", "lu.png"},
        d.Chemin());
    ASSERT_EQ(r.Code, 0) << r.Erreurs;
    // The same file the converter gives for listening, byte for byte.
    EXPECT_EQ(essai::Lire(d / "lu.wav"), essai::Lire(d / "EPROM.WAV")) << contenu;
    EXPECT_TRUE(Contient(r.Sortie, "Contenu : " + contenu)) << r.Sortie;
    EXPECT_TRUE(Contient(r.Sortie, "Fin du son : 0xB9C5 (4,314 s)\n")) << r.Sortie;
    EXPECT_TRUE(Contient(r.Sortie,
                         "== Image EPROM ==\nTaille : 65536 octets\nDurée : 5,944 s à 11025 Hz\n"
                         "Somme 16 bits : 0BDA\nSomme 32 bits : 00800BDA\nCRC-32 : E8C7D3CB\n"))
        << r.Sortie;
    const Octets png = essai::Lire(d / "lu.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(Octets(png.begin() + 1, png.begin() + 4), (Octets{'P', 'N', 'G'}));
  }
}

TEST(Extraire, UnePartieEnDecimalOuEnHexadecimal) {
  DossierTemp d;
  Convertir(d);
  const Octets bin = essai::Lire(d / "EPROM.BIN");
  const auto r =
      Executer({kCli, "extraire", "EPROM.BIN", "b.wav", "--debut", "0x8000", "--longueur", "4096"},
               d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  const Octets wav = essai::Lire(d / "b.wav");
  ASSERT_EQ(wav.size(), 56u + 4096);
  EXPECT_EQ(Octets(wav.begin() + 56, wav.end()),
            Octets(bin.begin() + 0x8000, bin.begin() + 0x9000));
  EXPECT_EQ(wav[24] | wav[25] << 8, 8000);  // the default clock
  EXPECT_TRUE(Contient(r.Sortie, "Extrait : 0x8000 à 0x8FFF, 4096 octets (0,512 s)")) << r.Sortie;
}

TEST(Extraire, FinDuSonAuxBords) {
  DossierTemp d;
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
  essai::Ecrire(d / "abime.hex",
                Octets{':', '0', '1', '0', '0', '0', '0', '0', '0', '1', '1', 'E', 'F', '\n'});
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0600), 0);
  struct Cas {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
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
      {{"vide.bin", "x.wav"}, 1, "vide.bin : le fichier est vide"},
      {{"absent.bin", "x.wav"}, 1, "absent.bin : Aucun fichier ou dossier de ce type"},
      {{"fifo", "x.wav"}, 1, "fifo : ce n'est pas un fichier ordinaire"},
      {{"EPROM.BIN", "x.wav", "--apercu", "absent/x.png"}, 1, "absent/x.png : écriture impossible"},
      {{"abime.hex", "x.wav"},
       1,
       "abime.hex : pas un fichier Intel HEX valable, ligne 1 : somme de contrôle fausse"},
  };
  for (const Cas& c : cas) {
    std::vector<std::string> args = {kCli, "extraire"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Executer(args, d.Chemin());
    EXPECT_EQ(r.Code, c.code) << c.message << "\n" << r.Erreurs;
    EXPECT_TRUE(Contient(r.Erreurs, c.message)) << r.Erreurs;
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
  un[0x1234] = 0x12;
  essai::Ecrire(d / "un.bin", un);
  r = Executer({kCli, "verifier", "un.bin", "EPROM.HEX"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contient(r.Sortie, "Différences : 1 octet sur 65536\n")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "  0x1234  0x12  0x" + eprom::Hex(bin[0x1234], 2) + "\n"))
      << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "CRC-32          ")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "E8C7D3CB")) << r.Sortie;
  EXPECT_FALSE(Contient(r.Sortie, "effacée")) << r.Sortie;

  essai::Ecrire(d / "court.bin", Octets(bin.begin(), bin.begin() + 32768));
  r = Executer({kCli, "verifier", "court.bin"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contient(r.Sortie, "Différences : aucune sur les 32768 premiers octets")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "La puce est plus courte que l'image : 32768 octets contre 65536"))
      << r.Sortie;

  Octets long_ = bin;
  long_.resize(131072, 0xFF);
  essai::Ecrire(d / "long.bin", long_);
  r = Executer({kCli, "verifier", "long.bin"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contient(r.Sortie, "ses 65536 octets de plus sont vierges (0xFF)")) << r.Sortie;
}

TEST(Verifier, NommeLaPuceViergeEtLaPuceNonEffacee) {
  DossierTemp d;
  Convertir(d);
  const Octets bin = essai::Lire(d / "EPROM.BIN");
  // Burnt over an earlier content: the old bits AND the new ones.
  Octets ancien = bin;
  std::size_t differents = 0;
  for (std::size_t k = 0; k < ancien.size(); ++k) {
    ancien[k] &= static_cast<std::uint8_t>(0xF0 | k);
    differents += ancien[k] != bin[k];
  }
  essai::Ecrire(d / "ancien.bin", ancien);
  auto r = Executer({kCli, "verifier", "ancien.bin"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contient(r.Sortie, "Différences : " + std::to_string(differents) + " octets"))
      << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "  ... et " + std::to_string(differents - 10) + " autres"))
      << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "la puce n'a pas été effacée avant la programmation."))
      << r.Sortie;

  essai::Ecrire(d / "vierge.bin", Octets(65536, 0xFF));
  r = Executer({kCli, "verifier", "vierge.bin"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contient(r.Sortie, "La puce est vierge : tous ses octets valent 0xFF")) << r.Sortie;

  r = Executer({kCli, "verifier", "absent.bin"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contient(r.Erreurs, "absent.bin : Aucun fichier ou dossier de ce type")) << r.Erreurs;
  EXPECT_EQ(Executer({kCli, "verifier"}, d.Chemin()).Code, 2);
}

TEST(Assembler, ChaqueMessageFaconneDansSaBanque) {
  DossierTemp d;
  essai::Ecrire(d / "jour.wav", Message(11025, 9000, 440));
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
      {kCli, "assembler", "--memoire", "27c512", "--hex", "puce", "jour.wav", kDemo}, d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  const Octets bin = essai::Lire(d / "puce" / "EPROM.BIN");
  ASSERT_EQ(bin.size(), 65536u);
  EXPECT_EQ(Octets(bin.begin(), bin.begin() + 0x8000), essai::Lire(d / "jour" / "EPROM.BIN"));
  EXPECT_EQ(Octets(bin.begin() + 0x8000, bin.end()), essai::Lire(d / "accueil" / "EPROM.BIN"));
  const Octets wav = essai::Lire(d / "puce" / "EPROM.WAV");
  EXPECT_EQ(Octets(wav.begin() + 56, wav.end()), bin);
  EXPECT_EQ(Executer({kCli, "verifier", "puce/EPROM.HEX", "puce/EPROM.BIN"}, d.Chemin()).Code, 0);

  // Each message's report, then the table and the image's block.
  EXPECT_TRUE(Contient(r.Sortie, "== Banque 0 : jour.wav ==\n\nAnalyse du fichier " +
                                     (d / "jour.wav").string() + " :"))
      << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "Les données seront tronquées à 32 ko.")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "Silence final pour obtenir 32 ko.")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "0       0x0000-0x7FFF  A15=0   jour.wav")) << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "1       0x8000-0xFFFF  A15=1   " + kDemo + "  2,972 s  100,0 %"))
      << r.Sortie;
  EXPECT_TRUE(Contient(r.Sortie, "\n== Image EPROM ==\nTaille : 65536 octets\n")) << r.Sortie;
}

TEST(Assembler, BanquesDeSilenceEtLignesDAdresse) {
  DossierTemp d;
  essai::Ecrire(d / "a.wav", Message(8000, 3000, 300));
  essai::Ecrire(d / "b.wav", Message(8000, 3000, 600));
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
  EXPECT_NE(bin[0x8000 + 1001], 0x80);
}

TEST(Assembler, RefusSansRienRemplacer) {
  DossierTemp d;
  essai::Ecrire(d / "a.wav", Message(11025, 3000, 300));
  essai::Ecrire(d / "lent.wav", Message(8000, 3000, 300));
  essai::Wav seize;
  seize.Bits = 16;
  seize.Alignement = 2;
  seize.OctetsParSeconde = 2 * seize.Frequence;
  seize.Echantillons.assign(4000, 0);
  essai::Ecrire(d / "seize.wav", seize.Construire());
  essai::Ecrire(d / "EPROM.BIN", Octets{1, 2, 3});
  struct Cas {
    std::vector<std::string> args;
    int code;
    std::string message;
  };
  const Cas cas[] = {
      {{"--memoire", "27c512", ".", "a.wav", "lent.wav"},
       1,
       "wav2eprom-cli assembler : lent.wav : à 8000 Hz, quand a.wav est à 11025 Hz (a.wav 11025 "
       "Hz, lent.wav 8000 Hz)"},
      {{"--memoire", "27c512", ".", "a.wav", "seize.wav"},
       1,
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

TEST(Puces, AideDeChaqueCommande) {
  DossierTemp d;
  for (const std::string commande : {"extraire", "verifier", "assembler"}) {
    const auto r = Executer({kCli, commande, "--help"}, d.Chemin());
    EXPECT_EQ(r.Code, 0);
    EXPECT_TRUE(Contient(r.Sortie, "Usage : wav2eprom-cli " + commande)) << r.Sortie;
    EXPECT_EQ(Executer({kCli, commande, "--inconnue"}, d.Chemin()).Code, 2);
  }
  const auto r = Executer({kCli, "--help"}, d.Chemin());
  for (const std::string commande : {"extraire", "verifier", "assembler"})
    EXPECT_TRUE(Contient(r.Sortie, "wav2eprom-cli " + commande)) << commande;
}

}  // namespace
