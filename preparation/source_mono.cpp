#include "source_mono.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "melange.h"
#include "octets.h"
#include "raisons.h"
#include "texte.h"

namespace eprom::preparation {

namespace {

// Where a WAV's data chunk is, what size it declares and the frame size.
struct BlocData {
  long Position = 0;  // of the "data" tag
  std::uint32_t Taille = 0;
  std::uint16_t Alignement = 0;
};

std::optional<BlocData> TrouverData(const std::string& chemin) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(chemin.c_str(), "rb"),
                                                          &std::fclose);
  std::uint8_t t[12];
  if (!f || std::fread(t, 1, 12, f.get()) != 12 || !std::equal(t, t + 4, "RIFF") ||
      !std::equal(t + 8, t + 12, "WAVE"))
    return std::nullopt;
  BlocData d;
  while (std::fread(t, 1, 8, f.get()) == 8) {
    const std::uint32_t taille = eprom::Lire32(t, 4);
    if (std::equal(t, t + 4, "data")) {
      d.Position = std::ftell(f.get()) - 8;
      d.Taille = taille;
      return d;
    }
    if (std::equal(t, t + 4, "fmt ") && taille >= 16) {
      std::uint8_t fmt[16];
      if (std::fread(fmt, 1, 16, f.get()) != 16) break;
      d.Alignement = eprom::Lire16(fmt, 12);
      if (std::fseek(f.get(), static_cast<long>(taille + (taille & 1)) - 16, SEEK_CUR) != 0) break;
    } else if (std::fseek(f.get(), static_cast<long>(taille + (taille & 1)), SEEK_CUR) != 0) {
      break;
    }
  }
  return std::nullopt;
}

// A writer that could not seek back (ffmpeg into a pipe, a recorder that stopped) leaves
// 0 or 0xFFFFFFFF: the length is then unknown, not zero.
bool TailleInconnue(std::uint32_t taille) {
  return taille == 0 || taille == 0xFFFFFFFF;
}

// libsndfile trims a WAV's frame count to what the file holds; the count its data chunk
// declares is read here, so that a cut file can be told from a short one.
std::int64_t TramesDeclareesWav(const std::optional<BlocData>& d, std::int64_t parDefaut) {
  if (!d || TailleInconnue(d->Taille) || d->Alignement == 0) return parDefaut;
  return std::max<std::int64_t>(parDefaut, d->Taille / d->Alignement);
}

// libsndfile reads a data size of 0 as no sound; 0xFFFFFFFF as "to the end of the file".
// The file is read through these callbacks, which show the one as the other.
sf_count_t VLongueur(void* u) {
  struct stat st {};
  return ::fstat(static_cast<SourceMono::Lecteur*>(u)->Fd, &st) == 0 ? st.st_size : -1;
}
sf_count_t VPlacer(sf_count_t decalage, int depuis, void* u) {
  auto* l = static_cast<SourceMono::Lecteur*>(u);
  const sf_count_t base = depuis == SEEK_SET ? 0 : depuis == SEEK_CUR ? l->Position : VLongueur(u);
  if (base < 0 || base + decalage < 0) return -1;
  l->Position = base + decalage;
  return l->Position;
}
sf_count_t VLire(void* ptr, sf_count_t n, void* u) {
  auto* l = static_cast<SourceMono::Lecteur*>(u);
  ssize_t lus;
  do {
    lus = ::pread(l->Fd, ptr, static_cast<std::size_t>(n), l->Position);
  } while (lus < 0 && errno == EINTR);
  if (lus <= 0) return 0;
  auto* octets = static_cast<std::uint8_t*>(ptr);
  for (sf_count_t k = 0; k < 4; ++k) {
    const sf_count_t i = l->PositionTaille + k - l->Position;
    if (i >= 0 && i < lus) octets[i] = 0xFF;
  }
  l->Position += lus;
  return lus;
}
sf_count_t VEcrire(const void*, sf_count_t, void*) {
  return 0;
}
sf_count_t VPosition(void* u) {
  return static_cast<SourceMono::Lecteur*>(u)->Position;
}

