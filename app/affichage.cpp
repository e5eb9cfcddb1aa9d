/*
 * Catches the toolkit's messages between two calls placed around the building of the application
 * object. Until the second call, a fatal message ends the process with a French explanation and
 * the others wait in a list; the second call puts the earlier handler back, then replays that
 * list.
 */
#include "affichage.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace eprom::app {

namespace {

QtMessageHandler precedent = nullptr;
struct Message {
  QtMsgType type;
  // The context's texts are the toolkit's static strings.
  const char *fichier, *fonction, *categorie;
  int ligne;
  QString texte;
};
std::vector<Message> retenus;

std::string Variable(const char* nom) {
  const char* v = std::getenv(nom);
  return v ? v : "";
}

// What the user can do about it, from the environment the toolkit looked at.
std::string CeQuiManque() {
  // The variables are tried in order and the first one set is named: with DISPLAY=:0 and
  // WAYLAND_DISPLAY=wayland-0, only DISPLAY appears. An empty variable counts as unset.
  const std::string plateforme = Variable("QT_QPA_PLATFORM");
  if (!plateforme.empty())
    return "la plateforme graphique « " + plateforme + " » (QT_QPA_PLATFORM) ne peut pas s'ouvrir";
  const std::string x = Variable("DISPLAY"), wayland = Variable("WAYLAND_DISPLAY");
  if (x.empty() && wayland.empty())
    return "aucun affichage graphique : ni DISPLAY ni WAYLAND_DISPLAY n'est défini";
  if (!x.empty()) return "l'affichage « " + x + " » (DISPLAY) ne répond pas";
  return "l'affichage Wayland « " + wayland + " » (WAYLAND_DISPLAY) ne répond pas";
}

void Surveiller(QtMsgType type, const QMessageLogContext& contexte, const QString& texte) {
  if (type == QtFatalMsg) {
    const std::string ligne = "wav2eprom : la fenêtre ne peut pas s'ouvrir : " + CeQuiManque() +
                              " ; lancez-le depuis une session graphique, ou utilisez "
                              "wav2eprom-cli\n";
    std::fwrite(ligne.data(), 1, ligne.size(), stderr);
    std::fflush(stderr);
    // Returning from a fatal message would let the toolkit abort; _Exit leaves at once, without
    // static destructors or atexit handlers.
    std::_Exit(1);
  }
  retenus.push_back(
      {type, contexte.file, contexte.function, contexte.category, contexte.line, texte});
}

}  // namespace

void SurveillerDemarrage() {
  precedent = qInstallMessageHandler(Surveiller);
}

void FinDuDemarrage() {
  // Restored before the replay, otherwise qt_message_output would feed the messages back into the
  // list.
  qInstallMessageHandler(precedent);
  for (const Message& m : std::exchange(retenus, {}))
    qt_message_output(m.type, QMessageLogContext(m.fichier, m.ligne, m.fonction, m.categorie),
                      m.texte);
}

}  // namespace eprom::app
