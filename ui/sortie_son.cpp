/*
 * Plays a block of samples through a PulseAudio threaded loop. The constructor connects, opens a
 * stream and waits until it is ready; the server's requests then pull the samples through Ecrire
 * on the loop's thread, and a drain asked after the last write marks the end. Regarder asks for
 * the stream's clock without waiting, and the answer updates the counters that Joues and Avancees
 * return later. Liaison holds the state both threads share, and its destructor takes everything
 * down in a fixed order.
 */
#include "sortie_son.h"

#include <pulse/pulseaudio.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace eprom::ui {

namespace {

// Each wait has this delay to itself: opening a playback can take two of them, 6 s, before it
// gives up.
constexpr pa_usec_t kDelaiReponse = 3 * PA_USEC_PER_SEC;  // to connect, to open the stream
constexpr pa_usec_t kTampon = 100 * PA_USEC_PER_MSEC;     // what the server holds ahead

const char* const kAucunPeripherique = "Aucun périphérique de sortie audio n'est disponible.";

[[noreturn]] void Refuser(const std::string& texte) {
  throw std::runtime_error(texte);
}

pa_sample_spec Format(int frequence) {
  // A negative rate becomes 0, which the library rejects, so it ends in the French message instead
  // of wrapping to a huge unsigned rate.
  pa_sample_spec s{PA_SAMPLE_U8, static_cast<std::uint32_t>(std::max(frequence, 0)), 1};
  if (!pa_sample_spec_valid(&s))
    Refuser("Le périphérique de sortie audio ne sait pas jouer ce format (8 bits, mono, " +
            std::to_string(frequence) + " Hz).");
  return s;
}

// Whether the library would find a cookie of the user's: named by the environment, by a
// client.conf, or in its usual place.
bool CookieNomme() {
  if (!qEnvironmentVariableIsEmpty("PULSE_COOKIE") ||
      !qEnvironmentVariableIsEmpty("PULSE_CLIENTCONFIG"))
    return true;
  // An unset or empty XDG_CONFIG_HOME means ~/.config.
  const QString config = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")
                             ? QDir::homePath() + QStringLiteral("/.config")
                             : qEnvironmentVariable("XDG_CONFIG_HOME");
  if (QFileInfo::exists(config + QStringLiteral("/pulse/cookie"))) return true;
  QStringList fichiers = {config + QStringLiteral("/pulse/client.conf"),
                          QStringLiteral("/etc/pulse/client.conf")};
  const QDir suite(QStringLiteral("/etc/pulse/client.conf.d"));
  for (const QString& nom : suite.entryList({QStringLiteral("*.conf")}, QDir::Files))
    fichiers << suite.filePath(nom);
  for (const QString& chemin : fichiers) {
    QFile f(chemin);
    // A file that is absent or unreadable names no cookie.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    while (!f.atEnd())
      if (f.readLine().trimmed().startsWith("cookie-file")) return true;
  }
  return false;
}

}  // namespace

// Everything below is touched with the loop's lock held, by the caller or by the loop's
// own thread in the callbacks.
struct SortieSon::Liaison {
  pa_threaded_mainloop* boucle = nullptr;
  pa_context* contexte = nullptr;
  pa_stream* flux = nullptr;
  // Set while a timing request is in flight, which holds back a second one.
  pa_operation* regard = nullptr;
  // Set at the first drain request and kept until destruction, so the drain is asked once.
  pa_operation* vidange = nullptr;
  QByteArray octets;
  // Bytes handed to the server. A sample is one byte, so offsets and sample counts are the same
  // number.
  qint64 ecrits = 0;
  // Does not go back: each answer is clamped to the previous value and to the size of the block.
  qint64 joues = 0;
  std::pair<pa_usec_t, pa_usec_t> vu{};  // stream time and device delay, last answer
  qint64 avancees = 0;                   // answers that differed from the one before
  bool fini = false;
  bool sortie = false;  // the server named a default output
  bool expire = false;

