// wav2eprom-cli as a script would use it.
#include <gtest/gtest.h>
#include <png.h>

#include "analyse.h"
#include "apercu.h"
#include "fenetre_memoire.h"
#include "outils.h"

namespace {

using essai::DossierTemp;
using essai::Executer;
using essai::Lignes;
using essai::Octets;

// Both paths come from macros set when the tests are built. The demo's path must be absolute: the
// program runs in a temporary folder, and the report's second line is compared with this very
// string.
const std::string kCli = WAV2EPROM_CLI;
const std::string kDemo = WAV2EPROM_DEMO;

TEST(Cli, DemoEcritLesDeuxFichiers) {
  DossierTemp d;
  // The second argument of Executer is the folder the program runs in, so the relative name
  // apercu.png, like EPROM.BIN and EPROM.WAV, lands in the temporary folder.
  const auto r = Executer({kCli, "--apercu", "apercu.png", kDemo}, d.Chemin());
  EXPECT_EQ(r.Code, 0) << r.Erreurs;
  EXPECT_EQ(r.Erreurs, "");
  auto l = Lignes(r.Sortie);
  // The report, then the image's summary behind its heading.
  const auto titre = std::find(l.begin(), l.end(), "== Image EPROM ==");
  // This has to stop the test: with no heading found, titre + 1 would step past the end of the
  // vector.
  ASSERT_NE(titre, l.end());
  // Comparing the whole tail also catches an extra or missing line. The values agree with each
  // other: 65536 samples at 11025 Hz last 5.944 s, and the 16-bit sum 0BDA is the low half of
  // 00800BDA.
  EXPECT_EQ(std::vector<std::string>(titre + 1, l.end()),
            (std::vector<std::string>{"Taille : 65536 octets", "Durée : 5,944 s à 11025 Hz",
                                      "Somme 16 bits : 0BDA", "Somme 32 bits : 00800BDA",
                                      "CRC-32 : E8C7D3CB"}));
  // Cutting the summary off leaves the report alone, so the checks counted from the end hold
  // whatever follows the heading. The erase invalidates titre, which is not used again.
  l.erase(titre, l.end());
  ASSERT_GE(l.size(), 24u);
  EXPECT_EQ(l[1], "Analyse du fichier " + kDemo + " :");
  EXPECT_EQ(l[15], "Identification chaine 'RIFF'     : Correcte.");
  EXPECT_EQ(l[20], "Fréquence d'échantillonnage : 11025 Hz, Correcte.");
  EXPECT_EQ(l.back(), "");
  EXPECT_EQ(l[l.size() - 2], "vert du lecteur, à droite ->");
  const Octets bin = essai::Lire(d / "EPROM.BIN");
  const Octets wav = essai::Lire(d / "EPROM.WAV");
  EXPECT_EQ(bin.size(), 65536u);
  // The preview carries 56 bytes ahead of its samples, and all that follows must be the image
  // itself: what one hears is what gets programmed.
  EXPECT_EQ(Octets(wav.begin() + 56, wav.end()), bin);
  const Octets png = essai::Lire(d / "apercu.png");
  ASSERT_GT(png.size(), 8u);
  // A PNG signature starts with a byte that is not ASCII, then the letters PNG, hence the range
  // from 1 to 4. The size check above keeps these iterators inside the file.
  EXPECT_EQ(Octets(png.begin() + 1, png.begin() + 4), (Octets{'P', 'N', 'G'}));
}

// The PNG is 8-bit RGB and holds the overview's pixels exactly as the grid draws them.
TEST(Cli, ApercuPngPixelPourPixel) {
  DossierTemp d;
  ASSERT_EQ(Executer({kCli, "--apercu", "apercu.png", kDemo}, d.Chemin()).Code, 0);
  const Octets png = essai::Lire(d / "apercu.png");
  ASSERT_GT(png.size(), 26u);
  // A PNG opens with 8 signature bytes, then the length and the type of IHDR, 4 bytes each. Width
  // fills bytes 16 to 19 and height 20 to 23, which puts the bit depth at 24 and the colour type
  // at 25.
  EXPECT_EQ(png[24], 8) << "bit depth";
  EXPECT_EQ(png[25], 2) << "colour type RGB";
  // libpng's simplified API wants the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  ASSERT_EQ(image.width, 514u);
  ASSERT_EQ(image.height, 129u);
  // The format is set after the header is read, because that read fills the field in, and before
  // PNG_IMAGE_SIZE, which depends on it: 514 * 129 * 3 = 198918 bytes. Any conversion is then left
  // to png_image_finish_read, where a row stride of 0 means rows packed without gaps.
  image.format = PNG_FORMAT_RGB;
  Octets rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));

  // The expected pixels are rebuilt from the same source through the engine's own functions. Only
  // the analysis runs here, with no silence, fade or size step, so the PNG must show the samples
  // as they were read.
  Octets source = essai::Lire(kDemo);
  eprom::Run run;
  run.TailleFichier = static_cast<std::uint32_t>(source.size());
  run.Tampon = source;
  eprom::FenetreMemoire f;
  // The analysis must come before the overview is computed, which takes DebutDonnees and
  // NbEchantillons from the run.
  eprom::AnalyserWav(run, kDemo, f);
  eprom::GrilleApercu grille;
  eprom::DessinerApercu(
      eprom::CalculerApercu(run.Tampon, run.DebutDonnees, run.NbEchantillons, 65536), grille);
  EXPECT_EQ(rgb, grille.Rgb());
  // Row 64 is the middle of the 129 rows. Without this check, two blank grids would compare equal
  // and the test would pass.
  EXPECT_NE(grille.Pixel(0, 64), eprom::kNavy) << "a drawn overview, not an empty one";
}

