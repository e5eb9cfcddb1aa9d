#include "console.h"

#include <cstdio>

#include "sortie.h"

namespace eprom::cli {

void FenetreConsole::AjouterLigne(const std::string& ligne) {
  // Not flushed line by line: before a box, and by the caller once the run is over.
  Dire(stdout, ligne);
  std::fputc('\n', stdout);
}

void FenetreConsole::BoiteMessage(const std::string& texte, const std::string& titre) {
  std::fflush(stdout);  // the lines before the box come first
  // "\r\n" in a box text is a line break.
  std::string lignes;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (texte.compare(i, 2, "\r\n") == 0) {
      lignes += '\n';
      ++i;
    } else {
      lignes += texte[i];
    }
  }
  Dire(stderr, titre + '\n' + lignes + '\n');
  std::fflush(stderr);
}

bool FenetreConsole::Option(eprom::OptionRun option) {
  switch (option) {
    case eprom::OptionRun::Tronquer:
      return Tronquer;
    case eprom::OptionRun::VolIn:
      return VolIn;
    case eprom::OptionRun::VolOut:
      return VolOut;
    case eprom::OptionRun::Ajouter:
      return Ajouter;
  }
  return false;
}

}  // namespace eprom::cli
