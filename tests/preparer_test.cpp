// wav2eprom-cli preparer on sources made here with libsndfile.
#include <fcntl.h>
#include <sched.h>
#include <sndfile.h>
#include <soxr.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <regex>

#include <gtest/gtest.h>

#include "outils.h"
#include "reechantillonnage.h"
#include "refus.h"
#include "source_mono.h"

using namespace eprom::preparation;

namespace {

using essai::DossierTemp;
using essai::Executer;
using essai::Lignes;
using essai::Octets;

const std::string kCli = WAV2EPROM_CLI;

// Interleaved frames (full scale ±1) in the given libsndfile format.
void EcrireSon(const std::filesystem::path& p, int format, int frequence, int canaux,
               const std::vector<double>& trames) {
  SF_INFO info{};
  info.samplerate = frequence;
  info.channels = canaux;
  info.format = format;
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  sf_writef_double(f, trames.data(), static_cast<sf_count_t>(trames.size() / canaux));
  sf_close(f);
}

// A sine of `amplitude` (0..1) at 440 Hz, in the given libsndfile format.
void Source(const std::filesystem::path& p, int format, int frequence, int canaux, double secondes,
            double amplitude) {
  const auto n = static_cast<std::size_t>(secondes * frequence);
  std::vector<double> trames(n * static_cast<std::size_t>(canaux));
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < canaux; ++c)
      trames[i * canaux + c] = amplitude * std::sin(2 * M_PI * 440.0 * i / frequence);
  EcrireSon(p, format, frequence, canaux, trames);
}

struct Prepare {
  std::uint32_t frequence = 0;
  std::uint32_t nombre = 0;
  Octets echantillons;
};

