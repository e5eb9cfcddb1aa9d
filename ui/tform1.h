// The main window.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "barre_etat.h"
#include "bouton.h"
#include "dialogue_wav.h"
#include "ecriture_disque.h"
#include "fenetre.h"
#include "image_apercu.h"
#include "lecteur_media.h"

namespace eprom::ui {

class TForm1 : public QWidget, public eprom::Fenetre {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Controls, in the order of declaration.
  Bouton* BoutonQuitter;
  Bouton* BoutonOuvrir;
  QLabel* STnom;
  QCheckBox* CBajouter;
  QCheckBox* CBtronquer;
  QCheckBox* CBvolin;
  QCheckBox* CBvolout;
  Bouton* BoutonConvertir;
  ImageApercu* IMG;
  // Built on first use, or just after the window's first frame.
  DialogueWav* OpenDialogWAV();
  QPlainTextEdit* Memo;
  LecteurMedia* MediaPlayer1;
  QTimer* Timer1;
  QLabel* STpos;
  BarreEtat* StatusBar1;
  QComboBox* CBtypemem;

  // Event handlers.
  void BoutonQuitterClick(QObject* Sender);
  void BoutonOuvrirClick(QObject* Sender);
  void BoutonConvertirClick(QObject* Sender);
  void FormCreate(QObject* Sender);
  void FormShow(QObject* Sender);
  void Timer1Timer(QObject* Sender);
  void MediaPlayer1Click(QObject* Sender, TMPBtnType Button, bool& DoDefault);
  void CBtypememChange(QObject* Sender);

  // The window's side of a conversion run.
  eprom::EtatSelection& Selection() override { return etat_; }
  void EffacerRapport() override;
  void AjouterLigne(const std::string& ligne) override;
  void BoiteMessage(const std::string& texte, const std::string& titre) override;
  bool Option(eprom::OptionRun option) override;
  void AfficherNom(const std::string& texte) override;
  eprom::SurfaceApercu* Apercu() override { return IMG; }
  void FermerEcoute() override;
  void OuvrirEcoute() override;
  eprom::Ecrivain& Ecriture() override { return ecrivain_; }
  // The longest wait for a folder that another program holds (30 s unless told).
  void LimiterAttente(std::chrono::seconds attente) {
    ecrivain_ = eprom::EcrivainDisque(&temoin_, attente);
  }

  // The position text for a player position in milliseconds.
  static QString TextePosition(qint32 ms);

  // The local file a drop would choose, or an empty text when the drop is refused.
  static QString FichierDepose(const QMimeData* donnees);

  // preparer's program, which prepares a sound the conversion refuses (beside this
  // program's own file unless told).
  void Preparateur(const QString& chemin) { preparateur_ = chemin; }
  // The dialog's filters: the 8-bit WAV files the conversion takes, then every sound.
  static const QStringList& FiltresDialogue();

 protected:
  void showEvent(QShowEvent* e) override;
  bool event(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* objet, QEvent* e) override;

 private:
  // NomFichierWav, FichierValide, TailleMem.
  eprom::EtatSelection etat_;

  // The writer in the window: a wait for a folder in the status bar, the window painted
  // meanwhile (input is held until the run ends); a lot left as it was, in the report.
  class TemoinFenetre final : public eprom::Temoin {
   public:
    explicit TemoinFenetre(TForm1& f) : f_(f) {}
    void Attente(const std::string& dossier, double secondes) override;
    void FinAttente() override;
    void Avis(const std::string& texte) override;

   private:
    TForm1& f_;
    int dites_ = -1;
  };
  TemoinFenetre temoin_{*this};
  eprom::EcrivainDisque ecrivain_{&temoin_};
  // Chooses `chemin` as an accepted name of the dialog does.
  void ChoisirFichier(const QString& chemin);
  // In the report, `texte` set apart by empty lines, in lines of the report's width.
  void AjouterAvis(const std::string& texte);
  // After a refused run: the reason, then the offer to prepare a sound preparer reads.
  void ProposerPreparation(const std::string& source, std::uint32_t erreurs);
  // Runs preparer from `source` to `sortie` for the chosen memory, its progress in the
  // status bar; its messages in `messages`, its summary in `resume`.
  bool Preparer(const QString& source, const QString& sortie, QString& resume,
                QStringList& messages);
  void Centrer();

  DialogueWav* dialogue_ = nullptr;
  bool dialoguePrevu_ = false;
  bool montre_ = false;
  bool centreAvecCadre_ = false;
  int lignes_ = 0;  // lines in Memo
  QString dernierChemin_;
  QString preparateur_;
};

}  // namespace eprom::ui
