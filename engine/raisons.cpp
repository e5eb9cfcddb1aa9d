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

// The user's character set and messages, as the environment names them, read the first
// time a reason is needed: a run that meets no failure never loads a locale.
locale_t LocaleUtilisateur() {
  static const locale_t l = ::newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", nullptr);
  return l;
}

// The user's messages are French, in UTF-8, and the system has them translated.
bool SystemeEnFrancais([[maybe_unused]] int erreur, [[maybe_unused]] locale_t l) {
#ifndef _NL_LOCALE_NAME
  return false;  // a C library without locale names: the program's own texts
#else
  if (l == nullptr) return false;
  if (std::strncmp(::nl_langinfo_l(_NL_LOCALE_NAME(LC_MESSAGES), l), "fr", 2) != 0) return false;
  if (std::string_view(::nl_langinfo_l(CODESET, l)) != "UTF-8") return false;
  const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  if (c == nullptr) return false;
  const std::string anglais = ::strerror_l(erreur, c);
  ::freelocale(c);
  return anglais != ::strerror_l(erreur, l);
#endif
}

}  // namespace

std::string RaisonSysteme(int erreur) {
  const locale_t l = LocaleUtilisateur();
  if (SystemeEnFrancais(erreur, l)) return ::strerror_l(erreur, l);
  for (const Raison& r : kRaisons)
    if (r.Erreur == erreur) return r.Texte;
  return "erreur système " + std::to_string(erreur);
}

}  // namespace eprom