Prepare LirePrepare(const std::filesystem::path& p) {
  const Octets o = essai::Lire(p);
  Prepare r;
  EXPECT_GE(o.size(), 44u);
  if (o.size() < 44) return r;
  auto lu32 = [&](std::size_t i) {
    return o[i] | o[i + 1] << 8 | o[i + 2] << 16 | std::uint32_t{o[i + 3]} << 24;
  };
  EXPECT_EQ(std::string(o.begin(), o.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(o.begin() + 36, o.begin() + 40), "data") << "a 44-byte header";
  r.frequence = lu32(24);
  r.nombre = lu32(40);
  EXPECT_EQ(lu32(28), r.frequence);
  r.echantillons.assign(o.begin() + 44, o.begin() + 44 + r.nombre);
  return r;
}

// The prepared file goes through the real conversion.
void PasseLaConversion(const DossierTemp& d, const std::string& nom) {
  const auto r = Executer({kCli, nom}, d.Chemin());
  EXPECT_EQ(r.Code, 0) << r.Sortie << r.Erreurs;
}

TEST(Preparer, Stereo16Bits44kHzParDefaut) {
  DossierTemp d;
  Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1.0, 0.5);
  const auto r = Executer({kCli, "preparer", "src.wav", "out.wav"}, d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  EXPECT_EQ(r.Sortie,
            "Fréquence : 11025 Hz, durée : 1,000 s, échantillons : 11025, mémoire 27c512 (64 ko) "
            "remplie à 16,8 %\n");
  const Prepare p = LirePrepare(d / "out.wav");
  EXPECT_EQ(p.frequence, 11025u);
  EXPECT_EQ(p.nombre, 11025u);
  const auto [mini, maxi] =
      std::minmax_element(p.echantillons.begin() + 100, p.echantillons.end() - 100);
  EXPECT_NEAR(*maxi, 128 + 64, 2);
  EXPECT_NEAR(*mini, 128 - 64, 2);
  PasseLaConversion(d, "out.wav");
}

TEST(Preparer, FormatsEtFrequences) {
  struct Cas {
    const char* nom;
    int format, frequence, canaux;
    std::vector<std::string> options;
    std::uint32_t attendue;
  } cas[] = {
      {"24 bits 48 kHz vers 8 kHz",
       SF_FORMAT_WAV | SF_FORMAT_PCM_24,
       48000,
       1,
       {"--frequence", "8000"},
       8000},
      {"flottant 22 kHz garde sa frequence", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 2, {}, 22050},
      {"32 bits 96 kHz", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 96000, 1, {}, 11025},
      {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16000, 1, {}, 16000},
      {"frequence limite haute",
       SF_FORMAT_WAV | SF_FORMAT_PCM_16,
       44100,
       1,
       {"--frequence", "34999"},
       34999},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    DossierTemp d;
    Source(d / "src", c.format, c.frequence, c.canaux, 0.5, 0.5);
    std::vector<std::string> ligne = {kCli, "preparer", "src", "out.wav"};
    ligne.insert(ligne.end(), c.options.begin(), c.options.end());
    const auto r = Executer(ligne, d.Chemin());
    ASSERT_EQ(r.Code, 0) << r.Erreurs;
    const Prepare p = LirePrepare(d / "out.wav");
    EXPECT_EQ(p.frequence, c.attendue);
    // Half a second: round(frames × out / in), the half sample rounded up.
    EXPECT_EQ(p.nombre, (c.attendue + 1) / 2);
    EXPECT_NEAR(*std::max_element(p.echantillons.begin(), p.echantillons.end()), 192, 2);
    PasseLaConversion(d, "out.wav");
  }
}

TEST(Preparer, HuitBitsDansLIntervalleResteIdentique) {
  DossierTemp d;
  essai::Wav w;
  for (int i = 0; i < 5000; ++i) w.Echantillons.push_back(static_cast<std::uint8_t>(i * 37));
  w.TailleMin = 0;
  essai::Ecrire(d / "src.wav", w.Construire());
  const auto r = Executer({kCli, "preparer", "src.wav", "out.wav"}, d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  const Prepare p = LirePrepare(d / "out.wav");
  EXPECT_EQ(p.frequence, 11025u);
  EXPECT_EQ(p.echantillons, w.Echantillons);
}

TEST(Preparer, SilenceRestePileA80SansTramage) {
  DossierTemp d;
  Source(d / "muet.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1.0, 0.0);
  ASSERT_EQ(Executer({kCli, "preparer", "muet.wav", "out.wav"}, d.Chemin()).Code, 0);
  const Prepare p = LirePrepare(d / "out.wav");
  ASSERT_EQ(p.nombre, 11025u);
  EXPECT_EQ(p.echantillons, Octets(11025, 0x80));
  ASSERT_EQ(Executer({kCli, "preparer", "muet.wav", "trame.wav", "--tramage"}, d.Chemin()).Code, 0);
  const Prepare t = LirePrepare(d / "trame.wav");
  EXPECT_NE(t.echantillons, Octets(11025, 0x80)) << "TPDF dither moves silence by one step";
  for (std::uint8_t v : t.echantillons) ASSERT_LE(std::abs(int{v} - 128), 1);
}

TEST(Preparer, Normaliser) {
  DossierTemp d;
  Source(d / "faible.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 1, 0.5, 0.1);
  ASSERT_EQ(Executer({kCli, "preparer", "faible.wav", "n.wav", "--normaliser"}, d.Chemin()).Code,
            0);
  const Prepare p = LirePrepare(d / "n.wav");
  EXPECT_EQ(*std::max_element(p.echantillons.begin(), p.echantillons.end()), 255);
  EXPECT_LE(*std::min_element(p.echantillons.begin(), p.echantillons.end()), 1);
}

// The peak is measured on what is quantised: a two-sample click on a quiet tone,
// resampled (the filter rings past the click), reaches the top code and no lower than
// one step above the bottom, with nothing clipped; a plain tone at its own rate too.
TEST(Preparer, NormaliserAPleineEchelleSansEcretage) {
  DossierTemp d;
  const int n = 44100;
  std::vector<double> v(n);
  for (int i = 0; i < n; ++i)
    v[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 440.0 * i / 44100)) / 32767.0;
  v[20000] = v[20001] = 1.0;
  EcrireSon(d / "clic.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, v);
  Source(d / "ton.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 11025, 1, 1.0, 0.3);
  const struct {
    std::vector<std::string> args;
    std::string sortie;
  } cas[] = {
      {{"clic.wav", "c.wav", "--frequence", "8000", "--normaliser"}, "c.wav"},
      {{"clic.wav", "a.wav", "--ajuster", "--memoire", "27c64", "--normaliser"}, "a.wav"},
      {{"ton.wav", "t.wav", "--normaliser"}, "t.wav"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {kCli, "preparer"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = Executer(args, d.Chemin());
    ASSERT_EQ(r.Code, 0) << r.Erreurs;
    EXPECT_EQ(r.Erreurs, "") << "no clipping reported";
    const Prepare p = LirePrepare(d / c.sortie);
    const auto [bas, haut] = std::minmax_element(p.echantillons.begin(), p.echantillons.end());
    EXPECT_EQ(std::max(int{*haut} - 128, 128 - int{*bas}), 127);
    EXPECT_GE(*bas, 1);
  }
}

// --normaliser quantises what its measuring pass resampled; where it cannot (an infinity,
// measured as silence, is full scale in the output), it reads the source again. Both ways
// give the same bytes: a NaN is silence either way, so a source with one, read again, and
// the same source with 0 there, kept, must agree.
TEST(Preparer, NormaliserGardeOuRelitMemesOctets) {
  DossierTemp d;
  std::vector<double> v(2 * 44100);
  for (std::size_t i = 0; i < v.size(); ++i)
    v[i] = 0.4f * std::sin(2 * M_PI * 330.0 * static_cast<double>(i / 2) / 44100);
  for (const auto& [nom, x] : {std::pair{"zero.wav", 0.0}, std::pair{"nan.wav", double(NAN)}}) {
    v[5000] = v[5001] = x;
    v[9000] = v[9001] = nom == std::string("nan.wav") ? INFINITY : 0.0;
    EcrireSon(d / nom, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, v);
  }
  const auto kept = Executer(
      {kCli, "preparer", "zero.wav", "a.wav", "--frequence", "8000", "--normaliser"}, d.Chemin());
  ASSERT_EQ(kept.Code, 0) << kept.Erreurs;
  const auto relu = Executer(
      {kCli, "preparer", "nan.wav", "b.wav", "--frequence", "8000", "--normaliser"}, d.Chemin());
  ASSERT_EQ(relu.Code, 0) << relu.Erreurs;
  Octets a = LirePrepare(d / "a.wav").echantillons, b = LirePrepare(d / "b.wav").echantillons;
  ASSERT_EQ(a.size(), b.size());
  // Around the infinity the two differ, as they should: full scale against silence.
  std::size_t differents = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differents += a[i] != b[i];
  EXPECT_GT(differents, 0u);
  // The infinity is frame 4500 of 44,100 Hz, sample 816 at 8 kHz; the filter rings around it.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (i < 600 || i > 1030) {
      ASSERT_EQ(a[i], b[i]) << i;
    }
  }
}

// A WAV written into a pipe (ffmpeg) cannot go back to write its sizes: 0xFFFFFFFF or 0
// means unknown, and the whole data is read without a warning.
TEST(Preparer, TailleInconnueEnFlux) {
  DossierTemp d;
  Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 1.0, 0.5);
  Octets wav = essai::Lire(d / "src.wav");
  ASSERT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  for (const std::uint32_t taille : {0xFFFFFFFFu, 0u}) {
    SCOPED_TRACE(taille);
    essai::Poser32(wav, 4, taille);
    essai::Poser32(wav, 40, taille);
    essai::Ecrire(d / "flux.wav", wav);
    const auto r = Executer({kCli, "preparer", "flux.wav", "o.wav"}, d.Chemin());
    ASSERT_EQ(r.Code, 0) << r.Erreurs;
    EXPECT_EQ(r.Erreurs,
              "wav2eprom-cli preparer : attention : la crête n'est qu'à -6,0 dBFS ; --normaliser "
              "gagnerait 6,0 dB sur le bruit de la puce\n")
        << "nothing but the gain --normaliser would bring";
    EXPECT_EQ(LirePrepare(d / "o.wav").nombre, 22050u);
  }
}

TEST(Preparer, AjusterRemplitLaMemoireExactement) {
  // Two seconds at 44.1 kHz: 2 * F samples at F Hz.
  for (const auto& [type, taille, frequence] :
       std::vector<std::tuple<std::string, std::uint32_t, std::uint32_t>>{
           {"27c64", 8192, 4096}, {"27c512", 65536, 32768}}) {
    SCOPED_TRACE(type);
    DossierTemp d;
    Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 2.0, 0.5);
    const auto r = Executer(
        {kCli, "preparer", "src.wav", "out.wav", "--ajuster", "--memoire", type}, d.Chemin());
    ASSERT_EQ(r.Code, 0) << r.Erreurs;
    const Prepare p = LirePrepare(d / "out.wav");
    EXPECT_EQ(p.frequence, frequence);
    EXPECT_EQ(p.nombre, taille);
    EXPECT_NE(r.Sortie.find("remplie à 100,0 %"), std::string::npos) << r.Sortie;
    const auto c = Executer({kCli, "--memoire", type, "--sans-troncature", "out.wav"}, d.Chemin());
    EXPECT_EQ(c.Code, 0);
    EXPECT_EQ(std::filesystem::file_size(d / "EPROM.BIN"), taille);
  }
}

TEST(Preparer, AjusterQuandRienNeTient) {
  DossierTemp d;
  Source(d / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 4.0, 0.5);
  const auto r = Executer({kCli, "preparer", "long.wav", "out.wav", "--ajuster", "--memoire", "8"},
                          d.Chemin());
  EXPECT_EQ(r.Code, 0);
  EXPECT_NE(r.Erreurs.find("même à 3001 Hz, le son ne tient pas"), std::string::npos) << r.Erreurs;
  EXPECT_EQ(LirePrepare(d / "out.wav").frequence, 3001u);
}

TEST(Preparer, ErreursSansRienEcrire) {
  DossierTemp d;
  Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.2, 0.5);
  essai::Ecrire(d / "texte.wav", Octets(3000, 'x'));
  struct Cas {
    std::vector<std::string> args;
    int code;
    std::string message;
  } cas[] = {
      {{"src.wav", "o.wav", "--frequence", "3000"}, 2, "fréquence refusée : 3000"},
      {{"src.wav", "o.wav", "--frequence", "35000"}, 2, "fréquence refusée : 35000"},
      {{"src.wav", "o.wav", "--frequence", "11k"}, 2, "fréquence refusée : 11k"},
      {{"src.wav", "o.wav", "--frequence"}, 2, "--frequence attend"},
      {{"src.wav", "o.wav", "--frequence", "8000", "--ajuster"}, 2, "s'excluent"},
      {{"src.wav", "o.wav", "--memoire", "27c99"}, 2, "type de mémoire inconnu"},
      {{"src.wav", "o.wav", "--bruit"}, 2, "option inconnue"},
      {{"src.wav"}, 2, "SOURCE et SORTIE.wav sont attendus"},
      {{"absent.wav", "o.wav"}, 1, "absent.wav : Aucun fichier ou dossier de ce type"},
      {{"texte.wav", "o.wav"}, 1, "texte.wav : format de son non reconnu"},
      {{"src.wav", "dossier/absent/o.wav"}, 1, "dossier/absent/o.wav : écriture impossible : "},
  };
  for (const auto& c : cas) {
    std::vector<std::string> ligne = {kCli, "preparer"};
    ligne.insert(ligne.end(), c.args.begin(), c.args.end());
    const auto r = Executer(ligne, d.Chemin());
    EXPECT_EQ(r.Code, c.code) << testing::PrintToString(c.args);
    EXPECT_NE(r.Erreurs.find(c.message), std::string::npos) << r.Erreurs;
    EXPECT_EQ(essai::Contenu(d.Chemin()), (std::vector<std::string>{"src.wav", "texte.wav"}));
  }
}

}  // namespace

namespace {

// Peak resident memory of a command, in KiB.
long PicMemoire(const std::vector<std::string>& args, const std::filesystem::path& dossier,
                int& code) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dossier.c_str()) != 0) ::_exit(126);
    const int nul = ::open("/dev/null", O_RDWR);
    ::dup2(nul, 0);
    ::dup2(nul, 1);
    ::dup2(nul, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int statut = 0;
  rusage usage{};
  ::wait4(pid, &statut, 0, &usage);
  code = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
  return usage.ru_maxrss;
}

