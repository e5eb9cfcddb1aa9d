#include "lecteur_media.h"

#include <QAudioSink>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <stdexcept>

#include "son_wav.h"

namespace {

// Once the sink has taken the last sample, it reports IdleState; the device plays on
// what it holds, and the end is when the sink's processed count covers every sample. It
// may stop a few samples short of that: a count that stands still with the sink's
// buffer empty for kImmobileVide is the end all the same, and so is a count that stands
// still for kImmobileMax whatever the buffer holds (a stalled device).
constexpr int kRegard = 20;                    // ms between looks at the count
constexpr qint64 kImmobileVide = 3 * kRegard;  // ms: three looks
constexpr qint64 kImmobileMax = 10000;         // ms

}  // namespace

LecteurMedia::LecteurMedia(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  fin_.setInterval(kRegard);
  connect(&fin_, &QTimer::timeout, this, &LecteurMedia::SurveillerFin);
}

LecteurMedia::~LecteurMedia() {
  Close();
}

void LecteurMedia::Open() {
  Close();
  SonWav son = LireSonWav(FileName);
  peripherique_ = QMediaDevices::defaultAudioOutput();
  if (peripherique_.isNull())
    throw std::runtime_error("Aucun périphérique de sortie audio n'est disponible.");
  format_ = QAudioFormat();
  format_.setSampleRate(son.Frequence);
  format_.setChannelCount(1);
  format_.setSampleFormat(QAudioFormat::UInt8);
  if (!peripherique_.isFormatSupported(format_))
    throw std::runtime_error(
        "Le périphérique de sortie audio ne sait pas jouer ce format (8 bits, mono, " +
        std::to_string(son.Frequence) + " Hz).");
  echantillons_ = std::move(son.Echantillons);
  source_.setData(echantillons_);
  ouvert_ = true;
  mode_ = mpStopped;
  position_ = 0;
  Activer(true, false, false);
}

void LecteurMedia::Close() {
  ArreterHautParleur();
  if (source_.isOpen()) source_.close();
  echantillons_.clear();
  source_.setData(QByteArray());
  ouvert_ = false;
  mode_ = mpNotReady;
  position_ = 0;
  Activer(false, false, false);
}

TMPModes LecteurMedia::Mode() const {
  return mode_;
}

qint64 LecteurMedia::EchantillonCourant() const {
  if (!haut_parleur_) return position_;
  // What the sink reports as processed is what the device has played. Its count is in
  // whole microseconds, truncated: rounding gets the last sample back.
  const qint64 joues = (haut_parleur_->processedUSecs() * format_.sampleRate() + 500000) / 1000000;
  return std::min<qint64>(debut_ + joues, echantillons_.size());
}

qint64 LecteurMedia::Position() const {
  if (!ouvert_ || format_.sampleRate() <= 0) return 0;
  return EchantillonCourant() * 1000 / format_.sampleRate();
}

qint64 LecteurMedia::Duree() const {
  if (!ouvert_ || format_.sampleRate() <= 0) return 0;
  return qint64{echantillons_.size()} * 1000 / format_.sampleRate();
}

void LecteurMedia::ArreterHautParleur() {
  fin_.stop();
  if (!haut_parleur_) return;
  position_ = EchantillonCourant();
  const auto haut_parleur = std::move(haut_parleur_);
  haut_parleur->disconnect(this);
  haut_parleur->stop();
}

void LecteurMedia::Rewind() {
  if (!ouvert_) return;
  ArreterHautParleur();
  position_ = 0;
  mode_ = mpStopped;
  emit EtatChange();
}

void LecteurMedia::Play() {
  if (!ouvert_) return;
  ArreterHautParleur();
  if (position_ >= echantillons_.size()) position_ = 0;
  if (source_.isOpen()) source_.close();
  source_.open(QIODevice::ReadOnly);
  source_.seek(position_);
  debut_ = position_;
  haut_parleur_ = std::make_unique<QAudioSink>(peripherique_, format_);
  connect(haut_parleur_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State etat) {
    if (etat == QAudio::IdleState && source_.atEnd() && mode_ == mpPlaying && !fin_.isActive())
      GuetterFin();
  });
  haut_parleur_->start(&source_);
  mode_ = mpPlaying;
  Activer(false, true, true);
}

