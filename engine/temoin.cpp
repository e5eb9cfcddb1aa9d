/*
 * Writes waits and notices to stderr through one shared object, whose flag keeps a repeatedly
 * reported wait to a single line until FinAttente rearms it.
 */
#include "temoin.h"

#include <cerrno>
#include <cstdio>

#include "texte.h"

namespace eprom {

namespace {

class Erreurs final : public Temoin {
 public:
  void Attente(const std::string& dossier, double secondes) override {
    // Calls at 0.5, 1.2 and 1.3 seconds print once, at 1.2.
    if (dit_ || secondes < 1) return;
    Dire("attente du dossier " + Echapper(dossier) + ", qu'un autre programme tient verrouillé");
    dit_ = true;
  }
  void FinAttente() override { dit_ = false; }
  void Avis(const std::string& texte) override { Dire(texte); }

 private:
  static void Dire(const std::string& texte) {
    const std::string ligne = std::string(program_invocation_short_name) + " : " + texte + '\n';
    std::fputs(ligne.c_str(), stderr);
    std::fflush(stderr);
  }
  bool dit_ = false;
};

}  // namespace

Temoin& TemoinStandard() {
  // Built on the first call and kept until the program ends, so the reference stays valid.
  static Erreurs temoin;
  return temoin;
}

}  // namespace eprom