void Tronquer(const std::filesystem::path& p, std::uintmax_t taille) {
  std::filesystem::resize_file(p, taille);
}

// Each fault of the input, from a tiny fixture made here.
TEST(Preparer, EntreesAbimees) {
  DossierTemp d;
  // A 16-bit WAV and a FLAC of one second, cut to a third.
  Source(d / "coupe.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, 1.0, 0.5);
  Tronquer(d / "coupe.wav", 44 + 2 * 5000);
  Source(d / "coupe.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16000, 1, 1.0, 0.5);
  Tronquer(d / "coupe.flac", std::filesystem::file_size(d / "coupe.flac") / 3);
  {
    SCOPED_TRACE("cut WAV");
    const auto r = Executer({kCli, "preparer", "coupe.wav", "w.wav"}, d.Chemin());
    EXPECT_EQ(r.Code, 0) << r.Erreurs;
    EXPECT_NE(r.Erreurs.find("s'arrête après 5000 trames alors que son en-tête en annonce 16000"),
              std::string::npos)
        << r.Erreurs;
    EXPECT_EQ(LirePrepare(d / "w.wav").nombre, 5000u);
  }
  {
    SCOPED_TRACE("cut FLAC");
    const auto r = Executer({kCli, "preparer", "coupe.flac", "f.wav"}, d.Chemin());
    EXPECT_EQ(r.Code, 0) << r.Erreurs;
    EXPECT_NE(r.Erreurs.find("alors que son en-tête en annonce 16000"), std::string::npos)
        << r.Erreurs;
    const Prepare p = LirePrepare(d / "f.wav");
    EXPECT_GT(p.nombre, 0u);
    EXPECT_LT(p.nombre, 16000u);
  }
  {
    SCOPED_TRACE("no samples");
    Source(d / "vide.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 2, 0.0, 0.5);
    const auto r = Executer({kCli, "preparer", "vide.wav", "v.wav", "--normaliser"}, d.Chemin());
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Erreurs.find("vide.wav : ne contient aucun échantillon ; rien n'a été écrit"),
              std::string::npos)
        << r.Erreurs;
    EXPECT_FALSE(std::filesystem::exists(d / "v.wav"));
  }
}

// NaN becomes silence, ±Inf full scale; the finite samples still get normalised.
// Values past full scale are clipped and counted.
TEST(Preparer, EchantillonsNonFinisEtEcretage) {
  DossierTemp d;
  const int flottant = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  std::vector<double> v(4000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 0.25f * std::sin(2 * M_PI * 440.0 * i / 8000);
  v[100] = std::nan("");
  v[200] = INFINITY;
  v[300] = -INFINITY;
  EcrireSon(d / "nan.wav", flottant, 8000, 1, v);
  const auto r = Executer({kCli, "preparer", "nan.wav", "n.wav", "--normaliser"}, d.Chemin());
  EXPECT_EQ(r.Code, 0) << r.Erreurs;
  EXPECT_NE(r.Erreurs.find("3 échantillons non finis remplacés"), std::string::npos) << r.Erreurs;
  const Prepare p = LirePrepare(d / "n.wav");
  ASSERT_EQ(p.nombre, 4000u);
  EXPECT_EQ(p.echantillons[100], 0x80);
  EXPECT_EQ(p.echantillons[200], 255);
  EXPECT_EQ(p.echantillons[300], 0);
  // The sine reaches full scale: it was not flattened by the infinite peak.
  EXPECT_GE(*std::max_element(p.echantillons.begin() + 400, p.echantillons.end()), 254);

  for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1.5f * std::sin(2 * M_PI * 440.0 * i / 8000);
  EcrireSon(d / "fort.wav", flottant, 8000, 1, v);
  const auto e = Executer({kCli, "preparer", "fort.wav", "e.wav"}, d.Chemin());
  EXPECT_EQ(e.Code, 0);
  EXPECT_NE(e.Erreurs.find(" échantillons écrêtés ("), std::string::npos) << e.Erreurs;

  // Finite magnitudes beyond any integer clip to their own side, each.
  std::fill(v.begin(), v.end(), 0.0);
  v[100] = 1e30, v[200] = -1e30, v[300] = 3e38;
  EcrireSon(d / "enorme.wav", flottant, 8000, 1, v);
  ASSERT_EQ(Executer({kCli, "preparer", "enorme.wav", "g.wav"}, d.Chemin()).Code, 0);
  const Prepare g = LirePrepare(d / "g.wav");
  ASSERT_EQ(g.nombre, 4000u);
  EXPECT_EQ(g.echantillons[100], 255);
  EXPECT_EQ(g.echantillons[200], 0);
  EXPECT_EQ(g.echantillons[300], 255);
}

// A 3 KB FLAC whose header claims 400 million frames: nothing is reserved by the
// claim, memory stays low, and the warning gives both counts.
TEST(Preparer, EnTeteMenteurMemoireBornee) {
  DossierTemp d;
  Source(d / "menteur.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16000, 1, 0.25, 0.5);
  std::fstream flac(d / "menteur.flac", std::ios::in | std::ios::out | std::ios::binary);
  // STREAMINFO: total samples in the low 4 bits of byte 21 and bytes 22 to 25.
  const unsigned char total[5] = {0x00, 0x17, 0xD7, 0x84, 0x00};  // 400,000,000
  flac.seekg(21);
  char octet = 0;
  flac.get(octet);
  flac.seekp(21);
  flac.put(static_cast<char>((octet & 0xF0) | total[0]));
  flac.write(reinterpret_cast<const char*>(total + 1), 4);
  flac.close();
  const auto r = Executer({kCli, "preparer", "menteur.flac", "m.wav", "--normaliser"}, d.Chemin());
  EXPECT_EQ(r.Code, 0) << r.Erreurs;
  EXPECT_NE(r.Erreurs.find("alors que son en-tête en annonce 400000000"), std::string::npos)
      << r.Erreurs;
  EXPECT_EQ(LirePrepare(d / "m.wav").nombre, 4000u);
  int code = -1;
  [[maybe_unused]] const long pic =
      PicMemoire({kCli, "preparer", "menteur.flac", "m2.wav", "--normaliser"}, d.Chemin(), code);
  EXPECT_EQ(code, 0);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(pic, 64 * 1024) << "KiB";
#endif
}

// On a real speech recording, the same task as sox's very high quality rate gives the
// same bytes within 1 LSB RMS (no dither on either side).
TEST(Preparer, CommeSoxRateV) {
  if (std::system("command -v sox >/dev/null") != 0) GTEST_SKIP() << "sox missing";
  DossierTemp d;
  // The demo at 11,025 Hz as 16-bit stereo 44.1 kHz, as a recording would come.
  const std::string demo = WAV2EPROM_DEMO;
  ASSERT_EQ(std::system(("sox '" + demo + "' -r 44100 -b 16 -c 2 '" + (d / "voix.wav").string() +
                         "' rate -v 44100")
                            .c_str()),
            0);
  ASSERT_EQ(std::system(("cd '" + d.Chemin().string() +
                         "' && sox -D voix.wav -r 8000 -c 1 -b 8 -e unsigned-integer sox.wav "
                         "remix - rate -v 8000")
                            .c_str()),
            0);
  ASSERT_EQ(
      Executer({kCli, "preparer", "voix.wav", "nous.wav", "--frequence", "8000"}, d.Chemin()).Code,
      0);
  const Prepare nous = LirePrepare(d / "nous.wav");
  const Prepare sox = LirePrepare(d / "sox.wav");
  ASSERT_EQ(nous.nombre, sox.nombre);
  double somme = 0;
  for (std::size_t i = 0; i < nous.echantillons.size(); ++i) {
    const double e = double(nous.echantillons[i]) - double(sox.echantillons[i]);
    somme += e * e;
  }
  EXPECT_LE(std::sqrt(somme / nous.nombre), 1.0);
}

}  // namespace

// The mix to mono gives, bit for bit, what a plain loop over each frame gives: the mean
// from zero in channel order (-0 becomes +0), NaN as silence, an infinity as full scale or
// silence, the peak of the finite samples. Blocks with and without non-finite values; a sum
// of finite values that overflows.
TEST(Preparer, MelangeCommeLaBoucleExacte) {
  const DossierTemp d;
  const std::size_t kBloc = 65536;
  std::mt19937 alea(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  const struct {
    const char* nom;
    int canaux;
    bool nonFinis;  // in the second block only
  } cas[] = {{"mono", 1, false},    {"mono non finis", 1, true},
             {"stereo", 2, false},  {"stereo non finis", 2, true},
             {"3 canaux", 3, true}, {"5.1", 6, false}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const auto canaux = static_cast<std::size_t>(c.canaux);
    const std::size_t trames = kBloc + 4000;
    std::vector<float> e(trames * canaux);
    for (float& x : e) x = u(alea);
    e[0] = -0.0f;
    for (std::size_t k = 0; k < canaux; ++k) e[5 * canaux + k] = -0.0f;
    e[7 * canaux] = 3e38f;  // with another 3e38, a finite sum that overflows (stereo and up)
    e[7 * canaux + canaux - 1] = 3e38f;
    if (c.nonFinis) {
      e[(kBloc + 10) * canaux] = std::nanf("");
      e[(kBloc + 11) * canaux] = INFINITY;
      e[(kBloc + 12) * canaux] = -INFINITY;
    }
    const auto chemin = d / "s.wav";
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = c.canaux;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(chemin.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, e.data(), static_cast<sf_count_t>(trames));
    sf_close(f);

    for (const bool infiniNul : {false, true}) {
      SourceMono source(chemin.string());
      ASSERT_TRUE(source.Ouverte()) << source.Erreur();
      std::vector<float> lu, bloc;
      while (source.Lire(bloc, kBloc, infiniNul) && !bloc.empty())
        lu.insert(lu.end(), bloc.begin(), bloc.end());
      std::vector<float> attendu(trames);
      std::int64_t nonFinis = 0;
      float crete = 0;
      for (std::size_t i = 0; i < trames; ++i) {
        float somme = 0;
        for (std::size_t k = 0; k < canaux; ++k) somme += e[i * canaux + k];
        float v = somme / static_cast<float>(canaux);
        if (std::isnan(v)) {
          v = 0;
          ++nonFinis;
        } else if (std::isinf(v)) {
          v = infiniNul ? 0.0f : std::copysign(1.0f, v);
          ++nonFinis;
        } else {
          crete = std::max(crete, std::fabs(v));
        }
        attendu[i] = v;
      }
      ASSERT_EQ(lu.size(), trames);
      std::size_t differents = 0;
      for (std::size_t i = 0; i < trames; ++i)
        differents +=
            std::bit_cast<std::uint32_t>(lu[i]) != std::bit_cast<std::uint32_t>(attendu[i]);
      EXPECT_EQ(differents, 0u) << "infiniNul " << infiniNul;
      EXPECT_EQ(source.NonFinis(), nonFinis);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(source.Crete()), std::bit_cast<std::uint32_t>(crete));
      if (c.canaux > 1) {
        EXPECT_GT(nonFinis, 0) << "the overflowing sum";
      }
    }
  }
}

namespace {

bool Ffmpeg() {
  return std::system("command -v ffmpeg >/dev/null") == 0;
}

// `source` re-encoded by ffmpeg into `cible` with the given codec options.
void Encoder(const DossierTemp& d, const std::string& source, const std::string& cible,
             const std::string& options) {
  const std::string ligne = "cd '" + d.Chemin().string() + "' && ffmpeg -loglevel error -y -i " +
                            source + " " + options + " " + cible;
  ASSERT_EQ(std::system(ligne.c_str()), 0) << ligne;
}

// The rate a sound's header declares, from which the page has the browser decode it:
// wherever the header is (an MP4's index at its end or at its start, a long ID3 tag
// before the first MP3 frame), and 0 for what declares none.
TEST(Preparer, FrequenceDeLEnTete) {
  if (!Ffmpeg()) GTEST_SKIP() << "ffmpeg missing";
  DossierTemp d;
  Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0.5, 0.5);
  const struct {
    const char* Nom;
    std::string Options;
    std::uint32_t Frequence;
  } kCas[] = {
      {"a.mp3", "-ar 22050", 22050},
      {"id3.mp3", "-ar 16000 -metadata title=" + std::string(3000, 'x'), 16000},
      {"mpeg1.mp3", "-ar 32000", 32000},
      {"fin.m4a", "-c:a aac -ar 44100", 44100},
      {"debut.m4a", "-c:a aac -ar 16000 -movflags +faststart", 16000},
      {"alac.m4a", "-c:a alac -ar 48000", 48000},
      {"a.aac", "-c:a aac -ar 11025 -f adts", 11025},
      {"a.flac", "-ar 32000", 32000},
      {"a.ogg", "-c:a libvorbis -ar 24000", 24000},
      {"a.opus", "-c:a libopus -ar 24000", 48000},  // Opus decodes at 48000 Hz
      {"a.webm", "-c:a libopus", 0},                // no header this reads
  };
  for (const auto& c : kCas) {
    Encoder(d, "src.wav", c.Nom, c.Options);
    EXPECT_EQ(eprom::FrequenceDuSon((d / c.Nom).string()), c.Frequence) << c.Nom;
  }
  std::ofstream(d / "notes.mp3") << "ce n'est pas un son\n";
  for (const char* nom : {"src.wav", "notes.mp3", "absent.mp3"})
    EXPECT_EQ(eprom::FrequenceDuSon((d / nom).string()), 0u) << nom;
}

// What libsndfile does not read goes through FFmpeg: a lossless ALAC gives the WAV's own
// bytes, lossy codecs the same length within a codec frame; libsndfile's formats never
// load FFmpeg (its libraries cost 50 ms at start).
TEST(Preparer, CeQueLibsndfileNeLitPasParFfmpeg) {
  if (!Ffmpeg()) GTEST_SKIP() << "ffmpeg missing";
  DossierTemp d;
  Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 1.0, 0.5);
  Encoder(d, "src.wav", "alac.m4a", "-c:a alac");
  Encoder(d, "src.wav", "aac.m4a", "-c:a aac -b:a 96k");
  Encoder(d, "src.wav", "opus.webm", "-c:a libopus");
  Encoder(d, "src.wav", "wma.wma", "-c:a wmav2");
  const std::vector<std::string> options = {"--frequence", "8000", "--normaliser"};
  const auto preparer = [&](const std::string& source, const std::string& sortie) {
    std::vector<std::string> ligne = {kCli, "preparer", source, sortie};
    ligne.insert(ligne.end(), options.begin(), options.end());
    return Executer(ligne, d.Chemin());
  };
  ASSERT_EQ(preparer("src.wav", "wav.wav").Code, 0);
  const Prepare wav = LirePrepare(d / "wav.wav");
  for (const char* source : {"alac.m4a", "aac.m4a", "opus.webm", "wma.wma"}) {
    SCOPED_TRACE(source);
    const auto r = preparer(source, "out.wav");
    ASSERT_EQ(r.Code, 0) << r.Erreurs;
    EXPECT_EQ(r.Erreurs, "");
    const Prepare p = LirePrepare(d / "out.wav");
    EXPECT_EQ(p.frequence, 8000u);
    if (std::string(source) == "alac.m4a") {
      EXPECT_EQ(p.echantillons, wav.echantillons);
    } else {
      EXPECT_NEAR(p.nombre, 8000.0, 8000 * 2048.0 / 44100) << "within two codec frames";
      PasseLaConversion(d, "out.wav");
    }
  }
  // Damage in the middle of the AAC stream: what comes before it is kept, and said.
  Octets abime = essai::Lire(d / "aac.m4a");
  const auto mdat =
      std::search(abime.begin(), abime.end(), std::begin("mdat"), std::begin("mdat") + 4) -
      abime.begin();
  ASSERT_LT(static_cast<std::size_t>(mdat) + 4200, abime.size());
  std::fill(abime.begin() + mdat + 4000, abime.begin() + mdat + 4200, 0x55);
  essai::Ecrire(d / "abime.m4a", abime);
  const auto r = preparer("abime.m4a", "abime.wav");
  EXPECT_EQ(r.Code, 0) << r.Erreurs;
  const Prepare p = LirePrepare(d / "abime.wav");
  EXPECT_GT(p.nombre, 0u);
  EXPECT_LT(p.nombre, 8000u);
  // The frames said are those the output was made of: round(N × 8000 / 44100) samples.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.Erreurs, m,
                               std::regex("wav2eprom-cli preparer : attention : abime\\.m4a "
                                          "s'arrête après ([0-9]+) trames \\(fichier son mal "
                                          "formé\\) ; la sortie contient ce qui a été lu\n")))
      << r.Erreurs;
  EXPECT_EQ((2 * std::stoull(m[1]) * 8000 + 44100) / (2 * 44100), p.nombre);
  // A file that neither reads; a cut M4A, whose index is at its end.
  const Octets m4a = essai::Lire(d / "aac.m4a");
  essai::Ecrire(d / "coupe.m4a", Octets(m4a.begin(), m4a.begin() + m4a.size() / 2));
  essai::Ecrire(d / "texte.m4a", Octets(3000, 'x'));
  for (const char* source : {"coupe.m4a", "texte.m4a"}) {
    const auto r = preparer(source, "rien.wav");
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Erreurs,
              "wav2eprom-cli preparer : " + std::string(source) + " : format de son non reconnu\n");
    EXPECT_FALSE(std::filesystem::exists(d / "rien.wav"));
  }
}