void LecteurMedia::GuetterFin() {
  dernierTraite_ = -1;
  immobile_.start();
  fin_.start();
}

void LecteurMedia::SurveillerFin() {
  const qint64 traite = haut_parleur_ ? haut_parleur_->processedUSecs() : 0;
  if (traite != dernierTraite_) immobile_.start();
  dernierTraite_ = traite;
  const bool vide = haut_parleur_ && haut_parleur_->bytesFree() >= haut_parleur_->bufferSize();
  const qint64 immobile = immobile_.elapsed();
  if (EchantillonCourant() < echantillons_.size() && !(vide && immobile >= kImmobileVide) &&
      immobile < kImmobileMax)
    return;
  ArreterHautParleur();
  position_ = echantillons_.size();
  mode_ = mpStopped;
  Activer(true, false, false);
}

void LecteurMedia::Pause() {
  if (!haut_parleur_) return;
  if (mode_ == mpPlaying) {
    // A paused sink neither plays nor counts: the watch for the end waits for the resume.
    fin_.stop();
    haut_parleur_->suspend();
    mode_ = mpPaused;
  } else if (mode_ == mpPaused) {
    haut_parleur_->resume();
    mode_ = mpPlaying;
    if (source_.atEnd()) GuetterFin();
  }
  Activer(true, true, true);
}

void LecteurMedia::Stop() {
  if (!ouvert_) return;
  ArreterHautParleur();
  mode_ = mpStopped;
  Activer(true, false, false);
}

void LecteurMedia::Activer(bool play, bool pause, bool stop) {
  actifs_[btPlay] = play;
  actifs_[btPause] = pause;
  actifs_[btStop] = stop;
  update();
  emit EtatChange();
}

void LecteurMedia::Presser(TMPBtnType b) {
  if (!actifs_[b]) return;
  bool DoDefault = true;
  if (OnClick) OnClick(this, b, DoDefault);
  if (!DoDefault) return;
  switch (b) {
    case btPlay:
      Play();
      break;
    case btPause:
      Pause();
      break;
    case btStop:
      Stop();
      break;
  }
}

QRect LecteurMedia::Rectangle(TMPBtnType b) const {
  const int largeur = width() / 3;
  return QRect(b * largeur, 0, b == btStop ? width() - 2 * largeur : largeur, height());
}

void LecteurMedia::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor couleurs[3] = {QColor(0, 160, 0), QColor(230, 200, 0), QColor(200, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    const auto b = static_cast<TMPBtnType>(i);
    const QRect r = Rectangle(b);
    p.fillRect(r, palette().button());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QColor c = actifs_[i] ? couleurs[i] : QColor(150, 150, 150);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QPoint m = r.center();
    if (b == btPlay) {
      p.drawPolygon(QPolygon({m + QPoint(-4, -6), m + QPoint(-4, 6), m + QPoint(5, 0)}));
    } else if (b == btPause) {
      p.drawRect(m.x() - 5, m.y() - 5, 4, 11);
      p.drawRect(m.x() + 1, m.y() - 5, 4, 11);
    } else {
      p.drawRect(m.x() - 5, m.y() - 5, 10, 10);
    }
    if (hasFocus() && focus_ == b) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
      p.drawRect(r.adjusted(2, 2, -3, -3));
    }
  }
}

void LecteurMedia::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  for (TMPBtnType b : {btPlay, btPause, btStop}) {
    if (Rectangle(b).contains(e->position().toPoint())) {
      setFocus(Qt::MouseFocusReason);
      focus_ = b;
      update();
      Presser(b);
      return;
    }
  }
}

void LecteurMedia::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Left:
      if (focus_ > btPlay) focus_ = static_cast<TMPBtnType>(focus_ - 1);
      update();
      break;
    case Qt::Key_Right:
      if (focus_ < btStop) focus_ = static_cast<TMPBtnType>(focus_ + 1);
      update();
      break;
    case Qt::Key_Space:
      Presser(focus_);
      break;
    default:
      QWidget::keyPressEvent(e);
  }
}
