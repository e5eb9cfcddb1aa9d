#include "dialogue_wav.h"

#include <QDir>
#include <QFileInfo>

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