// 16 kHz mono: silence with a hiss at 0.5 % of the peak, `sons` seconds of a tone, then
// silence again; the frames, in ±1.
std::vector<double> SilenceSonSilence(double avant, double sons, double apres) {
  const int f = 16000;
  std::vector<double> t;
  std::mt19937 alea(3);
  std::uniform_real_distribution<double> souffle(-0.0025, 0.0025);
  for (int i = 0; i < avant * f; ++i) t.push_back(souffle(alea));
  for (int i = 0; i < sons * f; ++i) t.push_back(0.5 * std::sin(2 * M_PI * 440.0 * i / f));
  for (int i = 0; i < apres * f; ++i) t.push_back(souffle(alea));
  return t;
}

// --rogner keeps the blocks of 256 frames from the first to the last that reach 1 % of the
// peak, with 0.1 s (1600 frames) each side: the output is the preparation of those frames
// alone, whatever the other options and the passes they need.
TEST(Preparer, RognerGardeLeSonEtUnDixiemeDeSeconde) {
  DossierTemp d;
  const std::vector<double> t = SilenceSonSilence(1.0, 1.0, 1.0);
  EcrireSon(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, t);
  // The tone spans frames 16000 to 31999: blocks 62 to 124, so frames 15872 - 1600 to
  // 32000 + 1600.
  EcrireSon(d / "coupe.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1,
            std::vector<double>(t.begin() + 14272, t.begin() + 33600));
  const std::vector<std::vector<std::string>> reglages = {
      {},
      {"--frequence", "8000"},
      {"--ajuster", "--memoire", "8"},
      {"--normaliser"},
      {"--frequence", "11025", "--normaliser", "--tramage"}};
  for (const auto& options : reglages) {
    SCOPED_TRACE(testing::PrintToString(options));
    std::vector<std::string> rogne = {kCli, "preparer", "src.wav", "rogne.wav", "--rogner"};
    std::vector<std::string> coupe = {kCli, "preparer", "coupe.wav", "coupe8.wav"};
    rogne.insert(rogne.end(), options.begin(), options.end());
    coupe.insert(coupe.end(), options.begin(), options.end());
    const auto r = Executer(rogne, d.Chemin());
    ASSERT_EQ(r.Code, 0) << r.Erreurs;
    ASSERT_EQ(Executer(coupe, d.Chemin()).Code, 0);
    EXPECT_EQ(Lignes(r.Sortie).at(0), "Silence rogné : 0,892 s au début, 0,900 s à la fin");
    EXPECT_EQ(essai::Lire(d / "rogne.wav"), essai::Lire(d / "coupe8.wav"));
  }
  // Nothing to cut: a sound from end to end, and silence throughout (all kept).
  EcrireSon(d / "plein.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1,
            SilenceSonSilence(0, 1.0, 0));
  EcrireSon(d / "muet.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1,
            std::vector<double>(8000, 0.0));
  for (const char* source : {"plein.wav", "muet.wav"}) {
    const auto r = Executer({kCli, "preparer", source, "o.wav", "--rogner"}, d.Chemin());
    ASSERT_EQ(r.Code, 0) << r.Erreurs;
    EXPECT_EQ(Lignes(r.Sortie).at(0), "Silence rogné : 0,000 s au début, 0,000 s à la fin");
  }
}

