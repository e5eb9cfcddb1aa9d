// wav2eprom-cli preparer on sources made here with libsndfile.
#include <sndfile.h>

#include <cmath>

#include <gtest/gtest.h>

#include "outils.h"

namespace {

using essai::DossierTemp;
using essai::Executer;
using essai::Octets;

const std::string kCli = WAV2EPROM_CLI;

// A sine of `amplitude` (0..1) at 440 Hz, in the given libsndfile format.
void Source(const std::filesystem::path& p, int format, int frequence, int canaux, double secondes,
            double amplitude) {
  SF_INFO info{};
  info.samplerate = frequence;
  info.channels = canaux;
  info.format = format;
  SNDFILE* f = sf_open(p.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  const auto n = static_cast<std::size_t>(secondes * frequence);
  std::vector<double> trames(n * static_cast<std::size_t>(canaux));
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < canaux; ++c)
      trames[i * canaux + c] = amplitude * std::sin(2 * M_PI * 440.0 * i / frequence);
  sf_writef_double(f, trames.data(), static_cast<sf_count_t>(n));
  sf_close(f);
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
      {{"absent.wav", "o.wav"}, 1, "impossible de lire absent.wav"},
      {{"texte.wav", "o.wav"}, 1, "impossible de lire texte.wav"},
      {{"src.wav", "dossier/absent/o.wav"}, 1, "impossible d'écrire"},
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
