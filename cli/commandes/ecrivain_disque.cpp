/*
 * Gives every caller the same disk writer, built on first use.
 */
#include "ecriture_disque.h"
#include "ecrivain_commandes.h"

namespace eprom::cli {

eprom::Ecrivain& EcrivainDesCommandes() {
  static eprom::EcrivainDisque disque;
  return disque;
}

}  // namespace eprom::cli