  // False when no server answers; the destructor frees what was made.
  bool Connecter() {
    boucle = pa_threaded_mainloop_new();
    if (!boucle) return false;
    contexte = pa_context_new(pa_threaded_mainloop_get_api(boucle), "wav2eprom");
    if (!contexte) return false;
    pa_context_set_state_callback(contexte, Reveiller, this);
    // No server is started for the occasion: without one running, the connection fails.
    if (pa_context_connect(contexte, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    // Locked before the loop's thread starts, so no change of state can signal between the test in
    // Attendre and its wait.
    pa_threaded_mainloop_lock(boucle);
    bool pret = pa_threaded_mainloop_start(boucle) == 0;
    pret = pret && Attendre([this] {
             const pa_context_state_t e = pa_context_get_state(contexte);
             return e == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(e) ? 0 : -1;
           });
    pa_threaded_mainloop_unlock(boucle);
    return pret;
  }

  // Copes with a Liaison half built: whatever was not made is null. Operations are cancelled and
  // callbacks removed first, since disconnecting changes the state and would call back into an
  // object being destroyed.
  ~Liaison() {
    if (!boucle) return;
    pa_threaded_mainloop_lock(boucle);
    for (pa_operation* o : {regard, vidange})
      if (o) {
        pa_operation_cancel(o);
        pa_operation_unref(o);
      }
    if (flux) {
      pa_stream_set_state_callback(flux, nullptr, nullptr);
      pa_stream_set_write_callback(flux, nullptr, nullptr);
      pa_stream_disconnect(flux);
      pa_stream_unref(flux);
    }
    if (contexte) {
      pa_context_set_state_callback(contexte, nullptr, nullptr);
      pa_context_disconnect(contexte);
      pa_context_unref(contexte);
    }
    // Stopping waits for the loop's thread, which needs this lock to finish: keeping it here would
    // block both.
    pa_threaded_mainloop_unlock(boucle);
    pa_threaded_mainloop_stop(boucle);
    pa_threaded_mainloop_free(boucle);
  }

  static void Reveiller(pa_context*, void* u) {
    pa_threaded_mainloop_signal(static_cast<Liaison*>(u)->boucle, 0);
  }

  // Waits, lock held, until `etat` says 1 (true) or -1 (false), or kDelaiReponse passes
  // (false): a server that accepts the connection and then freezes must not hang the window.
  template <class F>
  bool Attendre(F etat) {
    // The same object waits more than once, so an earlier timeout must not end this wait.
    expire = false;
    pa_time_event* minuterie = pa_context_rttime_new(
        contexte, pa_rtclock_now() + kDelaiReponse,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* u) {
          auto* l = static_cast<Liaison*>(u);
          l->expire = true;
          pa_threaded_mainloop_signal(l->boucle, 0);
        },
        this);
    int e = 0;
    while ((e = etat()) == 0 && !expire) pa_threaded_mainloop_wait(boucle);
    // Left alive, the timer could fire during a later wait and cut it short.
    if (minuterie) pa_threaded_mainloop_get_api(boucle)->time_free(minuterie);
    return e > 0;
  }

  void ChercherSortie() {
    sortie = false;
    // The library calls back with the sink, then once more with `fin` set to close the list. An
    // error brings no sink, so `sortie` stays false.
    pa_operation* o = pa_context_get_sink_info_by_name(
        contexte, "@DEFAULT_SINK@",
        [](pa_context*, const pa_sink_info* info, int fin, void* u) {
          auto* l = static_cast<Liaison*>(u);
          if (!fin && info) l->sortie = true;
          pa_threaded_mainloop_signal(l->boucle, 0);
        },
        this);
    if (!o) return;
    Attendre([o] { return pa_operation_get_state(o) == PA_OPERATION_RUNNING ? 0 : 1; });
    // After a timeout the answer may still come; cancelling drops it. A finished operation is
    // unaffected.
    pa_operation_cancel(o);
    pa_operation_unref(o);
  }

  // The server asks for `n` bytes and gets what is left at most. With 1000 bytes and requests of
  // 800, the first call writes 800, the second 200 and then asks for the drain. The null free
  // callback makes the library copy the bytes.
  static void Ecrire(pa_stream* s, size_t n, void* u) {
    auto* l = static_cast<Liaison*>(u);
    const auto reste = static_cast<size_t>(l->octets.size() - l->ecrits);
    const size_t k = std::min(n, reste);
    if (k > 0 &&
        pa_stream_write(s, l->octets.constData() + l->ecrits, k, nullptr, 0, PA_SEEK_RELATIVE) == 0)
      l->ecrits += static_cast<qint64>(k);
    // The last sample written: the server plays what it holds, then says it is done.
    if (l->ecrits >= l->octets.size() && !l->vidange)
      l->vidange = pa_stream_drain(
          s,
          [](pa_stream*, int reussi, void* v) {
            auto* m = static_cast<Liaison*>(v);
            if (reussi) {
              m->fini = true;
              m->joues = m->octets.size();
            }
          },
          l);
  }

  // Before the stream exists the connection alone decides. `contexte` must not be null, which
  // holds once Connecter has succeeded.
  bool Vivant() const {
    return pa_context_get_state(contexte) == PA_CONTEXT_READY &&
           (!flux || pa_stream_get_state(flux) == PA_STREAM_READY);
  }
};

void SortieSon::SansCookieNouveau() {
  if (!CookieNomme()) qputenv("PULSE_COOKIE", "/dev/zero");
}

void SortieSon::Verifier(int frequence) {
  Format(frequence);
  Liaison l;
  if (!l.Connecter()) Refuser(kAucunPeripherique);
  pa_threaded_mainloop_lock(l.boucle);
  l.ChercherSortie();
  // Copied out so the lock is released before the throw: unwinding runs ~Liaison, which must not
  // stop the loop with the lock held.
  const bool sortie = l.sortie;
  pa_threaded_mainloop_unlock(l.boucle);
  if (!sortie) Refuser(kAucunPeripherique);
}

SortieSon::SortieSon(const QByteArray& echantillons, qint64 debut, int frequence) {
  const pa_sample_spec format = Format(frequence);
  // Owned by the member from the start: if the constructor throws, ~SortieSon does not run but the
  // unique_ptr still frees the connection.
  l_ = std::make_unique<Liaison>();
  Liaison& l = *l_;
  if (!l.Connecter()) Refuser(kAucunPeripherique);
  // Filled before the stream exists, so Ecrire cannot read it yet. A start beyond the end gives an
  // empty block.
  l.octets = echantillons.mid(debut);
  pa_threaded_mainloop_lock(l.boucle);
  l.flux = pa_stream_new(l.contexte, "Aperçu de l'EPROM", &format, nullptr);
  bool pret = false;
  if (l.flux) {
    pa_stream_set_state_callback(
        l.flux,
        [](pa_stream*, void* u) {
          pa_threaded_mainloop_signal(static_cast<Liaison*>(u)->boucle, 0);
        },
        &l);
    pa_stream_set_write_callback(l.flux, Liaison::Ecrire, &l);
    pa_buffer_attr attributs{};
    // The library takes -1 as leaving the choice to the server.
    attributs.maxlength = attributs.prebuf = attributs.minreq = attributs.fragsize =
        static_cast<std::uint32_t>(-1);
    // At 22050 Hz, 100 ms of one-byte samples make 2205 bytes. With PA_STREAM_ADJUST_LATENCY the
    // target covers the device's share of the delay too.
    attributs.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTampon, &format));
    if (pa_stream_connect_playback(l.flux, nullptr, &attributs, PA_STREAM_ADJUST_LATENCY, nullptr,
                                   nullptr) == 0)
      pret = l.Attendre([&l] {
        const pa_stream_state_t e = pa_stream_get_state(l.flux);
        return e == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(e) ? 0 : -1;
      });
  }
  pa_threaded_mainloop_unlock(l.boucle);
  if (!pret) Refuser(kAucunPeripherique);
}

