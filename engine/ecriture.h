// Every file the program writes goes through a Lot: each file is written whole into a
// temporary beside its target and fsynced; then all the files of the lot are placed
// together, under a lock on their folders and with the interrupting signals held off;
// then the folders are fsynced. After a failure, or a power cut at any moment, every
// target holds either its old content or its new one, never a part.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eprom {

class Lot;

// One file of a lot, a temporary until the lot is placed. Writes after a failure do
// nothing and give false; the lot remembers the first failure.
class Sortie {
 public:
  bool Ecrire(std::span<const std::uint8_t> octets);
  bool Ecrire(std::string_view texte);
  bool Repeter(std::uint8_t octet, std::uint64_t nombre);
  // Overwrites bytes written earlier (a header whose counts are known only at the end).
  bool EcrireA(std::uint64_t position, std::span<const std::uint8_t> octets);
  std::uint64_t Taille() const { return taille_; }

  ~Sortie();
  Sortie(const Sortie&) = delete;
  Sortie& operator=(const Sortie&) = delete;

 private:
  friend class Lot;
  enum class Pose { Aucune, Nouveau, Echange, Lien, Deplace };
  Sortie(Lot& lot, std::size_t dossier, std::string chemin, std::string nom);
  bool Echec(int erreur);

  Lot& lot_;
  std::size_t dossier_;  // index in the lot's folders
  std::string chemin_;   // as the caller named it, for messages
  std::string nom_;      // name in its folder
  std::string temp_;     // the temporary's name in the folder
  int fd_ = -1;
  std::uint64_t taille_ = 0;
  Pose pose_ = Pose::Aucune;
  std::string ancien_;  // where the replaced file sits until the lot is done
};

class Lot {
 public:
  Lot();
  ~Lot();  // removes whatever was not placed, then lets held signals through
  Lot(const Lot&) = delete;
  Lot& operator=(const Lot&) = delete;

  // A new file to write at `chemin`. The target, when it exists, must be a regular file
  // with a write bit set (or a symbolic link, which is replaced, never followed).
  // Null on failure; Erreur() says why.
  Sortie* Ouvrir(const std::string& chemin);
  // Flushes every file, then places them all or none. True when every target now holds
  // its new content, durably.
  bool Valider();
  // An interrupting signal arrived since the lot began: a long writer stops early.
  bool Interrompu() const;
  // The first failure: the file's name and the system's reason; empty when none.
  const std::string& Erreur() const { return erreur_; }

 private:
  friend class Sortie;
  struct Dossier {
    std::string chemin;
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  void Echouer(const std::string& chemin, int erreur);
  void Echouer(const std::string& message);
  int DossierDe(const std::string& chemin, std::string& nom);
  bool Placer(Sortie& s);
  void Defaire(Sortie& s);
  void Nettoyer(const Dossier& d);

  std::vector<Dossier> dossiers_;
  std::vector<std::unique_ptr<Sortie>> sorties_;
  sigset_t masque_{};
  bool masque_pose_ = false;
  std::string erreur_;
};

// The prefix of every temporary name, so that a later run can remove those that a
// killed run left.
inline constexpr std::string_view kPrefixeTemporaire = ".wav2eprom~";

}  // namespace eprom
