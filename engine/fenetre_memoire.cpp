/*
 * Answers a run's options from the window's matching public flags, and false for a value outside
 * the enumeration.
 */
#include "fenetre_memoire.h"

namespace eprom {

bool FenetreMemoire::Option(OptionRun option) {
  switch (option) {
    case OptionRun::Tronquer:
      return Tronquer;
    case OptionRun::VolIn:
      return VolIn;
    case OptionRun::VolOut:
      return VolOut;
    case OptionRun::Ajouter:
      return Ajouter;
  }
  return false;
}

}  // namespace eprom