// libsndfile's reason, by its code: its own texts are English.
std::string RaisonSndfile(SNDFILE* f) {
  const int code = sf_error(f);
  switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT:
      return "format de son non reconnu";
    case SF_ERR_SYSTEM:
      return errno ? eprom::RaisonSysteme(errno) : "erreur système";
    case SF_ERR_MALFORMED_FILE:
      return "fichier son mal formé";
    case SF_ERR_UNSUPPORTED_ENCODING:
      return "codage du son non pris en charge";
    default:
      return "illisible comme son (libsndfile, erreur " + std::to_string(code) + ")";
  }
}

#ifndef __EMSCRIPTEN__
std::string Texte(const char* c) {
  return c ? c : "introuvable";
}
#endif

// FFmpeg's decoder for `chemin`, from the module beside this program; null with `raison`
// set when the module cannot be loaded or does not read the file either.
std::unique_ptr<Decodeur> DecodeurFfmpeg(const std::string& chemin, std::string& raison) {
#ifdef __EMSCRIPTEN__
  // The page has no FFmpeg: the browser decodes what libsndfile does not read.
  (void)chemin;
  raison = "format de son non reconnu";
  return nullptr;
#else
  static FabriqueDecodeur fabrique = nullptr;
  static std::string absent;  // why the module could not be loaded
  if (!fabrique && absent.empty()) {
    std::error_code e;
    const auto moi = std::filesystem::read_symlink("/proc/self/exe", e);
    const std::string module = (moi.parent_path() / kModuleDecodeur).string();
    void* m = e ? nullptr : ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m) fabrique = reinterpret_cast<FabriqueDecodeur>(::dlsym(m, kFabriqueDecodeur));
    if (!fabrique)
      absent = "le lecteur FFmpeg (" + eprom::Echapper(module) +
               ") n'a pas pu être chargé : " + (e ? e.message() : Texte(::dlerror()));
  }
  if (!fabrique) {
    raison = absent;
    return nullptr;
  }
  return std::unique_ptr<Decodeur>(fabrique(chemin.c_str(), &raison));
#endif
}

}  // namespace

SourceMono::SourceMono(const std::string& chemin) : chemin_(chemin) {
  const std::string nom = eprom::Echapper(chemin);
  // Opened here, so that a system's reason is the system's and not libsndfile's.
  const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    erreur_ = nom + " : " + eprom::RaisonSysteme(errno);
    if (fd >= 0) ::close(fd);
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    erreur_ = nom + " : " + eprom::RaisonSysteme(EISDIR);
    return;
  }
  errno = 0;
  const std::optional<BlocData> data = S_ISREG(st.st_mode) ? TrouverData(chemin) : std::nullopt;
  if (data && data->Taille == 0) {
    lecteur_ = std::make_unique<Lecteur>();
    lecteur_->Fd = fd;
    lecteur_->PositionTaille = data->Position + 4;
    SF_VIRTUAL_IO io{VLongueur, VPlacer, VLire, VEcrire, VPosition};
    fichier_ = sf_open_virtual(&io, SFM_READ, &info_, lecteur_.get());
  } else {
    fichier_ = sf_open_fd(fd, SFM_READ, &info_, SF_TRUE);  // closes fd when it fails
  }
  if (!fichier_ && S_ISREG(st.st_mode)) {
    // libsndfile's reason first: FFmpeg's stands when it found a container it knows.
    erreur_ = nom + " : " + RaisonSndfile(nullptr);
    std::string raison;
    decodeur_ = DecodeurFfmpeg(chemin, raison);
    if (decodeur_) {
      erreur_.clear();
      info_.channels = decodeur_->Canaux();
      info_.samplerate = decodeur_->Frequence();
      annoncees_ = decodeur_->Estimees();
      return;
    }
    if (raison.rfind("format de son non reconnu", 0) != 0) erreur_ += " ; " + raison;
  } else if (!fichier_) {
    erreur_ = nom +
              " : ce n'est pas un fichier ordinaire ; enregistrez d'abord le son dans un "
              "fichier";
  } else if (info_.channels < 1 || info_.samplerate < 1) {
    erreur_ = nom + " : format inutilisable";
    sf_close(fichier_);
    fichier_ = nullptr;
  } else if ((info_.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
    annoncees_ = TramesDeclareesWav(data, info_.frames);
  }
  if (fichier_ && annoncees_ < 0) annoncees_ = info_.frames;
}

