// The chip's side: a content read back, verified against its image, several messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "intel_hex.h"
#include "outils.h"
#include "puce.h"
#include "texte.h"

using namespace eprom::puce;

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
  EXPECT_TRUE(Contient(r.Sortie, "Les différences ne suivent aucun motif connu")) << r.Sortie;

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

// Read-backs as real faults leave them, and what each must be called.
TEST(Verifier, LaPanneNommeeDApresLesDifferences) {
  DossierTemp d;
  Convertir(d);
  const Octets bin = essai::Lire(d / "EPROM.BIN");
  const auto chaque = [&](auto f) {
    Octets o = bin;
    for (std::size_t k = 0; k < o.size(); ++k) o[k] = static_cast<std::uint8_t>(f(o[k], k));
    return o;
  };
  const auto suivi = [&](Octets debut, const Octets& fin) {
    debut.insert(debut.end(), fin.begin(), fin.end());
    return debut;
  };
  std::size_t graine = 12345;
  const auto hasard = [&](std::uint8_t, std::size_t) {
    return (graine = graine * 1103515245 + 12345) >> 16;
  };
  // Burnt over an earlier content: the old bits AND the new ones.
  const Octets ancien = chaque([](std::uint8_t o, std::size_t k) { return o & (0xF0 | k); });
  std::size_t differents = 0;
  for (std::size_t k = 0; k < bin.size(); ++k) differents += ancien[k] != bin[k];
  Octets faible = bin, fort = bin;
  faible[0x1234] = bin[0x1234] & 0xFE;  // the demo's byte there is odd
  fort[0x1234] = bin[0x1234] | 0x40;    // and has bit 6 clear
  ASSERT_NE(faible, bin);
  ASSERT_NE(fort, bin);
  const struct {
    const char* nom;
    Octets lu;
    std::string diagnostic;
  } cas[] = {
      {"un bit effacé", faible, "Différences : 1 octet sur 65536\n"},
      {"un bit effacé", faible, "des cellules faibles, ou une puce mal effacée."},
      {"un bit posé", fort, "Les différences ne suivent aucun motif connu"},
      {"au hasard", chaque(hasard), "Les différences ne suivent aucun motif connu"},
      {"vierge", Octets(65536, 0xFF), "La puce est vierge : tous ses octets valent 0xFF"},
      {"non effacée", ancien, "Différences : " + std::to_string(differents) + " octets"},
      {"non effacée", ancien, "  ... et " + std::to_string(differents - 10) + " autres"},
      {"non effacée", ancien, "la puce n'a pas été effacée avant la programmation."},
      {"D7 à 0", chaque([](std::uint8_t o, std::size_t) { return o & 0x7F; }),
       "La ligne de données D7 est bloquée à 0 : ce bit a la même valeur dans tous les octets lus"},
      {"D7 à 1", chaque([](std::uint8_t o, std::size_t) { return o | 0x80; }),
       "La ligne de données D7 est bloquée à 1"},
      {"D3 à 0 et D0 à 1", chaque([](std::uint8_t o, std::size_t) { return (o & 0xF7) | 1; }),
       "Des lignes de données sont bloquées (D3 à 0, D0 à 1)"},
      {"tout à 0x00", Octets(65536, 0x00),
       "Tous les octets lus valent 0x00 : aucune puce n'a été lue, ou elle est mal insérée"},
      {"deux copies", suivi(bin, bin),
       "La puce lue fait 131072 octets, 2 copies identiques de ses 65536 premiers : elle a été "
       "lue comme une 27c010 alors qu'elle est une 27c512, dont A16 ne la commande pas ; "
       "choisissez sur le programmateur le type exact de la puce (27c512).\n\n"},
      {"quatre copies", suivi(suivi(bin, bin), suivi(bin, bin)),
       "lue comme une 27c020 alors qu'elle est une 27c512, dont A16 et A17 ne la commandent pas"},
      {"arrêtée", suivi(Octets(bin.begin(), bin.begin() + 0x8000), Octets(0x8000, 0xFF)),
       "La programmation s'est arrêtée à 0x8000 : jusque-là la puce est identique à l'image, et "
       "à partir de là tous ses octets sont vierges (0xFF).\n"},
      {"plus courte", Octets(bin.begin(), bin.begin() + 32768),
       "Différences : aucune sur les 32768 premiers octets\nLa puce est plus courte que l'image : "
       "32768 octets contre 65536"},
      {"plus longue, vierge", suivi(bin, Octets(65536, 0xFF)),
       "ses 65536 octets de plus sont vierges (0xFF).\n\n"},
      {"plus longue, pas vierge", suivi(bin, Octets(65536, 0x80)),
       "ses 65536 octets de plus ne sont pas vierges.\n\n"},
  };
  for (const auto& c : cas) {
    essai::Ecrire(d / "lu.bin", c.lu);
    const auto r = Executer({kCli, "verifier", "lu.bin"}, d.Chemin());
    EXPECT_EQ(r.Code, 1) << c.nom;
    // Long sentences are folded to the terminal's width: compared unfolded.
    const auto deplie = [](std::string t) {
      std::replace(t.begin(), t.end(), '\n', ' ');
      return t;
    };
    EXPECT_TRUE(Contient(deplie(r.Sortie), deplie(c.diagnostic))) << c.nom << "\n" << r.Sortie;
    for (const std::string& ligne : essai::Lignes(r.Sortie))
      EXPECT_LE(eprom::Caracteres(ligne), 90u) << ligne;
    // Hardware faults are not taken for a chip left unerased.
    if (std::string(c.nom) != "non effacée") {
      EXPECT_FALSE(Contient(r.Sortie, "la puce n'a pas été effacée")) << c.nom << "\n" << r.Sortie;
    }
  }
}

