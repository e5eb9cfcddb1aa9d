// A shared library opened on first use: the converter's start stays quick, and the
// libraries of `preparer` and `--apercu` load only when asked for.
#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

class Bibliotheque {
 public:
  explicit Bibliotheque(const char* nom) : nom_(nom) {}
  ~Bibliotheque() {
    if (poignee_) ::dlclose(poignee_);
  }
  Bibliotheque(const Bibliotheque&) = delete;
  Bibliotheque& operator=(const Bibliotheque&) = delete;

  // The function `symbole`, typed as `decltype(&symbole)`; throws with dlerror's text.
  template <class Pointeur>
  Pointeur Fonction(const char* symbole) {
    if (!poignee_ && !(poignee_ = ::dlopen(nom_, RTLD_NOW | RTLD_LOCAL)))
      throw std::runtime_error(std::string("bibliothèque introuvable : ") + ::dlerror());
    void* f = ::dlsym(poignee_, symbole);
    if (!f) throw std::runtime_error(std::string("fonction introuvable : ") + symbole);
    return reinterpret_cast<Pointeur>(f);
  }

 private:
  const char* nom_;
  void* poignee_ = nullptr;
};

#define FONCTION(bibliotheque, symbole) (bibliotheque).Fonction<decltype(&symbole)>(#symbole)
