// The decoding module: any audio stream of the containers below, through FFmpeg's
// libraries, as interleaved floats at the stream's own rate.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decodeur.h"

namespace eprom::preparation {

namespace {

// Containers of sound only: no playlist or list of other files (hls, concat) is ever
// opened, and only local files are read.
constexpr const char* kConteneurs =
    "mov,matroska,ogg,mp3,aac,flac,wav,w64,aiff,asf,amr,caf,au,wv,ape,tta,ac3,eac3,dts,mpc,"
    "mpc8,loas,latm";

std::string Raison(int code) {
  if (code == AVERROR_INVALIDDATA) return "fichier son mal formé";
  if (code == AVERROR_DECODER_NOT_FOUND || code == AVERROR_PATCHWELCOME)
    return "codage du son non pris en charge";
  char texte[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, texte, sizeof texte);
  return std::string("illisible comme son (FFmpeg : ") + texte + ")";
}

int Abime(int code) {
  return code == AVERROR(ENOMEM) ? code : AVERROR_INVALIDDATA;
}

struct Liberer {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
  void operator()(AVPacket* p) const { av_packet_free(&p); }
  void operator()(AVFrame* t) const { av_frame_free(&t); }
  void operator()(SwrContext* s) const { swr_free(&s); }
};

class DecodeurFfmpeg final : public Decodeur {
 public:
  explicit DecodeurFfmpeg(std::string chemin) : chemin_(std::move(chemin)) {}
  bool Ouvrir();
  int Canaux() const override { return canaux_; }
  int Frequence() const override { return frequence_; }
  std::int64_t Estimees() const override { return estimees_; }
  std::int64_t Lire(float* trames, std::size_t max) override;
  bool Rembobiner() override;
  const std::string& Raison() const override { return raison_; }

 private:
  bool Echec(int code) {
    raison_ = preparation::Raison(code);
    return false;
  }
  bool Convertir();
  // Decodes until frames are waiting or the stream ends; false on an error.
  bool Remplir();

