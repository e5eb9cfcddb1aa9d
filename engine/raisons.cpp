#include "raisons.h"

#include <langinfo.h>
#include <locale.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace eprom {

namespace {

struct Raison {
  int Erreur;
  const char* Texte;
};
constexpr Raison kRaisons[] = {
    {ENOENT, "Aucun fichier ou dossier de ce type"},
    {EACCES, "Permission non accordée"},
    {EPERM, "Opération non permise"},
    {ENOSPC, "Aucun espace disponible sur le périphérique"},
    {EROFS, "Système de fichiers accessible en lecture seulement"},
    {EISDIR, "Est un dossier"},
    {ENOTDIR, "N'est pas un dossier"},
    {ENAMETOOLONG, "Nom de fichier trop long"},
    {ELOOP, "Trop de niveaux de liens symboliques"},
    {EMLINK, "Trop de liens"},
    {EDQUOT, "Quota d'espace disque dépassé"},
    {EIO, "Erreur d'entrée-sortie"},
    {EFBIG, "Fichier trop volumineux"},
    {EBUSY, "Périphérique ou ressource occupé"},
    {ETXTBSY, "Fichier texte occupé"},
    {EEXIST, "Le fichier existe"},
    {ENOMEM, "Impossible d'allouer de la mémoire"},
    {EMFILE, "Trop de fichiers ouverts"},
    {ENFILE, "Trop de fichiers ouverts dans le système"},
    {EXDEV, "Lien croisé de périphérique invalide"},
    {EINVAL, "Argument invalide"},
    {EBADF, "Mauvais descripteur de fichier"},
    {EPIPE, "Relais brisé (pipe)"},
    {EINTR, "Appel système interrompu"},
    {EAGAIN, "Ressource temporairement non disponible"},
    {ENXIO, "Aucun périphérique ou adresse"},
    {ENODEV, "Aucun périphérique de ce type"},
    {EOPNOTSUPP, "Opération non supportée"},
    {ENOTEMPTY, "Dossier non vide"},
    {ESTALE, "Descripteur de fichier NFS obsolète"},
};

// The locale's messages are French, in UTF-8, and the system has them translated.
bool SystemeEnFrancais(int erreur) {
  const char* messages = ::setlocale(LC_MESSAGES, nullptr);
  if (!messages || std::strncmp(messages, "fr", 2) != 0) return false;
  if (std::string_view(::nl_langinfo(CODESET)) != "UTF-8") return false;
  const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  if (c == nullptr) return false;
  const std::string anglais = ::strerror_l(erreur, c);
  ::freelocale(c);
  return anglais != std::strerror(erreur);
}

}  // namespace

std::string RaisonSysteme(int erreur) {
  if (SystemeEnFrancais(erreur)) return std::strerror(erreur);
  for (const Raison& r : kRaisons)
    if (r.Erreur == erreur) return r.Texte;
  return "erreur système " + std::to_string(erreur);
}

}  // namespace eprom
