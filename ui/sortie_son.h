// Unsigned 8-bit mono samples played on the sound server's default output. Each
// playback has a connection of its own: a server that went away and came back, or a
// new default device, is found by the next one.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>

namespace eprom::ui {

class SortieSon {
 public:
  enum class Etat { Joue, Fini, Perdu };

  // The library writes a new random cookie into the user's configuration when it finds
  // none to read. When nothing names one, no server can expect it: zeros do as well, and
  // a local server knows its user anyway. Sets the environment: call it before any
  // thread starts.
  static void SansCookieNouveau();

  // Throws std::runtime_error with a French message when no server answers, the server
  // has no output, or it cannot play this rate.
  static void Verifier(int frequence);

  // Starts playing `echantillons` from sample `debut`; throws as Verifier does.
  SortieSon(const QByteArray& echantillons, qint64 debut, int frequence);
  ~SortieSon();
  SortieSon(const SortieSon&) = delete;
  SortieSon& operator=(const SortieSon&) = delete;

  // Asks the server where it is; its answer moves Joues() and tells that it is alive.
  void Regarder();
  // Samples heard since `debut`, as of the server's last answer.
  qint64 Joues() const;
  // Answers that showed the playback moving; standing still, the output is stuck.
  qint64 Avancees() const;
  // Fini once the server has played the last sample; Perdu when the server or the
  // stream went away.
  Etat Lire() const;
  void Suspendre(bool oui);

 private:
  struct Liaison;
  std::unique_ptr<Liaison> l_;
};

}  // namespace eprom::ui