// Below -3 dBFS without --normaliser, the gain it would bring is said; never with it, nor
// for a loud sound or silence.
TEST(Preparer, CeQueNormaliserGagnerait) {
  DossierTemp d;
  const struct {
    double amplitude;
    std::vector<std::string> options;
    std::string avis;
  } cas[] = {
      {0.25, {}, "la crête n'est qu'à -12,0 dBFS ; --normaliser gagnerait 12,0 dB"},
      {0.25, {"--tramage"}, "la crête n'est qu'à -11,8 dBFS ; --normaliser gagnerait 11,6 dB"},
      {0.5, {}, "la crête n'est qu'à -6,0 dBFS ; --normaliser gagnerait 6,0 dB"},
      {0.25, {"--normaliser"}, ""},
      {0.8, {}, ""},
      {0.0, {}, ""},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(std::to_string(c.amplitude) + testing::PrintToString(c.options));
    Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 0.5, c.amplitude);
    std::vector<std::string> ligne = {kCli, "preparer", "src.wav", "o.wav"};
    ligne.insert(ligne.end(), c.options.begin(), c.options.end());
    const auto r = Executer(ligne, d.Chemin());
    ASSERT_EQ(r.Code, 0);
    EXPECT_EQ(r.Erreurs, c.avis.empty() ? ""
                                        : "wav2eprom-cli preparer : attention : " + c.avis +
                                              " sur le bruit de la puce\n");
  }
}

}  // namespace