SourceMono::~SourceMono() {
  if (fichier_) sf_close(fichier_);
}

SourceMono::Lecteur::~Lecteur() {
  if (Fd >= 0) ::close(Fd);
}

// One block from libsndfile or the decoder: the frames read, or -1 on an error.
std::int64_t SourceMono::LireBloc(std::size_t max) {
  if (decodeur_) return decodeur_->Lire(entrelace_.data(), max);
  const sf_count_t n = sf_readf_float(fichier_, entrelace_.data(), static_cast<sf_count_t>(max));
  return n <= 0 && sf_error(fichier_) != SF_ERR_NO_ERROR ? -1 : std::max<sf_count_t>(n, 0);
}

bool SourceMono::Lire(std::vector<float>& mono, std::size_t max, bool infiniNul) {
  const auto canaux = static_cast<std::size_t>(info_.channels);
  entrelace_.resize(max * canaux);
  // Blocks before the window are read and passed; nothing is read past it.
  std::int64_t premier = 0, dernier = 0;
  while (premier == dernier && parcourues_ < fin_) {
    const std::int64_t n = LireBloc(max);
    if (n < 0) {
      mono.clear();
      const std::string raison = decodeur_ ? decodeur_->Raison() : RaisonSndfile(fichier_);
      // A damaged end (a cut FLAC): what was read stands, and the caller says so.
      if (lues_ > 0) {
        arret_ = raison;
        return true;
      }
      erreur_ = eprom::Echapper(chemin_) + " : erreur de lecture : " + raison;
      return false;
    }
    if (n == 0) break;
    premier = std::clamp<std::int64_t>(debut_ - parcourues_, 0, n);
    dernier = std::clamp<std::int64_t>(fin_ - parcourues_, premier, n);
    parcourues_ += n;
  }
  mono.resize(static_cast<std::size_t>(dernier - premier));
  Melanger(entrelace_.data() + static_cast<std::size_t>(premier) * canaux, canaux, mono);
  Nettoyer(mono, infiniNul);
  lues_ += static_cast<std::int64_t>(mono.size());
  return true;
}

void SourceMono::Nettoyer(std::span<float> mono, bool infiniNul) {
  // One pass over the finite block; a block with a NaN or an infinity goes the long way.
  const float crete = CreteSiFini(mono);
  if (crete >= 0) {
    crete_ = std::max(crete_, crete);
    return;
  }
  for (float& v : mono) {
    if (std::isnan(v)) {
      v = 0;
      ++nonFinis_;
    } else if (std::isinf(v)) {
      v = infiniNul ? 0.0f : std::copysign(1.0f, v);
      ++nonFinis_;
    } else {
      crete_ = std::max(crete_, std::fabs(v));
    }
  }
}

bool SourceMono::Rembobiner() {
  lues_ = nonFinis_ = parcourues_ = 0;
  arret_.clear();
  crete_ = 0;
  if (decodeur_ ? decodeur_->Rembobiner() : sf_seek(fichier_, 0, SEEK_SET) == 0) return true;
  erreur_ = eprom::Echapper(chemin_) +
            " : ne peut pas être relu depuis le début, ce que --ajuster, --normaliser et --rogner "
            "demandent";
  return false;
}

}  // namespace eprom::preparation
