/*
 * Plays the samples of a WAV file through a SortieSon built anew by each Play(). etat_ decides the
 * rest: the kEtats table turns it into a mode and enabled buttons, and EchantillonCourant() uses
 * it to choose between the server's count and position_. While playing, the regard_ timer calls
 * Surveiller(), which notices the end, a lost server or a stall. ArreterSortie() works out the
 * position under the old state, so it has to run before Passer() changes it.
 */
#include "lecteur_media.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <stdexcept>

#include "son_wav.h"

namespace eprom::ui {

namespace {

constexpr int kRegard = 20;           // ms between looks at the server
constexpr qint64 kImmobileMax = 500;  // ms without progress: the output is stuck

struct Ligne {
  EtatLecteur etat;
  TMPModes mode;
  Boutons boutons;
};

// The player's states: the device's mode and the buttons on (play, pause, stop).
constexpr Ligne kEtats[] = {
    {EtatLecteur::NonPret, mpNotReady, {false, false, false}},
    {EtatLecteur::Arrete, mpStopped, {true, false, false}},
    {EtatLecteur::Lecture, mpPlaying, {false, true, true}},
    {EtatLecteur::Pause, mpPaused, {true, true, true}},
    {EtatLecteur::Reprise, mpPlaying, {true, true, true}},
    {EtatLecteur::Fini, mpStopped, {true, false, false}},
    {EtatLecteur::Perdu, mpStopped, {true, false, false}},
};

// A state without a row falls back to the first one, not ready with every button off.
constexpr const Ligne& LigneDe(EtatLecteur etat) {
  for (const Ligne& l : kEtats)
    if (l.etat == etat) return l;
  return kEtats[0];
}

}  // namespace

Boutons BoutonsDe(EtatLecteur etat) {
  return LigneDe(etat).boutons;
}

TMPModes ModeDe(EtatLecteur etat) {
  return LigneDe(etat).mode;
}

LecteurMedia::LecteurMedia(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  regard_.setInterval(kRegard);
  connect(&regard_, &QTimer::timeout, this, &LecteurMedia::Surveiller);
}

// Close() still emits EtatChange here, so connected slots can run during destruction.
LecteurMedia::~LecteurMedia() {
  Close();
}

void LecteurMedia::Open() {
  Close();
  // The members are filled only after both calls succeed. If either throws, the player stays
  // closed, as Close() left it.
  SonWav son = LireSonWav(FileName);
  SortieSon::Verifier(son.Frequence);
  frequence_ = son.Frequence;
  echantillons_ = std::move(son.Echantillons);
  position_ = 0;
  Passer(EtatLecteur::Arrete);
}

void LecteurMedia::Close() {
  ArreterSortie();
  echantillons_.clear();
  position_ = 0;
  Passer(EtatLecteur::NonPret);
}

bool LecteurMedia::Enabled(TMPBtnType b) const {
  const Boutons on = BoutonsDe(etat_);
  return b == btPlay ? on.Play : b == btPause ? on.Pause : on.Stop;
}

qint64 LecteurMedia::EchantillonCourant() const {
  switch (etat_) {
    case EtatLecteur::Lecture:
    case EtatLecteur::Reprise:
      // Joues() counts from the start of this playback: begun at sample 8000 with 4000 played, the
      // position is 12000. The bound keeps it within the file.
      if (sortie_) return std::min<qint64>(debut_ + sortie_->Joues(), echantillons_.size());
      return position_;
    case EtatLecteur::Fini:
      return echantillons_.size();
    case EtatLecteur::NonPret:
      return 0;
    case EtatLecteur::Arrete:
    case EtatLecteur::Pause:
    case EtatLecteur::Perdu:
      break;
  }
  return position_;
}

qint64 LecteurMedia::Position() const {
  if (etat_ == EtatLecteur::NonPret || frequence_ <= 0) return 0;
  // Multiplying first keeps the milliseconds: 12000 samples at 8000 per second give 1500, where
  // dividing first would give 1000.
  return EchantillonCourant() * 1000 / frequence_;
}

qint64 LecteurMedia::Duree() const {
  if (etat_ == EtatLecteur::NonPret || frequence_ <= 0) return 0;
  return qint64{echantillons_.size()} * 1000 / frequence_;
}

void LecteurMedia::ArreterSortie() {
  regard_.stop();
  if (!sortie_) return;
  // Read before the reset, since a playing state takes its position from sortie_.
  position_ = EchantillonCourant();
  sortie_.reset();
}

void LecteurMedia::Rewind() {
  if (etat_ == EtatLecteur::NonPret) return;
  ArreterSortie();
  position_ = 0;
  Passer(EtatLecteur::Arrete);
}

void LecteurMedia::Play() {
  if (etat_ == EtatLecteur::NonPret) return;
  ArreterSortie();
  // Play after the end starts over; after a stop or a pause it goes on from position_ with a new
  // output.
  if (position_ >= echantillons_.size()) position_ = 0;
  try {
    // A fresh connection each time: whatever server and device exist now.
    sortie_ = std::make_unique<SortieSon>(echantillons_, position_, frequence_);
  } catch (const std::exception& e) {
    // sortie_ is still empty here, so position_ is kept and a later Play tries again from the same
    // sample.
    Interrompre(QStringLiteral("Écoute impossible :\n") + QString::fromUtf8(e.what()));
    return;
  }
  debut_ = position_;
  // -1 differs from a first count of 0, so the first look restarts the stall clock.
  dernier_ = -1;
  immobile_.start();
  regard_.start();
  Passer(EtatLecteur::Lecture);
}

void LecteurMedia::Surveiller() {
  if (!sortie_) return;
  sortie_->Regarder();
  const SortieSon::Etat etat = sortie_->Lire();
  const qint64 joues = sortie_->Joues();
  // The end is tested before the loss, so a server that drops out once every sample is played
  // still counts as a normal end.
  if (etat == SortieSon::Etat::Fini || debut_ + joues >= echantillons_.size()) {
    ArreterSortie();
    // Set after ArreterSortie(), which has just stored the server's count there.
    position_ = echantillons_.size();
    Passer(EtatLecteur::Fini);
  } else if (etat == SortieSon::Etat::Perdu) {
    Interrompre(QStringLiteral("Écoute interrompue :\nle serveur de son a coupé la liaison."));
  } else if (const qint64 avancees = sortie_->Avancees(); avancees != dernier_) {
    // Progress is judged by Avancees(), not by the position. Each change restarts the clock, so
    // only more than 500 ms without one counts as a stall.
    dernier_ = avancees;
    immobile_.start();
  } else if (immobile_.elapsed() > kImmobileMax) {
    Interrompre(QStringLiteral("Écoute interrompue :\nla sortie audio ne joue plus."));
  }
}

void LecteurMedia::Interrompre(const QString& texte) {
  ArreterSortie();
  Passer(EtatLecteur::Perdu);
  // Emitted last, so a slot already finds the output gone and the state Perdu.
  emit Interrompu(texte);
}

void LecteurMedia::Pause() {
  if (!sortie_) return;
  // Covers both Lecture and Reprise, which share this mode.
  if (Mode() == mpPlaying) {
    // Paused, the position holds where it was seen last.
    position_ = EchantillonCourant();
    // No looks while paused, or the standing count would pass for a stall.
    regard_.stop();
    sortie_->Suspendre(true);
    Passer(EtatLecteur::Pause);
  } else if (etat_ == EtatLecteur::Pause) {
    sortie_->Suspendre(false);
    // The paused time must not count as a stall. debut_ stays as it was, because the same output
    // carries on with its count.
    immobile_.start();
    regard_.start();
    Passer(EtatLecteur::Reprise);
  }
}

void LecteurMedia::Stop() {
  if (etat_ == EtatLecteur::NonPret) return;
  // Unlike Rewind(), this leaves position_ where playback was.
  ArreterSortie();
  Passer(EtatLecteur::Arrete);
}

void LecteurMedia::Passer(EtatLecteur etat) {
  etat_ = etat;
  update();
  emit EtatChange();
}

void LecteurMedia::Presser(TMPBtnType b) {
  if (!Enabled(b)) return;
  bool DoDefault = true;
  if (OnClick) OnClick(this, b, DoDefault);
  if (!DoDefault) return;
  // OnClick may have changed the state since the Enabled() test; each action checks for itself
  // that it can still run.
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
  // The stop button takes the pixels lost in the division: a width of 100 gives 33, 33 and 34.
  return QRect(b * largeur, 0, b == btStop ? width() - 2 * largeur : largeur, height());
}

void LecteurMedia::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  const QColor couleurs[3] = {QColor(0, 160, 0), QColor(230, 200, 0), QColor(200, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    // The button values 0 to 2 serve as index into couleurs here and as column in Rectangle().
    const auto b = static_cast<TMPBtnType>(i);
    const QRect r = Rectangle(b);
    p.fillRect(r, palette().button());
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QColor c = Enabled(b) ? couleurs[i] : QColor(150, 150, 150);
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
      // The focus stops at both ends without wrapping and may rest on a disabled button, where
      // Presser() does nothing.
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
      // Other keys go to the base class, which leaves them unaccepted so that the parent can have
      // them.
      QWidget::keyPressEvent(e);
  }
}

}  // namespace eprom::ui