namespace {

// `texte` with every occurrence of `de` replaced by `par`.
std::string Remplacer(std::string texte, const std::string& de, const std::string& par) {
  for (std::size_t i = texte.find(de); i != std::string::npos; i = texte.find(de, i + par.size()))
    texte.replace(i, de.size(), par);
  return texte;
}

// --preparer does in one lot what preparer --ajuster, then the converter, do in two: the
// same prepared WAV beside the same image files, the same report after preparer's line.
TEST(Preparer, EnUneCommandeCommeEnDeux) {
  const struct {
    std::vector<std::string> une, preparer, convertir;
  } cas[] = {
      {{"--preparer", "--memoire", "27c64", "--normaliser", "--hex"},
       {"--memoire", "27c64", "--ajuster", "--normaliser"},
       {"--memoire", "27c64", "--hex"}},
      {{"--preparer", "--frequence", "8000", "--rogner", "--tramage", "--srec", "--sans-silence"},
       {"--frequence", "8000", "--rogner", "--tramage"},
       {"--srec", "--sans-silence"}},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::PrintToString(c.une));
    DossierTemp une, deux;
    for (const DossierTemp* d : {&une, &deux})
      EcrireSon(*d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 2,
                SilenceSonSilence(0.3, 1.0, 0.3));
    const std::string nom =
        std::string("src-") + (c.une[2] == "27c64" ? "27c64" : "27c512") + ".wav";
    std::vector<std::string> ligne = {kCli};
    ligne.insert(ligne.end(), c.une.begin(), c.une.end());
    ligne.push_back("src.wav");
    const auto r = Executer(ligne, une.Chemin());
    ASSERT_EQ(r.Code, 0) << r.Erreurs;

    ligne = {kCli, "preparer", "src.wav", nom};
    ligne.insert(ligne.end(), c.preparer.begin(), c.preparer.end());
    const auto p = Executer(ligne, deux.Chemin());
    ASSERT_EQ(p.Code, 0) << p.Erreurs;
    ligne = {kCli, nom};
    ligne.insert(ligne.end(), c.convertir.begin(), c.convertir.end());
    const auto v = Executer(ligne, deux.Chemin());
    ASSERT_EQ(v.Code, 0) << v.Erreurs;

    EXPECT_EQ(essai::Contenu(une.Chemin()), essai::Contenu(deux.Chemin()));
    for (const std::string& f : essai::Contenu(une.Chemin())) {
      SCOPED_TRACE(f);
      EXPECT_EQ(essai::Lire(une / f), essai::Lire(deux / f));
    }
    EXPECT_EQ(r.Sortie,
              p.Sortie + Remplacer(v.Sortie, deux.Chemin().string(), une.Chemin().string()));
    EXPECT_EQ(r.Erreurs,
              Remplacer(p.Erreurs + v.Erreurs, "wav2eprom-cli preparer :", "wav2eprom-cli :"));
  }
}