// Defined here, where Liaison is a complete type, as its unique_ptr needs to delete it.
SortieSon::~SortieSon() = default;

void SortieSon::Regarder() {
  Liaison& l = *l_;
  pa_threaded_mainloop_lock(l.boucle);
  if (!l.regard && !l.fini && l.Vivant())
    l.regard = pa_stream_update_timing_info(
        l.flux,
        [](pa_stream* s, int reussi, void* u) {
          auto* m = static_cast<Liaison*>(u);
          // Released before the tests below, so a failed answer still lets the next call ask
          // again.
          pa_operation_unref(m->regard);
          m->regard = nullptr;
          pa_usec_t t = 0;
          const pa_timing_info* info = pa_stream_get_timing_info(s);
          if (!reussi || m->fini || !info || pa_stream_get_time(s, &t) != 0) return;
          // The device's own delay shrinking before the first sample is heard is progress too.
          const std::pair<pa_usec_t, pa_usec_t> vu{t, info->sink_usec};
          if (vu != m->vu) ++m->avancees;
          m->vu = vu;
          // Sample 1 at 22050 Hz lasts 45.35 µs, reported as 45: 45 * 22050 is 992250, which would
          // divide to 0, while adding half a second's worth of microseconds first gives 1.
          const pa_sample_spec* f = pa_stream_get_sample_spec(s);
          // The server's count is in whole microseconds: rounding gets the last sample back.
          const auto n = static_cast<qint64>((t * f->rate + PA_USEC_PER_SEC / 2) / PA_USEC_PER_SEC);
          m->joues = std::clamp<qint64>(n, m->joues, m->octets.size());
        },
        &l);
  pa_threaded_mainloop_unlock(l.boucle);
}

qint64 SortieSon::Joues() const {
  pa_threaded_mainloop_lock(l_->boucle);
  const qint64 n = l_->joues;
  pa_threaded_mainloop_unlock(l_->boucle);
  return n;
}

qint64 SortieSon::Avancees() const {
  pa_threaded_mainloop_lock(l_->boucle);
  const qint64 n = l_->avancees;
  pa_threaded_mainloop_unlock(l_->boucle);
  return n;
}

// `fini` is tested first: a server that goes away after the last sample was played still counts as
// a finished playback.
SortieSon::Etat SortieSon::Lire() const {
  pa_threaded_mainloop_lock(l_->boucle);
  const Etat e = l_->fini ? Etat::Fini : l_->Vivant() ? Etat::Joue : Etat::Perdu;
  pa_threaded_mainloop_unlock(l_->boucle);
  return e;
}

void SortieSon::Suspendre(bool oui) {
  pa_threaded_mainloop_lock(l_->boucle);
  // A cork on a lost stream would fail, so it is not asked for. Dropping the reference does not
  // cancel the request.
  if (l_->Vivant())
    if (pa_operation* o = pa_stream_cork(l_->flux, oui ? 1 : 0, nullptr, nullptr))
      pa_operation_unref(o);
  pa_threaded_mainloop_unlock(l_->boucle);
}

}  // namespace eprom::ui
