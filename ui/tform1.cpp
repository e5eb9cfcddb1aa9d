/*
 * Runs the main window: builds the controls from the engine's layout table, then turns clicks,
 * drops and timer ticks into calls to the engine, which receives the window itself to report to. A
 * file from the dialog, a drop or the preparation program goes through ChoisirFichier, which
 * clears the report and the listening controls before selecting it. A conversion that refuses its
 * source may lead to that program and back to ChoisirFichier with its output. etat_ carries the
 * memory size and source name between steps, and long waits keep painting but hold back user
 * input.
 */
#include "tform1.h"

#include <cerrno>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include "conversion.h"
#include "disposition.h"
#include "fichiers_eprom.h"
#include "memoires.h"
#include "raisons.h"
#include "refus.h"
#include "selection.h"
#include "texte.h"
#include "wav2eprom.xpm"

namespace eprom::ui {

namespace {

// The families are tried in order. Sizes are in pixels, like the layout, so text keeps its
// proportion to the controls whatever the screen's density.
QFont Police(QStringList familles, int pixels, bool fixe = false) {
  QFont f;
  f.setFamilies(familles);
  f.setPixelSize(pixels);
  if (fixe) {
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
  }
  return f;
}

// A string_view need not end in a zero byte, so the length is passed along.
QString Qs(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Room beside a box's caption for the title-bar buttons of a window manager.
constexpr int kMargeTitre = 96;

// A caption with its mnemonic, its first letter.
QString Mnemonique(std::string_view texte) {
  return '&' + Qs(texte);
}

// Inside this file these hide the engine's constants of the same names. The memory size and "ko"
// are appended where a caption is set.
const QString kTronquer = Mnemonique(eprom::kTronquer);
const QString kAjouter = Mnemonique(eprom::kAjouter);

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(Qs(eprom::kTitre));
  setWindowIcon(QIcon(QPixmap(wav2eprom_xpm)));
  // Controls have absolute positions and no layout moves them, so the window cannot be resized.
  setFixedSize(eprom::kLargeurFenetre, eprom::kHauteurFenetre);
  setFont(Police({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 13));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);

  auto place = [this](QWidget* w, const eprom::Rectangle& r) {
    w->setParent(this);
    w->setGeometry(r.X, r.Y, r.Largeur, r.Hauteur);
    return w;
  };

  BoutonQuitter = new Bouton(QStringLiteral("&Quitter"), this);
  place(BoutonQuitter, eprom::Place("BoutonQuitter"));
  BoutonOuvrir = new Bouton(QStringLiteral("&Ouvrir WAV"), this);
  place(BoutonOuvrir, eprom::Place("BoutonOuvrir"));

  STnom = new QLabel(Qs(eprom::kAucunFichier), this);
  place(STnom, eprom::Place("STnom"));
  STnom->setAlignment(Qt::AlignCenter);
  STnom->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  STnom->setLineWidth(1);
  STnom->setFont(Police({"MS Sans Serif", "Liberation Sans", "DejaVu Sans"}, 17));

  // The captions hold the initial size; CBtypememChange rewrites them when the user picks another
  // memory.
  CBajouter = new QCheckBox(kAjouter + "64 ko", this);
  place(CBajouter, eprom::Place("CBajouter"));
  CBtronquer = new QCheckBox(kTronquer + "64 ko", this);
  place(CBtronquer, eprom::Place("CBtronquer"));
  CBvolin = new QCheckBox(QStringLiteral("&Etablir progressivement le volume"), this);
  place(CBvolin, eprom::Place("CBvolin"));
  CBvolout =
      new QCheckBox(QStringLiteral("Faire &décroître progressivement le volume à la fin"), this);
  place(CBvolout, eprom::Place("CBvolout"));
  for (QCheckBox* c : {CBajouter, CBtronquer, CBvolin, CBvolout}) c->setChecked(true);

  BoutonConvertir = new Bouton(QStringLiteral("&Convertir"), this);
  place(BoutonConvertir, eprom::Place("BoutonConvertir"));

  IMG = new ImageApercu(this);
  place(IMG, eprom::Place("IMG"));

  Memo = new QPlainTextEdit(this);
  place(Memo, eprom::Place("Memo"));
  Memo->setReadOnly(true);
  Memo->setTabChangesFocus(true);
  // Without wrapping or a horizontal bar, a long line runs out of sight: AjouterAvis therefore
  // breaks its own lines.
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QFont courier = Police({"Courier New", "Liberation Mono", "DejaVu Sans Mono"}, 13, true);
  courier.setBold(true);
  Memo->setFont(courier);
  Memo->installEventFilter(this);  // Home and End

  MediaPlayer1 = new LecteurMedia(this);
  place(MediaPlayer1, eprom::Place("MediaPlayer1"));

  Timer1 = new QTimer(this);
  // Twice per tenth of a second, the smallest step the position shows.
  Timer1->setInterval(50);

  STpos = new QLabel(this);
  place(STpos, eprom::Place("STpos"));
  STpos->setAlignment(Qt::AlignCenter);
  STpos->setAutoFillBackground(true);
  STpos->setBackgroundRole(QPalette::Button);
  STpos->hide();

  StatusBar1 = new BarreEtat(this,
                             {Qs(eprom::kTextesBarre[0]), Qs(eprom::kTextesBarre[1]),
                              QStringLiteral("Scripts : wav2eprom-cli --help")},
                             {eprom::kPanneaux[0], eprom::kPanneaux[1]});
  place(StatusBar1, eprom::Place("StatusBar1"));

  CBtypemem = new QComboBox(this);
  place(CBtypemem, eprom::Place("CBtypemem"));
  CBtypemem->setEditable(false);
  for (const auto& type : eprom::kTypesMemoire)
    CBtypemem->addItem(QString::fromUtf8(type.Nom.data(), static_cast<qsizetype>(type.Nom.size())));

  for (QWidget* w : {static_cast<QWidget*>(STnom), static_cast<QWidget*>(IMG),
                     static_cast<QWidget*>(STpos), static_cast<QWidget*>(StatusBar1)})
    w->setFocusPolicy(Qt::NoFocus);
  // The chain is set pair by pair: ten controls make nine calls, and the bound i + 1 keeps the
  // last pair inside the array.
  QWidget* ordre[] = {BoutonQuitter, BoutonOuvrir,    CBajouter, CBtronquer,   CBvolin,
                      CBvolout,      BoutonConvertir, Memo,      MediaPlayer1, CBtypemem};
  for (std::size_t i = 0; i + 1 < std::size(ordre); ++i) setTabOrder(ordre[i], ordre[i + 1]);

  connect(BoutonQuitter, &QPushButton::clicked, this,
          [this] { BoutonQuitterClick(BoutonQuitter); });
  connect(BoutonOuvrir, &QPushButton::clicked, this, [this] { BoutonOuvrirClick(BoutonOuvrir); });
  connect(BoutonConvertir, &QPushButton::clicked, this,
          [this] { BoutonConvertirClick(BoutonConvertir); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(Timer1); });
  connect(CBtypemem, &QComboBox::activated, this, [this] { CBtypememChange(CBtypemem); });
  MediaPlayer1->OnClick = [this](QObject* s, TMPBtnType b, bool& d) { MediaPlayer1Click(s, b, d); };
  // In the report rather than in a box: the next conversion is not held up.
  connect(MediaPlayer1, &LecteurMedia::Interrompu, this, [this](const QString& texte) {
    // A blank line goes in unless the report already ends with one, so messages in a row are
    // separated by a single blank.
    if (!Memo->document()->lastBlock().text().isEmpty()) AjouterLigne("");
    for (const QString& ligne : texte.split('\n')) AjouterLigne(" " + ligne.toStdString());
    AjouterLigne("");
  });

  setAcceptDrops(true);
  // The preparation program is looked for beside the running executable, whatever the current
  // folder, which ChoisirFichier changes.
  preparateur_ = QCoreApplication::applicationDirPath() + "/" + WAV2EPROM_PREPARATEUR;

  // Comes after the controls are made, since it selects an entry of the memory list.
  FormCreate(this);
  BoutonQuitter->setFocus();
}

TForm1::~TForm1() {
  // The position's timer goes before the player it reads, and the sound's stream with
  // the player.
  Timer1->stop();
  // The child controls are deleted by the base class after this body, once the members are gone:
  // no tick may reach the handler by then.
  Timer1->disconnect();
  MediaPlayer1->Close();
}

void TForm1::FormCreate(QObject*) {
  // The image's surface is created with the control, filled with navy when shown.
  CBtypemem->setCurrentIndex(eprom::kTypeMemoireInitial);
  // Set by hand: the list's `activated` signal answers the user, not setCurrentIndex, so
  // CBtypememChange does not run here.
  etat_.TailleMem = eprom::kTypesMemoire[eprom::kTypeMemoireInitial].Taille;
}

void TForm1::showEvent(QShowEvent* e) {
  // First showing only: a window hidden and shown again stays where the user put it.
  if (!montre_) {
    montre_ = true;
    FormShow(this);
    Centrer();
  }
  QWidget::showEvent(e);
}

void TForm1::Centrer() {
  if (const QScreen* ecran = screen()) {
    // The frame is centred rather than the contents, so the title bar counts; move() takes the
    // frame's corner too. The available area leaves out the desktop's panels.
    QRect cadre = frameGeometry();
    cadre.moveCenter(ecran->availableGeometry().center());
    move(cadre.topLeft());
  }
}

const QStringList& TForm1::FiltresDialogue() {
  static const QStringList filtres = {
      QStringLiteral("Fichiers WAV PCM 8 bit non compressés (*.WAV)"),
      QStringLiteral("Tous les sons (*.wav *.flac *.mp3 *.m4a *.aac *.ogg *.opus)")};
  return filtres;
}

// Made once, then kept, so the dialog holds its state between openings. The first paint schedules
// it; a click that comes sooner makes it at once.
DialogueWav* TForm1::OpenDialogWAV() {
  if (dialogue_) return dialogue_;
  // The dialog reads the MIME database, the icon theme and the folder: not before the
  // window is on the screen.
  dialogue_ = new DialogueWav(this);
  dialogue_->setOption(QFileDialog::DontUseNativeDialog);
  dialogue_->setOption(QFileDialog::HideNameFilterDetails);
  dialogue_->setFileMode(QFileDialog::ExistingFile);
  dialogue_->setAcceptMode(QFileDialog::AcceptOpen);
  // The dialog's model matches names without regard to case: *.WAV takes *.wav too.
  dialogue_->setNameFilters(FiltresDialogue());
  dialogue_->setDefaultSuffix(QStringLiteral("WAV"));
  // The folder at the time of creation. Later openings move to the last chosen file through
  // selectFile() in BoutonOuvrirClick.
  dialogue_->setDirectory(QDir::currentPath());
  return dialogue_;
}

bool TForm1::event(QEvent* e) {
  // A window manager draws its frame after the first showing, and may only say so when
  // it activates the window: centre once more with the frame.
  const bool tot = e->type() == QEvent::Move || e->type() == QEvent::WindowActivate ||
                   e->type() == QEvent::Paint;
  // Frame and contents differ in size once the frame is known. The flag is set before moving, as
  // the move brings another event here, and it keeps later moves by the user from being undone.
  if (tot && montre_ && !centreAvecCadre_ && frameGeometry().size() != geometry().size()) {
    centreAvecCadre_ = true;
    Centrer();
  }
  // A zero delay lets the current paint finish first. The flag stops further paints from queuing
  // the same work while the timer is pending.
  if (e->type() == QEvent::Paint && !dialogue_ && !dialoguePrevu_) {
    dialoguePrevu_ = true;
    QTimer::singleShot(0, this, [this] { OpenDialogWAV(); });
  }
  return QWidget::event(e);
}

void TForm1::FormShow(QObject*) {
  IMG->Remplir();
}

void TForm1::BoutonQuitterClick(QObject*) {
  close();
}

void TForm1::BoutonOuvrirClick(QObject*) {
  DialogueWav* dialogue = OpenDialogWAV();
  // Puts the dialog back in the folder of the last file, with its name filled in.
  if (!dernierChemin_.isEmpty()) dialogue->selectFile(dernierChemin_);
  const int resultat = dialogue->exec();
  // The completion list of the name field can outlive the dialog and swallow the next
  // click; without a window manager nobody gives the window its focus back.
  for (QCompleter* c : dialogue->findChildren<QCompleter*>())
    if (c->popup()) c->popup()->hide();
  while (QWidget* p = QApplication::activePopupWidget()) p->close();
  activateWindow();
  if (resultat != QDialog::Accepted) return;
  const QStringList choix = dialogue->selectedFiles();
  if (choix.isEmpty()) return;
  ChoisirFichier(choix.first());
}

// The common way in for a file. The old report, image and listening are cleared first, so
// ChoisirSource, which comes last, writes to an empty report; a caller with lines to add must add
// them after this call.
void TForm1::ChoisirFichier(const QString& nom) {
  const QString chemin = QDir::toNativeSeparators(nom);
  // Kept even if the file is then refused, so the next dialog opens beside it.
  dernierChemin_ = chemin;
  // The outputs of the next run land beside the chosen file.
  QDir::setCurrent(QFileInfo(chemin).absolutePath());

  IMG->Remplir();
  EffacerRapport();
  FermerEcoute();
  eprom::ChoisirSource(*this, chemin.toStdString());
}

// Gives the absolute path, or an empty string for a drop to refuse. Both the drag and the drop ask
// here, so what the cursor promises is what the drop accepts.
QString TForm1::FichierDepose(const QMimeData* donnees) {
  // One existing file, as the dialog takes: no folder, no remote address, never several.
  if (!donnees || !donnees->hasUrls() || donnees->urls().size() != 1) return {};
  const QUrl url = donnees->urls().first();
  if (!url.isLocalFile()) return {};
  const QFileInfo info(url.toLocalFile());
  if (!info.exists() || info.isDir()) return {};
  return info.absoluteFilePath();
}

void TForm1::dragEnterEvent(QDragEnterEvent* e) {
  if (!FichierDepose(e->mimeData()).isEmpty()) e->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* e) {
  // Checked again: the file may have disappeared since the drag entered the window.
  const QString chemin = FichierDepose(e->mimeData());
  if (chemin.isEmpty()) return;
  e->acceptProposedAction();
  activateWindow();
  ChoisirFichier(chemin);
}

bool TForm1::eventFilter(QObject* objet, QEvent* e) {
  // Home and End, with or without Ctrl, go to the top and the bottom of the report.
  if (objet == Memo && e->type() == QEvent::KeyPress) {
    const auto* touche = static_cast<QKeyEvent*>(e);
    // The keypad flag is removed so the keypad's Home and End count too. With Shift the key passes
    // on to the report, which extends its selection.
    const auto mods = touche->modifiers() & ~Qt::KeypadModifier;
    if ((touche->key() == Qt::Key_Home || touche->key() == Qt::Key_End) &&
        (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
      QScrollBar* barre = Memo->verticalScrollBar();
      const bool debut = touche->key() == Qt::Key_Home;
      barre->setValue(debut ? barre->minimum() : barre->maximum());
      Memo->moveCursor(debut ? QTextCursor::Start : QTextCursor::End);
      // Handled: the report does not also act on the key.
      return true;
    }
  }
  return QWidget::eventFilter(objet, e);
}

void TForm1::BoutonConvertirClick(QObject*) {
  const std::string source = etat_.NomFichierWav;  // a refusal may clear the selection
  eprom::AjoutsAuLot ajouts;                       // to hear why the files were not written
  const std::uint32_t erreurs = eprom::ConvertirWav(*this, &ajouts);
  // Comes before the refusals: when an output could not be created, the source is not to blame and
  // preparing it would not help.
  if (erreurs & eprom::bits::kCreation) {
    if (ajouts.CauseFichier.empty()) return;  // an interruption, said by the box
    // The cause arrives as text, so it is compared with the texts of the errors for access denied,
    // operation not permitted and read-only file system. Those alone bring the advice to copy the
    // source.
    const bool permission = ajouts.CauseRaison == eprom::RaisonSysteme(EACCES) ||
                            ajouts.CauseRaison == eprom::RaisonSysteme(EPERM) ||
                            ajouts.CauseRaison == eprom::RaisonSysteme(EROFS);
    // A relative name is completed with the current folder, so the message shows where the write
    // failed; an absolute one stays as it is.
    AjouterAvis(eprom::Echapper(QDir::current().filePath(Qs(ajouts.CauseFichier)).toStdString()) +
                " : " + ajouts.CauseRaison +
                (permission ? " ; copiez la source dans un dossier à vous" : ""));
  } else if (erreurs != 0 && !source.empty()) {
    ProposerPreparation(source, erreurs);
  }
}

// Says why the source was refused, then offers to prepare it. Each refusal by the user returns
// before anything is run, and the prepared file is selected but not converted.
void TForm1::ProposerPreparation(const std::string& source, std::uint32_t erreurs) {
  const eprom::Refus refus = eprom::RefusSource(source, erreurs);
  const QFileInfo info(Qs(source));
  AjouterAvis(eprom::Echapper(info.fileName().toStdString()) + " : " + refus.Raison);
  // The reason is already in the report by now, so a source that cannot be prepared still gets its
  // explanation.
  if (!refus.APreparer) return;
  // Dereferenced without a test: TailleMem must be a size from kTypesMemoire, as FormCreate and
  // CBtypememChange set it.
  const eprom::TypeMemoire memoire = *eprom::TypeDeTaille(etat_.TailleMem);
  const QString nom = Qs(eprom::NomPrepare(source, memoire));
  const QString sortie = info.dir().filePath(nom);
  const QString question =
      QStringLiteral(
          "Ce son n'est pas un WAV que la conversion accepte, mais il peut être "
          "préparé pour la %1 : mixé en mono, en 8 bits, à la plus haute fréquence "
          "à laquelle il tient tout entier, sa crête portée à la pleine échelle.\n\n"
          "Le préparer dans %2, à côté de la source ?")
          .arg(Qs(eprom::NomCourt(memoire)), nom);
  if (QMessageBox::question(this, QStringLiteral("Préparer l'enregistrement"), question) !=
      QMessageBox::Yes)
    return;
  // Enter alone keeps the existing file, since No is the default button.
  if (QFileInfo::exists(sortie) &&
      QMessageBox::question(this, QStringLiteral("Préparer l'enregistrement"),
                            QStringLiteral("%1 existe déjà. Le remplacer ?").arg(nom),
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes)
    return;
  QString resume;
  QStringList messages;
  if (!Preparer(info.absoluteFilePath(), sortie, resume, messages)) {
    for (const QString& m : messages) AjouterAvis(m.toStdString());
    return;
  }
  // Comes before the summary, because selecting a file clears the report.
  ChoisirFichier(sortie);
  // preparer's summary, a line for each of its parts.
  AjouterLigne(" Préparation de " + eprom::Echapper(info.fileName().toStdString()) + " :");
  // A summary of "a, b" and "c" on two lines becomes three lines of the report.
  for (const QString& ligne : resume.split('\n', Qt::SkipEmptyParts))
    for (const QString& partie : ligne.split(QStringLiteral(", ")))
      AjouterLigne(" " + partie.toStdString());
  for (const QString& m : messages) AjouterAvis(m.toStdString());
  AjouterLigne(" Cliquez sur Convertir.");
}

// Runs the program to its end and returns true on a normal exit with code 0. `resume` gets its
// standard output; `messages` gets its errors and warnings, which may come with a success too.
bool TForm1::Preparer(const QString& source, const QString& sortie, QString& resume,
                      QStringList& messages) {
  QProcess p;
  p.setProgram(preparateur_);
  // Passed as a list with no shell in between, so spaces and quotes in a file name need no
  // escaping.
  p.setArguments({source, sortie, QStringLiteral("--memoire"),
                  Qs(eprom::NomCourt(*eprom::TypeDeTaille(etat_.TailleMem))),
                  QStringLiteral("--ajuster"), QStringLiteral("--normaliser"),
                  QStringLiteral("--progression")});
  // A read of its input meets the end at once instead of waiting for the user.
  p.setStandardInputFile(QProcess::nullDevice());
  const QString nom = QFileInfo(source).fileName();
  QByteArray erreurs;
  // Its lines of progress into the status bar as they come; the window is painted
  // meanwhile, and input waits for the end, as during a run's wait for a folder.
  const QString avancement = QStringLiteral("préparation : ");
  const QString commande = QStringLiteral("wav2eprom-cli preparer : ");
  // Output comes in pieces that ignore line ends. "préparation : 4" shows nothing; when "0 %" and
  // a line end follow, the bar shows 40 %. Decoding whole lines also keeps an accented letter from
  // being split between two pieces.
  connect(&p, &QProcess::readyReadStandardError, this, [&] {
    erreurs += p.readAllStandardError();
    qsizetype debut = 0;
    for (qsizetype fin; (fin = erreurs.indexOf('\n', debut)) >= 0; debut = fin + 1) {
      const QString ligne = QString::fromUtf8(erreurs.mid(debut, fin - debut));
      if (ligne.startsWith(avancement))
        StatusBar1->Message(
            QStringLiteral("Préparation de %1 : %2").arg(nom, ligne.mid(avancement.size())));
      else if (ligne.startsWith(commande))
        messages << ligne.mid(commande.size());
      else if (!ligne.isEmpty())
        messages << ligne;
    }
    erreurs = erreurs.mid(debut);  // the start of a line still to come
  });
  StatusBar1->Message(QStringLiteral("Préparation de %1 : 0 %").arg(nom));
  p.start();
  QEventLoop attente;
  connect(&p, &QProcess::finished, &attente, &QEventLoop::quit);
  connect(&p, &QProcess::errorOccurred, &attente, [&](QProcess::ProcessError e) {
    // A program that could not start sends no `finished`, so the loop would otherwise wait for
    // ever. The other errors leave the loop to `finished`.
    if (e == QProcess::FailedToStart) attente.quit();
  });
  // A start that failed at once has already sent its signal, before the loop was connected:
  // entering it would then wait for nothing.
  if (p.state() != QProcess::NotRunning) attente.exec(QEventLoop::ExcludeUserInputEvents);
  StatusBar1->Message(QString());
  if (p.error() == QProcess::FailedToStart) {
    messages << QStringLiteral("le programme de préparation (%1) ne peut pas être lancé : %2")
                    .arg(preparateur_, p.errorString());
    return false;
  }
  p.waitForFinished();
  resume = QString::fromUtf8(p.readAllStandardOutput());
  const bool reussi = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  // A failure leaves at least one message, so the caller has something to put in the report.
  if (!reussi && messages.isEmpty())
    messages << (p.exitStatus() == QProcess::CrashExit
                     ? QStringLiteral("le programme de préparation s'est arrêté brutalement")
                     : QStringLiteral("le programme de préparation a échoué (code %1)")
                           .arg(p.exitCode()));
  return reussi;
}

void TForm1::CBtypememChange(QObject*) {
  const int index = CBtypemem->currentIndex();
  // An index of -1, when nothing is selected, leaves the size alone. For 65536 the captions then
  // read "64 ko".
  if (index >= 0 && index < static_cast<int>(eprom::kTypesMemoire.size()))
    etat_.TailleMem = eprom::kTypesMemoire[index].Taille;
  const QString n = QString::number(etat_.TailleMem / 1024);
  CBtronquer->setText(kTronquer + n + " ko");
  CBajouter->setText(kAjouter + n + " ko");
}

void TForm1::EffacerRapport() {
  Memo->clear();
  // Must go back to 0 with the text: AjouterLigne relies on it to tell the first line.
  lignes_ = 0;
}

void TForm1::AjouterLigne(const std::string& ligne) {
  // appendPlainText() would merge a leading empty line into the next one.
  QTextCursor c(Memo->document());
  c.movePosition(QTextCursor::End);
  // An empty document already has one block, which takes the first line; each later line opens its
  // own. Counting the lines, rather than testing for text, lets a report begin with an empty line.
  if (lignes_++ > 0) c.insertBlock();
  c.insertText(Qs(ligne));
  Memo->verticalScrollBar()->setValue(Memo->verticalScrollBar()->maximum());
}

void TForm1::BoiteMessage(const std::string& texte, const std::string& titre) {
  QMessageBox boite(QMessageBox::NoIcon, Qs(titre), Qs(texte).replace("\r\n", "\n"),
                    QMessageBox::Ok, this);
  // The box is sized from its text; a window manager also needs room for the caption
  // and its title-bar buttons.
  QFont gras = boite.font();
  gras.setBold(true);
  const int largeur = QFontMetrics(gras).horizontalAdvance(boite.windowTitle()) + kMargeTitre;
  // An empty item in an extra row across all columns sets the least width. If the box's layout is
  // not a grid, the box keeps its own width.
  if (auto* grille = qobject_cast<QGridLayout*>(boite.layout()))
    grille->addItem(new QSpacerItem(largeur, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                    grille->rowCount(), 0, 1, grille->columnCount());
  boite.exec();
}

bool TForm1::Option(eprom::OptionRun option) {
  switch (option) {
    case eprom::OptionRun::Tronquer:
      return CBtronquer->isChecked();
    case eprom::OptionRun::VolIn:
      return CBvolin->isChecked();
    case eprom::OptionRun::VolOut:
      return CBvolout->isChecked();
    case eprom::OptionRun::Ajouter:
      return CBajouter->isChecked();
  }
  // Reached for a value outside the enumeration, which counts as not ticked.
  return false;
}

void TForm1::AfficherNom(const std::string& texte) {
  // A path too long for the label loses the end of its folders; the file name stays
  // whole when it can, and the tool tip gives the full path.
  const QString plein = Qs(texte);
  const QFontMetrics m(STnom->font());
  // Two average characters are kept free so the text does not touch the border.
  const int place = STnom->contentsRect().width() - 2 * m.averageCharWidth();
  QString court = plein;
  if (m.horizontalAdvance(plein) > place) {
    const qsizetype barre = plein.lastIndexOf('/');
    const QString nom = barre >= 0 ? plein.mid(barre) : QString();
    const int reste = place - m.horizontalAdvance(nom);
    // With 300 pixels and a name of 50, the folders are cut to 250 and the name follows whole. A
    // file at the root, a text with no slash, or a name leaving no room for "/…" is cut in the
    // middle instead.
    court = barre > 0 && reste > m.horizontalAdvance(QStringLiteral("/…"))
                ? m.elidedText(plein.left(barre), Qt::ElideRight, reste) + nom
                : m.elidedText(plein, Qt::ElideMiddle, place);
  }
  STnom->setText(court);
  STnom->setToolTip(court == plein ? QString() : plein);
}

// Can be called with nothing open: Close() is kept for a player that has left mpNotReady, while
// stopping the timer and hiding the label can be repeated.
void TForm1::FermerEcoute() {
  if (MediaPlayer1->Mode() != mpNotReady) MediaPlayer1->Close();
  Timer1->stop();
  STpos->hide();
}

void TForm1::OuvrirEcoute() {
  MediaPlayer1->Open();
  QThread::msleep(100);
  // Emptied before the label is shown, so the last position of the previous sound does not flash
  // up.
  STpos->setText(QString());
  Timer1->start();
  STpos->show();
}

// Tenths are cut, not rounded: 12345 ms gives 12 and 123 % 10, so "T(s)=12.3".
QString TForm1::TextePosition(qint32 ms) {
  return QStringLiteral("T(s)=%1.%2").arg(ms / 1000).arg((ms / 100) % 10);
}

void TForm1::Timer1Timer(QObject*) {
  STpos->setText(TextePosition(static_cast<qint32>(MediaPlayer1->Position())));
}

// Play and Stop go back to the start; this handler leaves the position alone for other buttons.
void TForm1::MediaPlayer1Click(QObject*, TMPBtnType Button, bool&) {
  if (Button == btPlay || Button == btStop) MediaPlayer1->Rewind();
}

void TForm1::TemoinFenetre::Attente(const std::string& dossier, double secondes) {
  // Whole seconds: calls at 3.2 and 3.7 write the bar once. Events are processed on each call all
  // the same, so the window keeps painting between two texts.
  const int s = static_cast<int>(secondes);
  if (s != dites_) {
    dites_ = s;
    f_.StatusBar1->Message(QStringLiteral("Attente du dossier %1, verrouillé par un autre "
                                          "programme : %2 s")
                               .arg(Qs(eprom::Echapper(dossier)))
                               .arg(s));
  }
  // Paint, expose and timer events only: a click or a key waits for the end of the run.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::TemoinFenetre::FinAttente() {
  // No wait lasts -1 s, so the next one writes its first text even at 0 s.
  dites_ = -1;
  f_.StatusBar1->Message(QString());
}

void TForm1::TemoinFenetre::Avis(const std::string& texte) {
  f_.AjouterAvis(texte);
}

// Breaks the text at spaces, filling each line as far as it goes, and puts a blank line before and
// after. Runs of spaces become one.
void TForm1::AjouterAvis(const std::string& texte) {
  // As the player's interruptions: set apart, each line within the report's width.
  const QFontMetrics m(Memo->font());
  // A view 408 wide with letters of 8 gives 400 / 8 - 1, or 49 columns; the one taken off is the
  // space before each line. The floor of 20 keeps a narrow view usable, and the inner floor
  // prevents a division by zero.
  const int colonnes = std::max(
      20, (Memo->viewport()->width() - 8) / std::max(1, m.horizontalAdvance(QLatin1Char('M'))) - 1);
  if (!Memo->document()->lastBlock().text().isEmpty()) AjouterLigne("");
  QString ligne;
  for (QString mot : Qs(texte).split(' ', Qt::SkipEmptyParts)) {
    // The 1 is the space that would join the word to the line.
    if (!ligne.isEmpty() && ligne.size() + 1 + mot.size() > colonnes) {
      AjouterLigne(" " + ligne.toStdString());
      ligne.clear();
    }
    // A path can be longer than a line: 50 characters in 20 columns give two full lines, and the
    // last 10 start the next. The test above has already written out the line in progress, so the
    // order holds.
    while (mot.size() > colonnes) {
      AjouterLigne(" " + mot.left(colonnes).toStdString());
      mot = mot.mid(colonnes);
    }
    ligne += (ligne.isEmpty() ? "" : " ") + mot;
  }
  if (!ligne.isEmpty()) AjouterLigne(" " + ligne.toStdString());
  // Leaves the report ending on an empty line, which the next message sees and so adds none before
  // itself.
  AjouterLigne("");
}

}  // namespace eprom::ui