// Whatever fails, nothing is written and the earlier files stay; the usage errors are said
// before anything is read.
TEST(Preparer, EnUneCommandeRienOuTout) {
  DossierTemp d;
  Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0.5, 0.5);
  Source(d / "bref.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 0.02, 0.5);
  essai::Ecrire(d / "texte.m4a", Octets(3000, 'x'));
  essai::Ecrire(d / "EPROM.BIN", Octets(10, 1));
  std::filesystem::create_symlink("src.wav", d / "src-27c512.wav");
  const struct {
    std::vector<std::string> args;
    int code;
    std::string erreur;  // the last line
  } cas[] = {
      {{"--normaliser", "src.wav"},
       2,
       "wav2eprom-cli : --frequence, --ajuster, --normaliser, --tramage et --rogner vont avec "
       "--preparer"},
      {{"--preparer", "--frequence", "8000", "--ajuster", "src.wav"},
       2,
       "wav2eprom-cli : --frequence et --ajuster s'excluent"},
      {{"--preparer", "--frequence", "50000", "src.wav"},
       2,
       "wav2eprom-cli : fréquence refusée : 50000 (de 3001 à 34999 Hz)"},
      {{"--preparer", "--memoire", "27c64", "--apercu", "src-27c64.wav", "src.wav"},
       2,
       "wav2eprom-cli : --apercu ne peut pas désigner src-27c64.wav"},
      {{"--preparer", "texte.m4a"}, 1, "wav2eprom-cli : texte.m4a : format de son non reconnu"},
      {{"--preparer", "absent.wav"},
       1,
       "wav2eprom-cli : absent.wav : Aucun fichier ou dossier de ce type"},
      {{"--preparer", "--frequence", "8000", "bref.wav"},
       1,
       "wav2eprom-cli : bref-27c512.wav : trop court : 204 octets, moins de 1 ko ; rien n'a été "
       "écrit"},
  };
  const auto avant = essai::Contenu(d.Chemin());
  for (const auto& c : cas) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> ligne = {kCli};
    ligne.insert(ligne.end(), c.args.begin(), c.args.end());
    const auto r = Executer(ligne, d.Chemin());
    EXPECT_EQ(r.Code, c.code);
    ASSERT_FALSE(r.Erreurs.empty());
    const auto lignes = Lignes(r.Erreurs);
    EXPECT_EQ(c.code == 2 ? lignes.at(lignes.size() - 2) : lignes.back(), c.erreur) << r.Erreurs;
    EXPECT_EQ(essai::Contenu(d.Chemin()), avant);
    EXPECT_EQ(essai::Lire(d / "EPROM.BIN"), Octets(10, 1));
  }
  // A link where the prepared WAV goes is replaced, never written through.
  const Octets source = essai::Lire(d / "src.wav");
  ASSERT_EQ(Executer({kCli, "--preparer", "src.wav"}, d.Chemin()).Code, 0);
  EXPECT_FALSE(std::filesystem::is_symlink(d / "src-27c512.wav"));
  EXPECT_EQ(essai::Lire(d / "src.wav"), source);
}

// From a phone's M4A to the chip's files in one command.
TEST(Preparer, EnUneCommandeDepuisUnM4a) {
  if (!Ffmpeg()) GTEST_SKIP() << "ffmpeg missing";
  DossierTemp d;
  Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 2.0, 0.3);
  Encoder(d, "src.wav", "memo.m4a", "-c:a aac");
  const auto r = Executer({kCli, "--preparer", "--memoire", "27c256", "memo.m4a"}, d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  EXPECT_EQ(essai::Contenu(d.Chemin()),
            (std::vector<std::string>{"EPROM.BIN", "EPROM.WAV", "memo-27c256.wav", "memo.m4a",
                                      "src.wav"}));
  EXPECT_EQ(essai::Lire(d / "EPROM.BIN").size(), 32768u);
  EXPECT_NE(r.Sortie.find("remplie à 100,0 %\n\nAnalyse du fichier " +
                          (d / "memo-27c256.wav").string() + " :\n"),
            std::string::npos)
      << r.Sortie;
  EXPECT_NE(r.Erreurs.find("--normaliser gagnerait"), std::string::npos);
}

}  // namespace

namespace {

// --progression, for the window: one line per percent reached, in order, ending at 100 %,
// whatever stderr is; the summary on stdout as always.
TEST(Preparer, ProgressionEnLignes) {
  DossierTemp d;
  Source(d / "src.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 3.0, 0.9);
  const auto r =
      Executer({kCli, "preparer", "src.wav", "o.wav", "--ajuster", "--normaliser", "--progression"},
               d.Chemin());
  ASSERT_EQ(r.Code, 0) << r.Erreurs;
  const auto lignes = Lignes(r.Erreurs);
  ASSERT_GE(lignes.size(), 3u);
  int avant = -1;
  for (const std::string& l : lignes) {
    ASSERT_EQ(l.rfind("préparation : ", 0), 0u) << l;
    ASSERT_EQ(l.substr(l.size() - 2), " %") << l;
    const int n = std::stoi(l.substr(std::string("préparation : ").size()));
    EXPECT_GT(n, avant) << l;
    avant = n;
  }
  EXPECT_EQ(lignes.back(), "préparation : 100 %");
  EXPECT_EQ(Lignes(r.Sortie).size(), 1u);
}

}  // namespace

namespace {

// One libsoxr over the whole input, fed as preparer feeds it, tail included.
std::vector<float> SoxrEntier(double entree, double sortie, const std::vector<float>& x) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
  const soxr_runtime_spec_t r = soxr_runtime_spec(1);
  soxr_error_t e = nullptr;
  const soxr_t s = soxr_create(entree, sortie, 1, &e, &io, &q, &r);
  std::vector<float> y(static_cast<std::size_t>(x.size() * sortie / entree) + 100000);
  std::size_t pris = 0, rendus = 0;
  while (pris < x.size()) {
    std::size_t i = 0, o = 0;
    soxr_process(s, x.data() + pris, std::min<std::size_t>(65536, x.size() - pris), &i,
                 y.data() + rendus, y.size() - rendus, &o);
    pris += i, rendus += o;
  }
  for (std::size_t o = 1; o > 0; rendus += o)
    soxr_process(s, nullptr, 0, nullptr, y.data() + rendus, y.size() - rendus, &o);
  soxr_delete(s);
  y.resize(rendus);
  return y;
}

}  // namespace