// Like cmp: 0 identical, 1 different, 2 a file that cannot be read or decoded, or usage.
TEST(Verifier, CodesDeSortieCommeCmp) {
  DossierTemp d;
  Convertir(d);
  const std::string notes = "Puce lue le 24/12 : 27C512, somme 0BDA\n";
  essai::Ecrire(d / "notes.txt", Octets(notes.begin(), notes.end()));
  essai::Ecrire(d / "abime.s19", Octets{'S', '1', '0', '3', '0', '0', '0', '0', 'F', 'D', '\n'});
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
      {{"notes.txt"},
       2,
       "notes.txt : du texte, ni Intel HEX ni Motorola S-record ; enregistrez la lecture dans "
       "l'un d'eux, ou en binaire"},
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
      {kCli, "assembler", "--memoire", "27c512", "--hex", "--srec", "puce", "jour.wav", kDemo},
      d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  const Octets bin = essai::Lire(d / "puce" / "EPROM.BIN");
  ASSERT_EQ(bin.size(), 65536u);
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
  essai::Ecrire(d / "demo.wav", essai::Lire(kDemo));
  essai::Ecrire(d / "court.wav", Message(11025, 4000, 440));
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
       {"wav2eprom-cli preparer : attention : p.wav dure 4,746 s (37965 octets), plus que les "
        "4,096 s (32768 octets) d'une 27c256 ; la conversion le tronquera"},
       "remplie à 115,9 %\n"},
      {{"preparer", "demo.wav", "p.wav", "--memoire", "27c256", "--ajuster"},
       {},
       "remplie à 100,0 %\n"},
  };
  std::filesystem::create_directory(d / "p");
  for (const auto& c : cas) {
    std::vector<std::string> args = {kCli};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Executer(args, d.Chemin());
    EXPECT_EQ(r.Code, 0) << r.Erreurs;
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
    EXPECT_EQ(Executer({kCli, commande, "--inconnue"}, d.Chemin()).Code, 2);
  }
  const auto r = Executer({kCli, "--help"}, d.Chemin());
  for (const std::string commande : {"extraire", "verifier", "assembler"})
    EXPECT_TRUE(Contient(r.Sortie, "wav2eprom-cli " + commande)) << commande;
}

}  // namespace
