// A small wave-audio player: play, pause and stop buttons over the sound server.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "sortie_son.h"

namespace eprom::ui {

enum TMPBtnType { btPlay, btPause, btStop };
enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

// Where the player is. Each state gives the device's mode, the buttons it enables and
// where its position comes from (EtatLecteur's table in lecteur_media.cpp).
enum class EtatLecteur {
  NonPret,  // nothing open, as at start
  Arrete,   // just opened, or stopped: the position where it was left
  Lecture,  // after play: the server's count
  Pause,    // paused: the position where it was seen last
  Reprise,  // playing again after a pause: the server's count
  Fini,     // the playback ended by itself: at the end
  Perdu,    // the server dropped the playback or stood still: where it was last heard
};

struct Boutons {
  bool Play, Pause, Stop;
};

// The buttons each state enables, as the player does by itself.
Boutons BoutonsDe(EtatLecteur etat);
TMPModes ModeDe(EtatLecteur etat);

// Called with the button pressed before its own action, which runs only when
// DoDefault is still true afterwards.
using EMPNotify = std::function<void(QObject* Sender, TMPBtnType Button, bool& DoDefault)>;

class LecteurMedia : public QWidget {
  Q_OBJECT
 public:
  explicit LecteurMedia(QWidget* parent);
  ~LecteurMedia() override;

  QString FileName = QStringLiteral("EPROM.WAV");
  EMPNotify OnClick;

  // Opens FileName (relative: in the current directory), closing what was open.
  // Throws std::runtime_error when the file cannot be read or no output device exists.
  // A playback that the server drops, or that stops moving, ends in the stopped state
  // with Interrompu().
  void Open();
  void Close();
  TMPModes Mode() const { return ModeDe(etat_); }
  EtatLecteur Etat() const { return etat_; }
  // Milliseconds played from the start of the file.
  qint64 Position() const;
  void Rewind();
  void Play();
  // Pauses a playback, or resumes a paused one.
  void Pause();
  void Stop();

  bool Enabled(TMPBtnType b) const;
  TMPBtnType Focus() const { return focus_; }
  qint64 Duree() const;
  // Presses a button as a click would: OnClick first, then the action.
  void Presser(TMPBtnType b);
  QRect Rectangle(TMPBtnType b) const;

 signals:
  void EtatChange();
  // Said once, in French, when a playback could not go on or could not start: a title
  // line, then the reason, short enough for the report's width.
  void Interrompu(const QString& texte);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  qint64 EchantillonCourant() const;
  // Enters `etat`: its buttons, drawn again, and EtatChange.
  void Passer(EtatLecteur etat);
  void ArreterSortie();
  // While playing: the server's count, the end, a server gone or standing still.
  void Surveiller();
  void Interrompre(const QString& texte);

  QByteArray echantillons_;
  int frequence_ = 0;
  std::unique_ptr<SortieSon> sortie_;
  EtatLecteur etat_ = EtatLecteur::NonPret;
  qint64 debut_ = 0;     // sample where the current playback started
  qint64 position_ = 0;  // sample, when no playback runs or while paused
  TMPBtnType focus_ = btPlay;
  QTimer regard_;           // looks at the server while playing
  qint64 dernier_ = -1;     // the server's answers that moved, at the last look
  QElapsedTimer immobile_;  // since that count last moved
};

}  // namespace eprom::ui