  std::string chemin_, raison_;
  std::unique_ptr<AVFormatContext, Liberer> conteneur_;
  std::unique_ptr<AVCodecContext, Liberer> codec_;
  std::unique_ptr<SwrContext, Liberer> swr_;
  std::unique_ptr<AVPacket, Liberer> paquet_{av_packet_alloc()};
  std::unique_ptr<AVFrame, Liberer> trame_{av_frame_alloc()};
  int flux_ = -1, canaux_ = 0, frequence_ = 0;
  std::int64_t estimees_ = -1;
  bool fin_ = false, vide_ = false, echoue_ = false;
  std::vector<float> attente_;  // decoded frames not yet given, interleaved
  std::size_t pris_ = 0;        // of them, in floats
};

bool DecodeurFfmpeg::Ouvrir() {
  if (!paquet_ || !trame_) return Echec(AVERROR(ENOMEM));
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", kConteneurs, 0);
  AVFormatContext* c = nullptr;
  // "file:" keeps a name with a colon from reading as a protocol.
  const int ouvert = avformat_open_input(&c, ("file:" + chemin_).c_str(), nullptr, &options);
  av_dict_free(&options);
  if (ouvert < 0) {
    // The file opened for us: FFmpeg knows no container in it.
    raison_ = "format de son non reconnu";
    return false;
  }
  conteneur_.reset(c);
  if (const int e = avformat_find_stream_info(c, nullptr); e < 0) return Echec(e);
  const AVCodec* decodeur = nullptr;
  flux_ = av_find_best_stream(c, AVMEDIA_TYPE_AUDIO, -1, -1, &decodeur, 0);
  if (flux_ < 0) {
    raison_ = flux_ == AVERROR_STREAM_NOT_FOUND ? "aucun son dans ce fichier"
                                                : preparation::Raison(flux_);
    return false;
  }
  codec_.reset(avcodec_alloc_context3(decodeur));
  if (!codec_) return Echec(AVERROR(ENOMEM));
  const AVStream* s = c->streams[flux_];
  if (const int e = avcodec_parameters_to_context(codec_.get(), s->codecpar); e < 0)
    return Echec(e);
  if (const int e = avcodec_open2(codec_.get(), decodeur, nullptr); e < 0) return Echec(e);
  canaux_ = codec_->ch_layout.nb_channels;
  frequence_ = codec_->sample_rate;
  if (canaux_ < 1 || frequence_ < 1) {
    raison_ = "format inutilisable";
    return false;
  }
  if (s->duration > 0)
    estimees_ = av_rescale_q(s->duration, s->time_base, AVRational{1, frequence_});
  else if (c->duration > 0)
    estimees_ = av_rescale(c->duration, frequence_, AV_TIME_BASE);
  return true;
}

// The frame just decoded, as interleaved floats after those waiting.
bool DecodeurFfmpeg::Convertir() {
  AVFrame* t = trame_.get();
  if (t->ch_layout.nb_channels != canaux_ || t->sample_rate != frequence_) {
    raison_ = "le nombre de canaux ou la fréquence change en cours de fichier";
    return false;
  }
  if (!swr_) {
    SwrContext* s = nullptr;
    if (swr_alloc_set_opts2(&s, &t->ch_layout, AV_SAMPLE_FMT_FLT, frequence_, &t->ch_layout,
                            static_cast<AVSampleFormat>(t->format), frequence_, 0, nullptr) < 0 ||
        swr_init(s) < 0) {
      swr_free(&s);
      return Echec(AVERROR(EINVAL));
    }
    swr_.reset(s);
  }
  if (pris_ > 0) {
    attente_.erase(attente_.begin(), attente_.begin() + static_cast<std::ptrdiff_t>(pris_));
    pris_ = 0;
  }
  const std::size_t avant = attente_.size();
  attente_.resize(avant + static_cast<std::size_t>(t->nb_samples) * canaux_);
  auto* sortie = reinterpret_cast<std::uint8_t*>(attente_.data() + avant);
  const int n = swr_convert(swr_.get(), &sortie, t->nb_samples,
                            const_cast<const std::uint8_t**>(t->extended_data), t->nb_samples);
  if (n < 0) return Echec(n);
  attente_.resize(avant + static_cast<std::size_t>(n) * canaux_);
  return true;
}

bool DecodeurFfmpeg::Remplir() {
  while (pris_ == attente_.size() && !vide_) {
    const int recu = avcodec_receive_frame(codec_.get(), trame_.get());
    if (recu == 0) {
      const bool ok = Convertir();
      av_frame_unref(trame_.get());
      if (!ok) return false;
      continue;
    }
    if (recu == AVERROR_EOF) {
      vide_ = true;
      break;
    }
    // A decoder's error is its stream's damage, whatever code it picks (AAC's is EPERM).
    if (recu != AVERROR(EAGAIN)) return Echec(Abime(recu));
    if (fin_) {
      vide_ = true;
      break;
    }
    const int lu = av_read_frame(conteneur_.get(), paquet_.get());
    if (lu == AVERROR_EOF) {
      fin_ = true;
      avcodec_send_packet(codec_.get(), nullptr);  // the decoder's last frames
      continue;
    }
    if (lu < 0) return Echec(lu);
    const bool notre = paquet_->stream_index == flux_;
    const int envoi = notre ? avcodec_send_packet(codec_.get(), paquet_.get()) : 0;
    av_packet_unref(paquet_.get());
    if (envoi < 0 && envoi != AVERROR(EAGAIN)) return Echec(Abime(envoi));
  }
  return true;
}

std::int64_t DecodeurFfmpeg::Lire(float* trames, std::size_t max) {
  // An error ends the stream: what came before it is given first, then the error.
  if (echoue_) return -1;
  std::size_t donnees = 0;
  const auto canaux = static_cast<std::size_t>(canaux_);
  while (donnees < max) {
    if (!Remplir()) {
      echoue_ = true;
      return donnees > 0 ? static_cast<std::int64_t>(donnees) : -1;
    }
    const std::size_t dispo = (attente_.size() - pris_) / canaux;
    if (dispo == 0) break;
    const std::size_t n = std::min(dispo, max - donnees);
    std::memcpy(trames + donnees * canaux, attente_.data() + pris_, n * canaux * sizeof(float));
    pris_ += n * canaux;
    donnees += n;
  }
  return static_cast<std::int64_t>(donnees);
}

bool DecodeurFfmpeg::Rembobiner() {
  // Opened again rather than sought: the same frames come out, encoder delay and all.
  DecodeurFfmpeg neuf(chemin_);
  if (!neuf.Ouvrir()) {
    raison_ = neuf.raison_;
    return false;
  }
  std::swap(conteneur_, neuf.conteneur_);
  std::swap(codec_, neuf.codec_);
  swr_.reset();
  fin_ = vide_ = echoue_ = false;
  attente_.clear();
  pris_ = 0;
  return true;
}

}  // namespace

}  // namespace eprom::preparation

extern "C" __attribute__((visibility("default"))) eprom::preparation::Decodeur* wav2eprom_decodeur(
    const char* chemin, std::string* raison) {
  av_log_set_level(AV_LOG_QUIET);
  auto d = std::make_unique<eprom::preparation::DecodeurFfmpeg>(chemin);
  if (d->Ouvrir()) return d.release();
  *raison = d->Raison();
  return nullptr;
}