// The report names the source by its absolute path with the "./" gone, although the user typed a
// relative one. The same run checks that a memory name with a space, passed as one argument,
// selects 1048576 bytes.
TEST(Cli, CheminRelatifRenduAbsolu) {
  DossierTemp d;
  essai::Ecrire(d / "source.wav", essai::Lire(kDemo));
  const auto r = Executer({kCli, "--memoire", "EPROM 27C080", "./source.wav"}, d.Chemin());
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(Lignes(r.Sortie)[1], "Analyse du fichier " + (d / "source.wav").string() + " :");
  EXPECT_EQ(std::filesystem::file_size(d / "EPROM.BIN"), 1048576u);
}

TEST(Cli, FichierSeizeBitsDonneLeRefus) {
  DossierTemp d;
  // Rate and alignment agree with 16-bit mono, 22050 * 2 = 44100 bytes per second, so the sample
  // width is the one property to refuse.
  essai::Wav w;
  w.Frequence = 22050;
  w.OctetsParSeconde = 44100;
  w.Alignement = 2;
  w.Bits = 16;
  w.Echantillons = Octets(8000, 0);
  essai::Ecrire(d / "seize.wav", w.Construire());
  const auto r = Executer({kCli, (d / "seize.wav").string()}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  const auto l = Lignes(r.Sortie);
  // The 24 lines of the analysis come first, then the 4 lines of the refusal, at 24 to 27. The
  // count is asserted before the fixed indexes are used.
  ASSERT_EQ(l.size(), 28u);
  EXPECT_EQ(l[18], "Format de données 8 bits         : Erreur !");
  EXPECT_EQ(l[24], "L'analyse indique une erreur dans le Fichier WAV");
  EXPECT_EQ(l[27], "la conversion en fichier BIN est impossible !");
  EXPECT_EQ(Lignes(r.Erreurs).back(),
            "wav2eprom-cli : " + (d / "seize.wav").string() +
                " : en 16 bits (8 attendus) ; préparez-le d'abord : wav2eprom-cli preparer " +
                (d / "seize.wav").string() + " SORTIE.wav")
      << "the refusal names the file, the reason, and points to preparer";
  // The source is still the only file in the folder: a refused run creates neither EPROM.BIN nor
  // EPROM.WAV.
  EXPECT_EQ(essai::Contenu(d.Chemin()), std::vector<std::string>{"seize.wav"});
}

// The line that ends a refusal says what the file is, and sends to preparer only a WAV
// whose format is the problem.
// `tete`, then zeros up to 2000 bytes.
Octets Debut(const std::string& tete) {
  Octets o(tete.begin(), tete.end());
  // 2000 bytes clear the minimum of 1 ko, so the refusal speaks of the content and not of the
  // size.
  o.resize(2000, 0);
  return o;
}

TEST(Cli, RaisonDuRefus) {
  DossierTemp d;
  // Each row starts from the same default header with 4000 samples at mid-level, and `changer`
  // alters just the fields that the row is about. The parameter is auto because every lambda has
  // its own type.
  const auto wav = [](auto changer) {
    essai::Wav w;
    w.Echantillons = Octets(4000, 0x80);
    changer(w);
    return w.Construire();
  };
  const struct {
    const char* nom;
    // Rows with leading zero bytes pass an explicit length to std::string. Built from the bare
    // literal, the string would stop at the first zero and "ftyp" would land at offset 0 instead
    // of 4.
    Octets octets;
    std::string raison;
    bool preparer;
  } cas[] = {
      {"seize",
       wav([](essai::Wav& w) { w.Bits = 16, w.Alignement = 2, w.OctetsParSeconde = 22050; }),
       "en 16 bits (8 attendus)", true},
      {"stereo",
       wav([](essai::Wav& w) { w.Canaux = 2, w.Alignement = 2, w.OctetsParSeconde = 22050; }),
       "2 canaux (mono attendu)", true},
      {"flottant", wav([](essai::Wav& w) {
         // Format 3 is IEEE floating point. This row has two properties to refuse, and the reason
         // must list both, separated by a comma.
         w.Format = 3, w.Bits = 32, w.Alignement = 4, w.OctetsParSeconde = 44100;
       }),
       "en virgule flottante (PCM entier attendu), en 32 bits (8 attendus)", true},
      {"rapide", wav([](essai::Wav& w) { w.Frequence = w.OctetsParSeconde = 44100; }),
       "échantillonné à 44100 Hz (de 3001 à 34999 Hz attendus)", true},
      {"liste", wav([](essai::Wav& w) { w.WaveFmt = "WAVELIST"; }),
       "son bloc « fmt » ne suit pas l'en-tête", true},
      {"coupe", wav([](essai::Wav& w) { w.CompteAuto = false, w.Compte = 9000; }),
       "tronqué : son bloc « data » dépasse la fin du fichier", false},
      {"sans_data", wav([](essai::Wav& w) { w.TagData = "fact"; }),
       "aucun bloc « data » dans ses 256 premiers octets", false},
      {"texte", Octets(2000, 'x'),
       "ce n'est pas un fichier WAV (il ne commence pas par « RIFF » « WAVE »)", false},
      // Other sounds, by their first bytes: preparer reads them.
      {"id3", Debut("ID3\x04"), "ce n'est pas un fichier WAV mais un son MP3", true},
      {"mpeg", Debut("\xFF\xFB\x90\x64"), "ce n'est pas un fichier WAV mais un son MP3", true},
      {"adts", Debut("\xFF\xF1\x50\x80"), "ce n'est pas un fichier WAV mais un son AAC", true},
      {"opus", Debut("OggS" + std::string(24, '\0') + "OpusHead"),
       "ce n'est pas un fichier WAV mais un son Ogg Opus", true},
      {"flac", Debut("fLaC"), "ce n'est pas un fichier WAV mais un son FLAC", true},
      {"m4a", Debut(std::string("\0\0\0\x20", 4) + "ftypM4A "),
       "ce n'est pas un fichier WAV mais un son MP4 ou M4A", true},
      {"3gp", Debut(std::string("\0\0\0\x18", 4) + "ftyp3gp4"),
       "ce n'est pas un fichier WAV mais un son 3GP", true},
      {"aiff", Debut(std::string("FORM\0\0\x10\0AIFF", 12)),
       "ce n'est pas un fichier WAV mais un son AIFF", true},
      {"webm", Debut("\x1A\x45\xDF\xA3"),
       "ce n'est pas un fichier WAV mais un son WebM ou Matroska", true},
      // Tags that prove nothing alone: an Ogg page of something else, 0xFF bytes.
      {"ogg", Debut("OggS"),
       "ce n'est pas un fichier WAV (il ne commence pas par « RIFF » « WAVE »)", false},
      {"ff", Octets(2000, 0xFF),
       "ce n'est pas un fichier WAV (il ne commence pas par « RIFF » « WAVE »)", false},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // Every file gets the .wav extension, even the MP3 and FLAC ones, so the reason can only come
    // from the bytes.
    const std::string nom = std::string(c.nom) + ".wav";
    essai::Ecrire(d / nom, c.octets);
    const auto r = Executer({kCli, nom}, d.Chemin());
    EXPECT_EQ(r.Code, 1);
    // The message repeats the name as typed, here a relative one. For "coupe" it ends after the
    // reason, since preparer is false; for "seize" the command to type follows, with seize.wav as
    // its source.
    EXPECT_EQ(
        Lignes(r.Erreurs).back(),
        "wav2eprom-cli : " + nom + " : " + c.raison +
            (c.preparer ? " ; préparez-le d'abord : wav2eprom-cli preparer " + nom + " SORTIE.wav"
                        : ""));
  }
}

TEST(Cli, BoiteSurLaSortieDErreur) {
  DossierTemp d;
  essai::Ecrire(d / "court.wav", Octets(10, 0));
  // A bare number is a size in ko, so 8 is what the box repeats. At 10 bytes the file is refused
  // before any report line, which leaves standard output empty, and the box comes out as its
  // title, then its text, with plain line feeds.
  const auto r = Executer({kCli, "--memoire", "8", "court.wav"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Sortie, "");
  EXPECT_EQ(r.Erreurs,
            " Conversion abandonnée :\nLe fichier est trop petit (moins de 1ko)\nor la mémoire "
            "fait 8 ko, elle serait donc\npresque vide !\n"
            "wav2eprom-cli : court.wav : trop petit (10 octets, moins de 1 ko)\n");
}

// Report, boxes and the CLI's own messages in one stream, as on a terminal or in `2>&1`:
// each comes after the lines written before it.
TEST(Cli, MessagesApresLesLignesQuiLesPrecedent) {
  {
    DossierTemp d;
    essai::Ecrire(d / "EPROM.BIN", Octets(10, 0));
    // Mode 0444 makes the file readable but not writable, so the failure comes at the end of the
    // run, once the report is out.
    std::filesystem::permissions(d / "EPROM.BIN", std::filesystem::perms(0444));
    // The shell sees kCli as $0 and kDemo as $1, and the quotes keep paths with spaces whole. exec
    // replaces the shell, so the exit code is the program's own. With both streams on one
    // descriptor, the order of the lines is the order of the writes.
    const auto r = Executer({"/bin/sh", "-c", "exec \"$0\" \"$1\" 2>&1", kCli, kDemo}, d.Chemin());
    EXPECT_EQ(r.Code, 1);
    const auto l = Lignes(r.Sortie);
    ASSERT_EQ(l.size(), 29u) << r.Sortie;
    EXPECT_EQ(l[25], "Diminution progressive du volume final.");
    EXPECT_EQ(l[26], " Erreur de création du .BIN et du .WAV :");
    EXPECT_EQ(l[27], "Impossible d'enregistrer le fichier BIN ou WAV !");
    // rfind with position 0 tests for a prefix. The text after it is the system's own reason and
    // is left out of the comparison.
    EXPECT_EQ(l[28].rfind("wav2eprom-cli : EPROM.BIN : écriture impossible : ", 0), 0u) << l[28];
  }
  {
    // The folder "absent" does not exist, so it is the PNG that cannot be created.
    DossierTemp d;
    const auto r =
        Executer({"/bin/sh", "-c", "exec \"$0\" --apercu absent/vue.png \"$1\" 2>&1", kCli, kDemo},
                 d.Chemin());
    EXPECT_EQ(r.Code, 1);
    const auto l = Lignes(r.Sortie);
    ASSERT_GE(l.size(), 2u) << r.Sortie;
    // The overview is part of the run's files: none is written, the box says so.
    EXPECT_EQ(l[l.size() - 2], "Impossible d'enregistrer le fichier BIN ou WAV !");
    EXPECT_EQ(l.back().rfind("wav2eprom-cli : absent/vue.png : écriture impossible : ", 0), 0u)
        << l.back();
    EXPECT_TRUE(essai::Contenu(d.Chemin()).empty());
  }
}

// The reserved name is found in the folder's name, not in son.wav, and in another case: the test
// covers the path as given and ignores case.
TEST(Cli, NomReserve) {
  DossierTemp d;
  std::filesystem::create_directory(d / "Mon.Eprom.Wav");
  essai::Ecrire(d / "Mon.Eprom.Wav" / "son.wav", essai::Lire(kDemo));
  const auto r = Executer({kCli, "Mon.Eprom.Wav/son.wav"}, d.Chemin());
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Sortie, "\n Erreur :\n Le fichier EPROM.WAV est réservé au programme !\n\n");
  EXPECT_EQ(r.Erreurs.substr(0, r.Erreurs.find('\n')), " Erreur de conversion :");
  EXPECT_EQ(Lignes(r.Erreurs).back(),
            "wav2eprom-cli : Mon.Eprom.Wav/son.wav : un nom qui contient EPROM.WAV est réservé à "
            "l'aperçu que la conversion écrit");
}

// A 27C name counts kilobits while a bare number counts ko: 27c64 gives 64 * 1024 / 8 = 8192
// bytes, and 64 gives 65536. The runs share one folder, but each size is twice the one before, so
// a file left by the previous run would not pass.
TEST(Cli, TypesDeMemoire) {
  DossierTemp d;
  for (const auto& [type, taille] :
       std::vector<std::pair<std::string, std::uintmax_t>>{{"27c64", 8192},
                                                           {"27C128", 16384},
                                                           {"eprom 27c256", 32768},
                                                           {"64", 65536},
                                                           {"128", 131072},
                                                           {"27c020", 262144},
                                                           {"512", 524288},
                                                           {"1024", 1048576}}) {
    const auto r = Executer({kCli, "--memoire", type, kDemo}, d.Chemin());
    EXPECT_EQ(r.Code, 0) << type;
    EXPECT_EQ(std::filesystem::file_size(d / "EPROM.BIN"), taille) << type;
  }
}

TEST(Cli, OptionsDesactivees) {
  DossierTemp d;
  const auto r = Executer({kCli, "--sans-silence", "--sans-fondu-entree", "--sans-fondu-sortie",
                           "--memoire", "27c64", "--sans-troncature", kDemo},
                          d.Chemin());
  EXPECT_EQ(r.Code, 0);
  // Untouched samples: the image is the source's data chunk byte for byte.
  const Octets source = essai::Lire(kDemo);
  // The length is little-endian, and << binds tighter than |, so no parentheses are needed. 52321
  // is 0xCC61: bytes 40 and 41 hold 0x61 and 0xCC, and byte 42 holds 0.
  const std::size_t n = source[40] | source[41] << 8 | source[42] << 16;
  ASSERT_EQ(n, 52321u);
  // The image keeps all 52321 bytes although a 27c64 holds 8192, because --sans-troncature turns
  // the cut off.
  EXPECT_EQ(essai::Lire(d / "EPROM.BIN"), Octets(source.begin() + 44, source.begin() + 44 + n));
}

// A usage error is one line, then where the help is; nothing is written.
TEST(Cli, ErreursDUtilisation) {
  DossierTemp d;
  const struct {
    std::vector<std::string> args;
    std::string ligne;
  } cas[] = {
      {{}, "wav2eprom-cli : fichier source manquant"},
      {{"--memoire"}, "wav2eprom-cli : --memoire attend un type de mémoire"},
      {{"--memoire=27c999", kDemo}, "wav2eprom-cli : type de mémoire inconnu : 27c999"},
      {{"--inconnue", kDemo}, "wav2eprom-cli : option inconnue : --inconnue"},
      {{kDemo, kDemo}, "wav2eprom-cli : un seul fichier source est attendu"},
      {{"--apercu"}, "wav2eprom-cli : --apercu attend un nom de fichier PNG"},
      {{"preparer", "a"}, "wav2eprom-cli preparer : SOURCE et SORTIE.wav sont attendus"},
      {{"extraire", "--debut=x", "a", "b"},
       "wav2eprom-cli extraire : --debut attend un nombre, décimal ou en 0x... : x"},
      {{"vérifier"}, "wav2eprom-cli verifier : CONTENU est attendu, et IMAGE au plus"},
      {{"assembler", "--hex=1"}, "wav2eprom-cli assembler : --hex ne prend pas de valeur"},
      {{"verifeir", "lu.bin"},
       "wav2eprom-cli : « verifeir » n'est ni une commande ni un fichier ; vouliez-vous dire "
       "« verifier » ?"},
      {{"preparé", "a", "b"},
       "wav2eprom-cli : « preparé » n'est ni une commande ni un fichier ; vouliez-vous dire "
       "« preparer » ?"},
  };
  for (const auto& c : cas) {
    std::vector<std::string> ligne = {kCli};
    ligne.insert(ligne.end(), c.args.begin(), c.args.end());
    const auto r = Executer(ligne, d.Chemin());
    // Code 2 sets a badly typed command line apart from a run that was refused or failed, which
    // gives 1.
    EXPECT_EQ(r.Code, 2) << testing::PrintToString(c.args);
    // What precedes the first " : " is the command whose help is suggested. The extraire row gives
    // "wav2eprom-cli extraire"; a misspelt command gives "wav2eprom-cli" alone. Accented spellings
    // are answered with the plain one.
    const std::string commande = c.ligne.substr(0, c.ligne.find(" : "));
    EXPECT_EQ(r.Erreurs, c.ligne + "\nEssayez « " + commande + " --help ».\n");
  }
  EXPECT_TRUE(essai::Contenu(d.Chemin()).empty());
}

// Every command as a user types it: "--opt=value", "--" before names that start with "-",
// the accented spellings.
TEST(Cli, OptionsAvecEgalEtDoubleTiret) {
  DossierTemp d;
  essai::Ecrire(d / "-demo.wav", essai::Lire(kDemo));
  const struct {
    std::vector<std::string> args;
    std::string fichier;
    std::uintmax_t taille;
  } cas[] = {
      {{"--memoire=27c64", "--hex", "--", "-demo.wav"}, "EPROM.BIN", 8192},
      {{"préparer", "--frequence=8000", "--", "-demo.wav", "-p.wav"}, "-p.wav", 44 + 37966},
      {{"extraire", "--frequence=8000", "--debut=0x100", "--", "EPROM.BIN", "-x.wav"},
       "-x.wav",
       56 + 8192 - 256},
      {{"vérifier", "--", "EPROM.BIN", "EPROM.HEX"}, "EPROM.BIN", 8192},
      {{"assembler", "--memoire=27c64", "--banques=2", "--", ".", "-demo.wav"}, "EPROM.BIN", 8192},
  };
  // The order of the rows matters: the first leaves the EPROM.BIN and EPROM.HEX that later rows
  // read. As for sizes, 52321 samples brought from 11025 to 8000 Hz make about 37965.35, expected
  // as 37966 after 44 header bytes, and extracting from 0x100 leaves 8192 - 256 bytes after 56.
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> ligne = {kCli};
    ligne.insert(ligne.end(), c.args.begin(), c.args.end());
    const auto r = Executer(ligne, d.Chemin());
    EXPECT_EQ(r.Code, 0) << r.Erreurs;
    EXPECT_EQ(std::filesystem::file_size(d / c.fichier), c.taille);
  }
  // Options after the files, also where POSIX asks getopt to stop at the first file.
  const auto posix = Executer({kCli, "preparer", "EPROM.WAV", "q.wav", "--frequence", "11025"},
                              d.Chemin(), [] { ::setenv("POSIXLY_CORRECT", "1", 1); });
  // The source is the preview left by the rows above. If parsing stopped at the first file,
  // "--frequence" and "11025" would count as two more file names and the command would be refused.
  EXPECT_EQ(posix.Code, 0) << posix.Erreurs;
}

