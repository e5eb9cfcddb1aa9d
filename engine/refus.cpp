#include "refus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <string_view>
#include <vector>

#include "lecture.h"
#include "octets.h"
#include "raisons.h"
#include "selection.h"
#include "valeurs.h"

namespace eprom {

namespace {

// The reason the file cannot be taken, from the system; `sinon` when it can be after all.
std::string RaisonOuverture(const std::string& chemin, const char* sinon) {
  const Descripteur f = OuvrirOrdinaire(chemin);
  if (!f) return PourquoiPasOuvert();
  return sinon;
}

std::string RaisonLecture(const std::string& chemin) {
  const Descripteur f = OuvrirOrdinaire(chemin);
  if (!f) return RaisonOuverture(chemin, "ouverture impossible");
  std::vector<std::uint8_t> bloc(1 << 16);
  for (;;) {
    const ssize_t n = ::read(f.Fd(), bloc.data(), bloc.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "erreur de lecture : " + RaisonSysteme(errno);
    if (n == 0) return "le fichier n'a pas pu être lu en entier (il a changé pendant la lecture ?)";
  }
}

void Ajouter(std::string& s, const std::string& phrase) {
  s += (s.empty() ? "" : ", ") + phrase;
}

// A format tag other than plain PCM (1).
std::string Codage(std::uint16_t format) {
  switch (format) {
    case 3:
      return "en virgule flottante (PCM entier attendu)";
    case 0xFFFE:
      return "au format WAV étendu (WAVE_FORMAT_EXTENSIBLE, PCM simple attendu)";
    default:
      return "codé ou compressé (format " + std::to_string(format) + ", PCM attendu)";
  }
}

bool Debute(std::span<const std::uint8_t> t, std::size_t a, std::string_view tag) {
  return t.size() >= a + tag.size() &&
         std::equal(tag.begin(), tag.end(), t.begin() + static_cast<std::ptrdiff_t>(a),
                    [](char c, std::uint8_t o) { return static_cast<std::uint8_t>(c) == o; });
}

// The kinds of sound known by their tags at fixed places, that preparer reads: the first
// tag, and a second one that must come with it when the first is not enough. The first
// row that matches names the sound.
struct Marque {
  const char* Genre;
  std::size_t Position;
  std::string_view Tag;
  std::size_t PositionAussi = 0;
  std::string_view Aussi = {};
};
constexpr Marque kMarques[] = {
    {"MP3", 0, "ID3"},
    {"Ogg Opus", 0, "OggS", 28, "OpusHead"},  // after the Ogg page header
    {"Ogg Vorbis", 0, "OggS", 28, "\x01vorbis"},
    {"Ogg FLAC", 0, "OggS", 28,
     "\x7F"
     "FLAC"},
    {"FLAC", 0, "fLaC"},
    {"3GP", 4, "ftyp", 8, "3gp"},
    {"MP4 ou M4A", 4, "ftyp"},
    {"AIFF", 0, "FORM", 8, "AIFF"},
    {"AIFF", 0, "FORM", 8, "AIFC"},
    {"CAF", 0, "caff"},
    {"WebM ou Matroska", 0, "\x1A\x45\xDF\xA3"},
    {"WavPack", 0, "wvpk"},
    {"AMR", 0, "#!AMR"},
    {"WMA", 0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"},
    {"WAV RF64", 0, "RF64", 8, "WAVE"},
};

// The kind of sound that a file's first bytes show, one that preparer reads; empty when
// they show none that is sure.
std::string Genre(std::span<const std::uint8_t> t) {
  // MPEG audio layer III, and AAC in ADTS frames: the sync word, then a valid header.
  if (t.size() >= 4 && t[0] == 0xFF && (t[1] & 0xE0) == 0xE0) {
    if ((t[1] & 0x06) == 0x02 && (t[2] >> 4) != 0xF && ((t[2] >> 2) & 3) != 3) return "MP3";
    if ((t[1] & 0xF6) == 0xF0) return "AAC";
  }
  for (const Marque& m : kMarques)
    if (Debute(t, m.Position, m.Tag) && Debute(t, m.PositionAussi, m.Aussi)) return m.Genre;
  return {};
}

// What the first bytes say, for a refusal at the analysis.
Refus RefusAnalyse(const std::string& chemin, std::uint32_t erreurs) {
  std::array<std::uint8_t, 263> t{};
  const Descripteur f = OuvrirOrdinaire(chemin);
  std::uint64_t lu = 0;
  if (!f || !LireTout(f.Fd(), t.data(), t.size(), lu))
    return {RaisonOuverture(chemin, "illisible"), false};
  const bool riffWave = EstTag(t, 0, "RIFF") && EstTag(t, 8, "WAVE");
  if (!riffWave) {
    const std::string genre = Genre(std::span(t).first(static_cast<std::size_t>(lu)));
    if (!genre.empty()) return {"ce n'est pas un fichier WAV mais un son " + genre, true};
    return {"ce n'est pas un fichier WAV (il ne commence pas par « RIFF » « WAVE »)"};
  }
  Refus r;
  if (erreurs & bits::kWaveFmt) {
    Ajouter(r.Raison, "son bloc « fmt » ne suit pas l'en-tête");
    r.APreparer = true;
  }
  if (!(erreurs & bits::kWaveFmt)) {
    const std::uint16_t format = Lire16(t, 20), canaux = Lire16(t, 22);
    const std::uint16_t bitsParEch = Lire16(t, 34);
    const std::uint32_t frequence = Lire32(t, 24);
    if ((erreurs & bits::kPcmMono) && format != 1) Ajouter(r.Raison, Codage(format));
    if ((erreurs & bits::kPcmMono) && canaux != 1)
      Ajouter(r.Raison, std::to_string(canaux) + " canaux (mono attendu)");
    // The analysis compares the byte rate with the sample rate.
    if ((erreurs & bits::k8Bits) && bitsParEch != 8)
      Ajouter(r.Raison, "en " + std::to_string(bitsParEch) + " bits (8 attendus)");
    else if ((erreurs & bits::k8Bits) && canaux == 1)
      Ajouter(r.Raison, "son en-tête annonce " + std::to_string(Lire32(t, 28)) +
                            " octets par seconde pour " + std::to_string(frequence) + " Hz");
    if (erreurs & bits::kFrequence)
      Ajouter(r.Raison, "échantillonné à " + std::to_string(frequence) + " Hz (de " +
                            std::to_string(kFrequenceMin) + " à " + std::to_string(kFrequenceMax) +
                            " Hz attendus)");
    r.APreparer = r.APreparer || !r.Raison.empty();
  }
  if (erreurs & bits::kDonnees)
    Ajouter(r.Raison, "aucun bloc « data » dans ses 256 premiers octets");
  if (erreurs & bits::kNombre)
    Ajouter(r.Raison, "tronqué : son bloc « data » dépasse la fin du fichier");
  if (r.Raison.empty()) r.Raison = "refusé à l'analyse";
  return r;
}

}  // namespace

Refus RefusSource(const std::string& chemin, std::uint32_t erreurs) {
  if (erreurs & bits::kAucuneSelection) {
    if (CheminReserve(chemin))
      return {"un nom qui contient EPROM.WAV est réservé à l'aperçu que la conversion écrit"};
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0) return {RaisonSysteme(errno)};
    if (S_ISDIR(st.st_mode)) return {RaisonSysteme(EISDIR)};
    return {"refusé comme source"};
  }
  if (erreurs & bits::kOuverture) return {RaisonOuverture(chemin, "ouverture impossible")};
  if (erreurs & bits::kTropPetit) {
    struct stat st {};
    const std::string taille =
        ::stat(chemin.c_str(), &st) == 0 ? std::to_string(st.st_size) + " octets, " : std::string();
    return {"trop petit (" + taille + "moins de 1 ko)"};
  }
  if (erreurs & bits::kMemoire) return {"trop grand pour être chargé en mémoire"};
  if (erreurs & bits::kLecture) return {RaisonLecture(chemin)};
  return RefusAnalyse(chemin, erreurs);
}

}  // namespace eprom
