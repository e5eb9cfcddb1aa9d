/*
 * Turns a lot's journal into text and back, and takes the locks that go with it. The line builders
 * produce what Analyser and LireLigne parse, and order matters: targets cite folders by rank, and
 * p lines cite targets. For an abandoned lot, IdDuJournal recognises the name, OuvrirAbandonne
 * locks the file, Lire parses it and AutresDossiers locks the remaining folders. In the current
 * format, one malformed complete line rejects the whole journal.
 */
#include "journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <thread>

#include "ecriture_disque.h"
#include "interruption.h"
#include "lecture.h"
#include "temoin.h"
#include "texte.h"

namespace eprom::journal {

namespace {

constexpr std::string_view kEntete = "wav2eprom journal 2";
// Its lines knew files by inode numbers only: it is kept, never acted on.
constexpr std::string_view kEnteteAncien = "wav2eprom journal 1";
constexpr std::string_view kSuffixe = ".journal";
constexpr std::size_t kLongueurId = 16;
// A journal names a few files; anything larger is not one of ours.
constexpr std::size_t kTailleMax = 1 << 16;

// Names are written in hex so that a space or a newline inside one cannot split a word or a line:
// "a b" becomes 612062.
std::string EnHex(std::string_view s) {
  std::string h;
  for (const unsigned char c : s) h += Hex(c, 2);
  return h;
}

std::optional<std::string> DeHex(std::string_view h) {
  if (h.size() % 2 != 0) return std::nullopt;
  std::string s;
  for (std::size_t i = 0; i < h.size(); i += 2) {
    unsigned v = 0;
    const auto r = std::from_chars(h.data() + i, h.data() + i + 2, v, 16);
    // from_chars stops at the first character that is not a digit, so the end pointer is checked
    // too: "4g" would otherwise pass as 4.
    if (r.ec != std::errc() || r.ptr != h.data() + i + 2) return std::nullopt;
    s += static_cast<char>(v);
  }
  return s;
}

std::vector<std::string_view> Mots(std::string_view ligne) {
  std::vector<std::string_view> mots;
  while (!ligne.empty()) {
    // With no space left, npos is brought back to the line's length and the last word takes the
    // rest. Two spaces in a row give an empty word.
    const std::size_t fin = std::min(ligne.find(' '), ligne.size());
    mots.push_back(ligne.substr(0, fin));
    ligne.remove_prefix(std::min(fin + 1, ligne.size()));
  }
  return mots;
}

template <class T>
bool Nombre(std::string_view mot, T& valeur) {
  // A value too large for T fails through `ec`, and trailing characters through `ptr`, so a size
  // or a CRC is never cut to fit.
  const auto r = std::from_chars(mot.data(), mot.data() + mot.size(), valeur);
  return r.ec == std::errc() && r.ptr == mot.data() + mot.size();
}

template <class E>
bool Sorte(std::string_view mot, E& sorte) {
  if (mot.size() != 1) return false;
  for (const E e : {E::Aucune, E::Fichier, E::Lien}) {
    if (mot[0] == static_cast<char>(e)) {
      sorte = e;
      return true;
    }
  }
  return false;
}

bool LireLigne(const std::vector<std::string_view>& m, Contenu& c) {
  if (m.size() == 2 && m[0] == "d") {
    const auto chemin = DeHex(m[1]);
    // A relative path would depend on the current directory of whichever run reads the journal.
    if (!chemin || !chemin->starts_with('/') || chemin->find('\0') != std::string::npos)
      return false;
    c.chemins.push_back(*chemin);
    return true;
  }
  if (m.size() == 3 && m[0] == "c") {
    Entree e;
    const auto nom = DeHex(m[2]);
    // The folder's d line must come earlier, which keeps this rank a valid index into `chemins`.
    if (!Nombre(m[1], e.dossier) || e.dossier >= c.chemins.size() || !nom || !NomSimple(*nom))
      return false;
    e.nom = *nom;
    c.entrees.push_back(e);
    return true;
  }
  std::size_t k = 0;
  // The rank is checked before it indexes `entrees`. From here on fields go straight into the
  // entry, so a failure leaves it half filled, and Lire then discards the whole content.
  if (m.size() != 7 || m[0] != "p" || !Nombre(m[1], k) || k >= c.entrees.size()) return false;
  Entree& e = c.entrees[k];
  e.prevu = true;
  e.nouveau.sorte = Empreinte::Sorte::Fichier;
  // The new file's kind is not in the line, being always a regular file. "p 0 10 99 - 0 0"
  // announces 10 bytes of CRC 99 for target 0, replacing nothing; after "-", a non-zero size or
  // CRC is refused.
  return Nombre(m[2], e.nouveau.taille) && Nombre(m[3], e.nouveau.crc) &&
         Sorte(m[4], e.ancien.sorte) && Nombre(m[5], e.ancien.taille) &&
         Nombre(m[6], e.ancien.crc) &&
         (e.ancien.Existe() || (e.ancien.taille == 0 && e.ancien.crc == 0));
}

// A journal cut by a crash ends in a partial line, which is left out: lines are written
// in order, so a missing p line only means its placement had not begun.
bool Analyser(std::string_view texte, Contenu& c) {
  const std::size_t fin = texte.rfind('\n');
  if (fin == std::string_view::npos) return false;
  // The text kept ends in a newline, so the search in the loop succeeds on each turn and n + 1
  // stays in range.
  texte = texte.substr(0, fin + 1);
  bool entete = true;
  while (!texte.empty()) {
    const std::size_t n = texte.find('\n');
    const std::string_view ligne = texte.substr(0, n);
    texte.remove_prefix(n + 1);
    if (entete) {
      if (ligne == kEnteteAncien) {
        // Nothing after the old header is parsed: the lists stay empty and the flag alone tells
        // the caller what it holds.
        c.ancienFormat = true;
        return true;
      }
      if (ligne != kEntete) return false;
      entete = false;
    } else if (!LireLigne(Mots(ligne), c)) {
      return false;
    }
  }
  return !entete;
}

}  // namespace

Identite IdentiteDe(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

Identite IdentiteDe(int dossier, const std::string& nom) {
  struct stat st {};
  // Any failure, not only a missing name, gives the empty identity.
  if (::fstatat(dossier, nom.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return IdentiteDe(st);
}

std::string NomJournal(const std::string& id) {
  return std::string(kPrefixeTemporaire) + id + std::string(kSuffixe);
}

std::string NomTemporaire(const std::string& id, std::size_t k) {
  return std::string(kPrefixeTemporaire) + id + "~" + std::to_string(k);
}

std::string NomMisDeCote(const std::string& id, std::size_t k) {
  return NomTemporaire(id, k) + "~ancien";
}

std::string LigneEntete() {
  return std::string(kEntete) + '\n';
}

std::string LigneDossier(const std::string& chemin) {
  return "d " + EnHex(chemin) + '\n';
}

std::string LigneCible(const Entree& e) {
  return "c " + std::to_string(e.dossier) + ' ' + EnHex(e.nom) + '\n';
}

std::string LignePrevue(std::size_t k, const Entree& e) {
  const auto empreinte = [](const Empreinte& p) {
    return std::to_string(p.taille) + ' ' + std::to_string(p.crc);
  };
  return "p " + std::to_string(k) + ' ' + empreinte(e.nouveau) + ' ' +
         static_cast<char>(e.ancien.sorte) + ' ' + empreinte(e.ancien) + '\n';
}

bool NomSimple(std::string_view nom) {
  return !nom.empty() && nom != "." && nom != ".." && nom.find('/') == std::string_view::npos &&
         nom.find('\0') == std::string_view::npos;
}

std::optional<std::string> IdDuJournal(std::string_view nom) {
  const std::size_t p = kPrefixeTemporaire.size();
  // The exact length is tested first, so the prefix, the id and the suffix cannot overlap.
  if (nom.size() != p + kLongueurId + kSuffixe.size() || !nom.starts_with(kPrefixeTemporaire) ||
      !nom.ends_with(kSuffixe))
    return std::nullopt;
  const std::string_view id = nom.substr(p, kLongueurId);
  if (id.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  return std::string(id);
}

std::vector<std::string> NomsALEcrivain(int fd) {
  std::vector<std::string> noms;
  // fdopendir takes over the descriptor it gets and closedir closes it; the duplicate keeps the
  // caller's `fd` open.
  const int copie = ::dup(fd);
  if (copie < 0) return noms;
  DIR* dir = ::fdopendir(copie);
  if (!dir) {
    ::close(copie);
    return noms;
  }
  // The copy shares its offset with `fd`, which an earlier listing left at the end.
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (std::string_view(e->d_name).starts_with(kPrefixeTemporaire)) noms.emplace_back(e->d_name);
  }
  ::closedir(dir);
  return noms;
}

Descripteur OuvrirAbandonne(int dossier, const std::string& nom, mode_t& mode) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a FIFO.
  Descripteur fd(::openat(dossier, nom.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  // The checks bear on the opened file, then the name is looked up again in case it was replaced
  // meanwhile. The lock comes last and does not wait, so a journal held by a live run is refused.
  if (!fd || ::fstat(fd.Fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_nlink != 1 || static_cast<std::size_t>(st.st_size) > kTailleMax ||
      IdentiteDe(dossier, nom) != IdentiteDe(st) || ::flock(fd.Fd(), LOCK_EX | LOCK_NB) != 0)
    return Descripteur(-1);
  mode = st.st_mode & 07777;
  return fd;
}

std::optional<Contenu> Lire(int fd) {
  std::string texte(kTailleMax, '\0');
  std::uint64_t lu = 0;
  if (!LireTout(fd, reinterpret_cast<std::uint8_t*>(texte.data()), texte.size(), lu))
    return std::nullopt;
  texte.resize(lu);
  Contenu c;
  // Created, then killed before its first line: it names nothing.
  if (texte.empty()) return c;
  if (!Analyser(texte, c)) return std::nullopt;
  return c;
}

std::optional<std::vector<Descripteur>> AutresDossiers(const Contenu& c) {
  std::vector<Descripteur> autres;
  // Rank 0 is the journal's own folder and is skipped, so folder i is element i - 1 of the result.
  for (std::size_t i = 1; i < c.chemins.size(); ++i) {
    Descripteur fd(::open(c.chemins[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.Fd(), &st) != 0) return std::nullopt;
    if (st.st_uid != ::geteuid()) {
      // No call has failed here, so errno is set by hand to give the caller its reason.
      errno = EPERM;
      return std::nullopt;
    }
    if (::flock(fd.Fd(), LOCK_EX | LOCK_NB) != 0) return std::nullopt;
    autres.push_back(std::move(fd));
  }
  return autres;
}

int Verrouiller(int fd, Temoin& temoin, std::chrono::seconds attente) {
  using namespace std::chrono;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  const auto debut = steady_clock::now();
  const std::string chemin = CheminDe(fd, "?");
  int e = 0;
  // flock has no time limit of its own, so the lock is polled every 10 ms, which leaves room to
  // notice an interruption or the bound. Each turn tries the lock first: a zero `attente` still
  // gets one more try before ETIMEDOUT.
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      e = errno;
      break;
    }
    if (Interruption() != 0) {
      e = EINTR;
      break;
    }
    const duration<double> ecoule = steady_clock::now() - debut;
    if (ecoule >= attente) {
      e = ETIMEDOUT;
      break;
    }
    temoin.Attente(chemin, ecoule.count());
    std::this_thread::sleep_for(milliseconds(10));
  }
  // The loop is left by break, not by return, so that the witness hears the end of the wait on
  // every outcome.
  temoin.FinAttente();
  return e;
}

std::string CheminDe(int fd, const std::string& defaut) {
  char chemin[4096];
  const std::string lien = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(lien.c_str(), chemin, sizeof chemin);
  // readlink adds no NUL and cuts silently, so a result that fills the buffer may be incomplete
  // and gives the default, as does a text that is not an absolute path.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof chemin || chemin[0] != '/') return defaut;
  return std::string(chemin, static_cast<std::size_t>(n));
}

bool SynchroniserDossier(int fd) {
  return ::fsync(fd) == 0 || errno == EINVAL;
}

}  // namespace eprom::journal
