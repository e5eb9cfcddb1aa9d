// What the writer tells the user while it works: a wait for a folder that another program
// holds, and a lot it had to leave as it found it. Without a witness of its own, a front
// end gets the standard one, which writes to stderr.
#pragma once

#include <string>

namespace eprom {

class Temoin {
 public:
  virtual ~Temoin() = default;
  // Called every few milliseconds while another program holds `dossier`; `secondes`: the
  // wait so far. The window repaints here.
  virtual void Attente(const std::string& dossier, double secondes) = 0;
  // The wait is over, however it ended.
  virtual void FinAttente() = 0;
  // A lot of an earlier run that could not be put right: its files are all kept. One
  // line, without the program's name.
  virtual void Avis(const std::string& texte) = 0;
};

// The wait said once, after a second, and every notice, on stderr behind the program's
// name.
Temoin& TemoinStandard();

}  // namespace eprom