namespace {

// What the resampler gives for `x`, fed in preparer's blocks, on the cores this thread may
// use.
std::vector<float> EnMorceaux(std::uint32_t entree, std::uint32_t sortie,
                              const std::vector<float>& x) {
  Reechantillonneur r(entree, sortie);
  std::vector<float> y, bloc;
  for (std::size_t k = 0; k < x.size(); k += 65536) {
    r.Traiter(std::span<const float>(x).subspan(k, std::min<std::size_t>(65536, x.size() - k)),
              bloc);
    y.insert(y.end(), bloc.begin(), bloc.end());
  }
  r.Finir(bloc);
  y.insert(y.end(), bloc.begin(), bloc.end());
  return y;
}

}  // namespace

// In pieces, the resampler gives what one libsoxr over the whole gives, to float rounding
// at the cuts, and as many samples; on one core, the same bits as on all. The rates whose
// ratio libsoxr takes as irrational have no period and are not cut. 3.3 times the length
// from which pieces are cut.
TEST(Preparer, MorceauxCommeUnSeulSoxr) {
  const struct {
    std::uint32_t entree, sortie;
    bool coupe;
  } cas[] = {{44100, 8000, true},  {48000, 11025, true}, {8000, 16000, true},
             {44100, 11025, true}, {22050, 3001, false}, {96000, 34999, false}};
  std::mt19937 alea(3);
  std::uniform_real_distribution<float> u(-0.9f, 0.9f);
  // Loud noise, with stretches of silence where the pieces' errors would stand out.
  std::vector<float> x(Reechantillonneur::kSeuil * 33 / 10);
  for (std::size_t k = 0; k < x.size(); ++k) x[k] = k / 300000 % 2 ? 0.0f : u(alea);
  cpu_set_t tous, un;
  ASSERT_EQ(::sched_getaffinity(0, sizeof tous, &tous), 0);
  CPU_ZERO(&un);
  CPU_SET(::sched_getcpu(), &un);
  for (const auto& c : cas) {
    SCOPED_TRACE(std::to_string(c.entree) + " -> " + std::to_string(c.sortie));
    EXPECT_EQ(Reechantillonneur::Decoupage(c.entree, c.sortie).Periode != 0, c.coupe);
    const std::vector<float> y = EnMorceaux(c.entree, c.sortie, x);
    const std::vector<float> attendu = SoxrEntier(c.entree, c.sortie, x);
    ASSERT_EQ(y.size(), attendu.size());
    float ecart = 0;
    for (std::size_t k = 0; k < y.size(); ++k)
      ecart = std::max(ecart, std::fabs(y[k] - attendu[k]));
    EXPECT_LE(ecart, 1e-6f);
    ASSERT_EQ(::sched_setaffinity(0, sizeof un, &un), 0);
    const std::vector<float> seul = EnMorceaux(c.entree, c.sortie, x);
    ASSERT_EQ(::sched_setaffinity(0, sizeof tous, &tous), 0);
    ASSERT_EQ(seul.size(), y.size());
    EXPECT_EQ(std::memcmp(seul.data(), y.data(), y.size() * sizeof(float)), 0) << "bit for bit";
  }
}

// On one core or on all of them, preparer gives the same bytes: rates cut into pieces
// and not, speech, noise, a tone and a click in silence, plain; speech normalised and
// dithered too.
TEST(Preparer, MemesOctetsSurUnCoeurOuTous) {
  DossierTemp d;
  const Octets demo = essai::Lire(WAV2EPROM_DEMO);
  const std::pair<std::uint32_t, std::uint32_t> paires[] = {
      {44100, 8000}, {48000, 11025}, {22050, 3001}, {96000, 34999}, {8000, 16000}};
  std::mt19937 alea(5);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  for (const auto& [entree, sortie] : paires) {
    // Past the length from which pieces are cut: three pieces.
    const std::size_t n = Reechantillonneur::kSeuil * 13 / 10;
    const struct {
      const char* nom;
      std::function<double(std::size_t)> son;
    } sources[] = {
        {"voix", [&](std::size_t i) { return (demo[44 + i % (demo.size() - 44)] - 128) / 128.0; }},
        {"bruit", [&](std::size_t) { return u(alea); }},
        {"ton", [&](std::size_t i) { return 0.7 * std::sin(2 * M_PI * 997.0 * i / entree); }},
        {"clic", [&](std::size_t i) { return i == n / 2 ? 0.9 : 0.0; }},
    };
    for (const auto& s : sources) {
      const std::string nom = std::string(s.nom) + std::to_string(entree) + ".wav";
      std::vector<double> trames(n);
      for (std::size_t i = 0; i < n; ++i) trames[i] = s.son(i);
      EcrireSon(d / nom, SF_FORMAT_WAV | SF_FORMAT_PCM_16, static_cast<int>(entree), 1, trames);
      const bool voix = std::string(s.nom) == "voix";
      for (const std::vector<std::string>& options :
           {std::vector<std::string>{}, {"--normaliser"}, {"--tramage"}}) {
        if (!voix && !options.empty()) continue;
        SCOPED_TRACE(nom + " -> " + std::to_string(sortie) + " " + testing::PrintToString(options));
        std::vector<std::string> args = {kCli,         "preparer",    nom,
                                         "sortie.wav", "--frequence", std::to_string(sortie)};
        args.insert(args.end(), options.begin(), options.end());
        const auto un = Executer(args, d.Chemin(), [] {
          cpu_set_t c;
          CPU_ZERO(&c);
          CPU_SET(static_cast<int>(::sched_getcpu()), &c);
          if (::sched_setaffinity(0, sizeof c, &c) != 0) ::_exit(125);
        });
        ASSERT_EQ(un.Code, 0) << un.Erreurs;
        const Octets octets = essai::Lire(d / "sortie.wav");
        const auto tous = Executer(args, d.Chemin());
        ASSERT_EQ(tous.Code, 0) << tous.Erreurs;
        EXPECT_EQ(un.Sortie, tous.Sortie);
        EXPECT_EQ(un.Erreurs, tous.Erreurs);
        EXPECT_TRUE(octets == essai::Lire(d / "sortie.wav"));
      }
    }
  }
}
