#include "lecteur_media.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <stdexcept>

#include "son_wav.h"

namespace {

constexpr int kRegard = 20;           // ms between looks at the server
constexpr qint64 kImmobileMax = 500;  // ms without progress: the output is stuck

}  // namespace

LecteurMedia::LecteurMedia(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  regard_.setInterval(kRegard);
  connect(&regard_, &QTimer::timeout, this, &LecteurMedia::Surveiller);
}

LecteurMedia::~LecteurMedia() {
  Close();
}

void LecteurMedia::Open() {
  Close();
  SonWav son = LireSonWav(FileName);
  SortieSon::Verifier(son.Frequence);
  frequence_ = son.Frequence;
  echantillons_ = std::move(son.Echantillons);
  ouvert_ = true;
  mode_ = mpStopped;
  position_ = 0;
  Activer(true, false, false);
}

void LecteurMedia::Close() {
  ArreterSortie();
  echantillons_.clear();
  ouvert_ = false;
  mode_ = mpNotReady;
  position_ = 0;
  Activer(false, false, false);
}

TMPModes LecteurMedia::Mode() const {
  return mode_;
}

qint64 LecteurMedia::EchantillonCourant() const {
  if (!sortie_ || mode_ != mpPlaying) return position_;
  return std::min<qint64>(debut_ + sortie_->Joues(), echantillons_.size());
}

qint64 LecteurMedia::Position() const {
  if (!ouvert_ || frequence_ <= 0) return 0;
  return EchantillonCourant() * 1000 / frequence_;
}

qint64 LecteurMedia::Duree() const {
  if (!ouvert_ || frequence_ <= 0) return 0;
  return qint64{echantillons_.size()} * 1000 / frequence_;
}

void LecteurMedia::ArreterSortie() {
  regard_.stop();
  if (!sortie_) return;
  position_ = EchantillonCourant();
  sortie_.reset();
}

void LecteurMedia::Rewind() {
  if (!ouvert_) return;
  ArreterSortie();
  position_ = 0;
  mode_ = mpStopped;
  emit EtatChange();
}

void LecteurMedia::Play() {
  if (!ouvert_) return;
  ArreterSortie();
  if (position_ >= echantillons_.size()) position_ = 0;
  try {
    // A fresh connection each time: whatever server and device exist now.
    sortie_ = std::make_unique<SortieSon>(echantillons_, position_, frequence_);
  } catch (const std::exception& e) {
    Interrompre(QStringLiteral("Écoute impossible :\n") + QString::fromUtf8(e.what()));
    return;
  }
  debut_ = position_;
  mode_ = mpPlaying;
  dernier_ = -1;
  immobile_.start();
  regard_.start();
  Activer(false, true, true);
}

void LecteurMedia::Surveiller() {
  if (!sortie_) return;
  sortie_->Regarder();
  const SortieSon::Etat etat = sortie_->Lire();
  const qint64 joues = sortie_->Joues();
  if (etat == SortieSon::Etat::Fini || debut_ + joues >= echantillons_.size()) {
    ArreterSortie();
    position_ = echantillons_.size();
    mode_ = mpStopped;
    Activer(true, false, false);
  } else if (etat == SortieSon::Etat::Perdu) {
    Interrompre(QStringLiteral("Écoute interrompue :\nle serveur de son a coupé la liaison."));
  } else if (const qint64 avancees = sortie_->Avancees(); avancees != dernier_) {
    dernier_ = avancees;
    immobile_.start();
  } else if (immobile_.elapsed() > kImmobileMax) {
    Interrompre(QStringLiteral("Écoute interrompue :\nla sortie audio ne joue plus."));
  }
}

void LecteurMedia::Interrompre(const QString& texte) {
  ArreterSortie();
  mode_ = mpStopped;
  Activer(true, false, false);
  emit Interrompu(texte);
}

void LecteurMedia::Pause() {
  if (!sortie_) return;
  if (mode_ == mpPlaying) {
    // Paused, the position holds where it was seen last.
    position_ = EchantillonCourant();
    regard_.stop();
    sortie_->Suspendre(true);
    mode_ = mpPaused;
  } else if (mode_ == mpPaused) {
    sortie_->Suspendre(false);
    mode_ = mpPlaying;
    immobile_.start();
    regard_.start();
  }
  Activer(true, true, true);
}

void LecteurMedia::Stop() {
  if (!ouvert_) return;
  ArreterSortie();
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
