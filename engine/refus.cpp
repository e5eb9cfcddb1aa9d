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

// --- the rate a header declares ---

std::uint32_t Gros32(std::span<const std::uint8_t> o, std::size_t pos) {
  return std::uint32_t{o[pos]} << 24 | std::uint32_t{o[pos + 1]} << 16 |
         std::uint32_t{o[pos + 2]} << 8 | std::uint32_t{o[pos + 3]};
}

// All of `b` from `position`; false when the file ends before.
bool LireA(int fd, std::uint64_t position, std::span<std::uint8_t> b) {
  for (std::size_t fait = 0; fait < b.size();) {
    const ssize_t n =
        ::pread(fd, b.data() + fait, b.size() - fait, static_cast<off_t>(position + fait));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    fait += static_cast<std::size_t>(n);
  }
  return true;
}

// An MP4 box: its type, where its content starts and where it ends.
struct Boite {
  std::string Type;
  std::uint64_t Debut = 0, Fin = 0;
};

// The boxes of type `type` inside `parent`, read from their headers.
std::vector<Boite> Dans(int fd, const Boite& parent, std::string_view type) {
  std::vector<Boite> trouvees;
  std::array<std::uint8_t, 16> h{};
  for (std::uint64_t i = parent.Debut; i + 8 <= parent.Fin;) {
    if (!LireA(fd, i, std::span(h).first(8))) break;
    std::uint64_t taille = Gros32(h, 0), entete = 8;
    if (taille == 1) {  // a 64-bit size follows
      if (i + 16 > parent.Fin || !LireA(fd, i + 8, std::span(h).subspan(8))) break;
      taille = std::uint64_t{Gros32(h, 8)} << 32 | Gros32(h, 12);
      entete = 16;
    } else if (taille == 0) {  // up to the end
      taille = parent.Fin - i;
    }
    if (taille < entete || taille > parent.Fin - i) break;
    if (Debute(h, 4, type)) trouvees.push_back({std::string(type), i + entete, i + taille});
    i += taille;
  }
  return trouvees;
}

// A track's time scale when it is a sound track (its handler "soun"), which is its rate.
std::uint32_t FrequencePiste(int fd, const Boite& mdia) {
  std::array<std::uint8_t, 12> hdlr{};
  std::array<std::uint8_t, 24> mdhd{};
  const std::vector<Boite> h = Dans(fd, mdia, "hdlr"), m = Dans(fd, mdia, "mdhd");
  if (h.empty() || m.empty() || !LireA(fd, h[0].Debut, hdlr) || !EstTag(hdlr, 8, "soun")) return 0;
  if (!LireA(fd, m[0].Debut, mdhd)) return 0;
  return Gros32(mdhd, mdhd[0] == 1 ? 20 : 12);  // after 64-bit dates in version 1
}

std::uint32_t FrequenceMp4(int fd, std::uint64_t taille) {
  for (const Boite& moov : Dans(fd, {"", 0, taille}, "moov"))
    for (const Boite& trak : Dans(fd, moov, "trak"))
      for (const Boite& mdia : Dans(fd, trak, "mdia"))
        if (const std::uint32_t f = FrequencePiste(fd, mdia)) return f;
  return 0;
}

// An MPEG audio or ADTS AAC frame header's rate.
std::uint32_t FrequenceTrame(std::span<const std::uint8_t> h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  if ((h[1] & 0xF6) == 0xF0) {
    constexpr std::uint32_t kAac[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                      22050, 16000, 12000, 11025, 8000,  7350};
    const std::size_t i = (h[2] >> 2) & 0x0F;
    return i < std::size(kAac) ? kAac[i] : 0;
  }
  constexpr std::uint32_t kMpeg1[] = {44100, 48000, 32000};
  const int version = (h[1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
  const std::size_t i = (h[2] >> 2) & 3;
  if ((h[1] & 0x06) == 0 || version == 1 || i == 3) return 0;
  return kMpeg1[i] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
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

std::uint32_t FrequenceDuSon(const std::string& chemin) {
  const Descripteur f = OuvrirOrdinaire(chemin);
  struct stat st {};
  if (!f || ::fstat(f.Fd(), &st) != 0) return 0;
  const auto taille = static_cast<std::uint64_t>(st.st_size);
  std::array<std::uint8_t, 64> debut{};
  const std::span<std::uint8_t> t = std::span(debut).first(std::min<std::uint64_t>(taille, 64));
  if (!LireA(f.Fd(), 0, t)) return 0;
  if (Debute(t, 0, "fLaC") && t.size() >= 21)  // STREAMINFO's 20 bits
    return std::uint32_t{t[18]} << 12 | std::uint32_t{t[19]} << 4 | std::uint32_t{t[20]} >> 4;
  if (Debute(t, 0, "OggS") && t.size() > 26) {
    const std::size_t p = 27 + t[26];  // the first packet, after the page's segment table
    if (Debute(t, p, "OpusHead")) return 48000;
    if (Debute(t, p, "\x01vorbis") && t.size() >= p + 16) return Lire32(t, p + 12);
    return 0;
  }
  if (Debute(t, 4, "ftyp")) return FrequenceMp4(f.Fd(), taille);
  std::uint64_t trame = 0;
  if (Debute(t, 0, "ID3") && t.size() >= 10)  // the tag's syncsafe size, and its footer
    trame = 10 +
            (std::uint64_t{t[6] & 0x7Fu} << 21 | std::uint64_t{t[7] & 0x7Fu} << 14 |
             std::uint64_t{t[8] & 0x7Fu} << 7 | std::uint64_t{t[9] & 0x7Fu}) +
            ((t[5] & 0x10) ? 10 : 0);
  std::array<std::uint8_t, 4> h{};
  return LireA(f.Fd(), trame, h) ? FrequenceTrame(h) : 0;
}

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