TEST(Cli, AideEtVersion) {
  DossierTemp d;
  const auto aide = Executer({kCli, "--help"}, d.Chemin());
  EXPECT_EQ(aide.Code, 0);
  EXPECT_EQ(aide.Sortie.rfind("Usage : wav2eprom-cli", 0), 0u);
  const auto version = Executer({kCli, "--version"}, d.Chemin());
  EXPECT_EQ(version.Code, 0);
  // The version is compared whole, while help is checked by its first words only, so its text can
  // change freely.
  EXPECT_EQ(version.Sortie, "wav2eprom-cli 1.2.0.0\n");
  // Every command, by either spelling, with its own help and the version.
  for (const std::string commande :
       {"preparer", "préparer", "extraire", "verifier", "vérifier", "assembler"}) {
    SCOPED_TRACE(commande);
    const auto v = Executer({kCli, commande, "--version"}, d.Chemin());
    EXPECT_EQ(v.Code, 0);
    EXPECT_EQ(v.Sortie, "wav2eprom-cli 1.2.0.0\n");
    const auto h = Executer({kCli, commande, "-h"}, d.Chemin());
    EXPECT_EQ(h.Code, 0);
    // The prefix ends with a space, unlike the one for the general help, so something must follow
    // the program's name.
    EXPECT_EQ(h.Sortie.rfind("Usage : wav2eprom-cli ", 0), 0u);
    EXPECT_EQ(h.Erreurs, "");
  }
}

}  // namespace
