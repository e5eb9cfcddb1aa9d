// A small wave-audio player: play, pause and stop buttons over QAudioSink.
#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QBuffer>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class QAudioSink;

enum TMPBtnType { btPlay, btPause, btStop };
enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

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
  void Open();
  void Close();
  TMPModes Mode() const;
  // Milliseconds played from the start of the file.
  qint64 Position() const;
  void Rewind();
  void Play();
  // Pauses a playback, or resumes a paused one.
  void Pause();
  void Stop();

  bool Enabled(TMPBtnType b) const { return actifs_[b]; }
  TMPBtnType Focus() const { return focus_; }
  qint64 Duree() const;
  // Presses a button as a click would: OnClick first, then the action.
  void Presser(TMPBtnType b);
  QRect Rectangle(TMPBtnType b) const;

 signals:
  void EtatChange();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;

 private:
  qint64 EchantillonCourant() const;
  void Activer(bool play, bool pause, bool stop);
  void ArreterHautParleur();
  // The end of playback, watched once the sink has taken the last sample.
  void GuetterFin();
  void SurveillerFin();

  QByteArray echantillons_;
  QBuffer source_;
  QAudioFormat format_;
  QAudioDevice peripherique_;
  std::unique_ptr<QAudioSink> haut_parleur_;
  bool ouvert_ = false;
  TMPModes mode_ = mpNotReady;
  qint64 debut_ = 0;     // sample where the current playback started
  qint64 position_ = 0;  // sample, when no playback runs
  bool actifs_[3] = {false, false, false};
  TMPBtnType focus_ = btPlay;
  QTimer fin_;                 // looks at the sink's count while the end is awaited
  qint64 dernierTraite_ = -1;  // the sink's processed microseconds at the last look
  QElapsedTimer immobile_;     // since that count last moved
};
