#include "dialogue_wav.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeView>

namespace eprom::ui {

namespace {

enum Colonne { kNom, kTaille, kType, kDate };

// The size, type and date columns in French, whatever the system's language: the
// file model takes them from the system's locale and from untranslated texts.
class ColonnesEnFrancais : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override {
    const auto* fichiers = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || !fichiers || index.column() == kNom)
      return QIdentityProxyModel::data(index, role);
    const QFileInfo info = fichiers->fileInfo(mapToSource(index));
    const QLocale francais;
    switch (index.column()) {
      case kTaille:
        return info.isDir() ? QString() : francais.formattedDataSize(info.size());
      case kType:
        return Type(info);
      case kDate:
        return francais.toString(info.lastModified(), QLocale::ShortFormat);
      default:
        return QIdentityProxyModel::data(index, role);
    }
  }

  static QString Type(const QFileInfo& info) {
    if (info.isDir()) return QStringLiteral("Dossier");
    const QString suffixe = info.suffix().toUpper();
    return suffixe.isEmpty() ? QStringLiteral("Fichier") : QStringLiteral("Fichier ") + suffixe;
  }
};

}  // namespace

DialogueWav::DialogueWav(QWidget* parent) : QFileDialog(parent) {}

QString DialogueWav::Retrouver(const QString& chemin) {
  const QFileInfo info(chemin);
  if (info.exists()) return chemin;
  const QDir dossier = info.absoluteDir();
  QStringList semblables;
  for (const QString& nom : dossier.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (nom.compare(info.fileName(), Qt::CaseInsensitive) == 0) semblables << nom;
  // Several spellings: the lower-case extension first, then the first by name.
  semblables.sort();
  const QString minuscule = info.completeBaseName() + '.' + info.suffix().toLower();
  if (semblables.contains(minuscule)) return dossier.filePath(minuscule);
  return semblables.isEmpty() ? chemin : dossier.filePath(semblables.first());
}

void DialogueWav::accept() {
  const QStringList choix = selectedFiles();
  if (choix.size() == 1) {
    const QString trouve = Retrouver(choix.first());
    if (trouve != choix.first()) {
      // The name field keeps its text while it has the focus.
      if (QWidget* champ = focusWidget()) champ->clearFocus();
      selectFile(trouve);
    }
  }
  QFileDialog::accept();
}

QString DialogueWav::FichierTape() const {
  const auto* champ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString texte = champ ? champ->text().trimmed() : QString();
  if (texte.isEmpty() || texte.contains('"')) return {};
  QString chemin = QDir(directory()).filePath(texte);
  // The rule Enter follows: the default extension for a name without one, then the case.
  if (!QFileInfo(chemin).fileName().contains('.')) chemin += '.' + defaultSuffix();
  const QString trouve = Retrouver(chemin);
  return QFileInfo(trouve).isFile() ? trouve : QString();
}

bool DialogueWav::eventFilter(QObject* objet, QEvent* e) {
  // The dialog greys its Open button for a name that only Enter would find; the mouse
  // opens the same names.
  if (e->type() == QEvent::EnabledChange) {
    auto* bouton = qobject_cast<QPushButton*>(objet);
    if (bouton && !bouton->isEnabled() && !FichierTape().isEmpty()) bouton->setEnabled(true);
  }
  return QFileDialog::eventFilter(objet, e);
}

void DialogueWav::Amenager() {
  amenage_ = true;
  if (auto* boutons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
    if (QPushButton* ouvrir = boutons->button(QDialogButtonBox::Open)) {
      ouvrir->installEventFilter(this);
      if (auto* champ = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(champ, &QLineEdit::textChanged, ouvrir, [this, ouvrir] {
          if (!FichierTape().isEmpty()) ouvrir->setEnabled(true);
        });
    }
  setProxyModel(new ColonnesEnFrancais(this));
  // Wide enough for the longest size, type and date, the sidebar for "Ordinateur".
  const QFontMetrics m(font());
  const int marge = 2 * m.averageCharWidth() + 20;  // the cell's padding, the sort arrow
  if (auto* vue = findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* entete = vue->header();
    const QLocale francais;
    entete->setStretchLastSection(false);
    entete->setSectionResizeMode(kNom, QHeaderView::Stretch);
    const QString date =
        francais.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    const std::pair<Colonne, QString> largeurs[] = {
        {kTaille, francais.formattedDataSize((qint64{1} << 30) - 1)},
        {kType, QStringLiteral("Fichier WAV")},
        {kDate, date}};
    for (const auto& [colonne, texte] : largeurs) {
      const QString titre = vue->model()->headerData(colonne, Qt::Horizontal).toString();
      entete->setSectionResizeMode(colonne, QHeaderView::Fixed);
      entete->resizeSection(
          colonne, std::max(m.horizontalAdvance(texte), m.horizontalAdvance(titre)) + marge);
    }
  }
  resize(std::max(width(), 720), std::max(height(), 420));
  if (auto* separation = findChild<QSplitter*>(QStringLiteral("splitter")))
    separation->setSizes({m.horizontalAdvance(QStringLiteral("Ordinateur")) + 48,
                          width() - m.horizontalAdvance(QStringLiteral("Ordinateur")) - 48});
}

void DialogueWav::showEvent(QShowEvent* e) {
  // Built once its own widgets exist.
  if (!amenage_) Amenager();
  QFileDialog::showEvent(e);
}

}  // namespace eprom::ui
