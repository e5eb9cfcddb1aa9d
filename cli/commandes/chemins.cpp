/*
 * Compares and normalises paths for the commands, mainly to notice when an output would replace an
 * input. MemeFichier tries the inodes first, then falls back on the names, which also covers a
 * target that does not exist yet.
 */
#include "chemins.h"

#include <sys/stat.h>

#include <filesystem>

#include "ecriture_disque.h"

namespace eprom::cli {

namespace {
// As given when the current folder is gone: the names are then compared as they are.
std::filesystem::path NomComplet(const std::string& chemin) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(chemin, ec);
  if (ec) return std::filesystem::path(chemin).lexically_normal();
  const std::filesystem::path dossier = std::filesystem::weakly_canonical(p.parent_path(), ec);
  // Only the folder is resolved through links. The last part stays as typed, so a link there is
  // not confused with the file it points to.
  return (ec ? p.parent_path() : dossier) / p.filename();
}
}  // namespace

bool MemeFichier(const std::string& cible, const std::string& existant) {
  struct stat a {
  }, b{};
  if (::lstat(cible.c_str(), &a) == 0 && ::stat(existant.c_str(), &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    return true;
  return eprom::PeutEtreLeMemeFichier(cible, existant) || NomComplet(cible) == NomComplet(existant);
}

std::string DossierDe(const std::string& chemin) {
  const std::filesystem::path p(chemin);
  // A bare name such as "a.wav" has no parent.
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

std::string CheminSource(const std::string& chemin) {
  std::error_code ec;
  const std::filesystem::path absolu = std::filesystem::absolute(chemin, ec);
  return ec ? chemin : absolu.lexically_normal().string();
}

bool Present(const std::string& chemin) {
  struct stat st {};
  return ::lstat(chemin.c_str(), &st) == 0;
}

}  // namespace eprom::cli
