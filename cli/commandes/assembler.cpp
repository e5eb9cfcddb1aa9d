/*
 * Joins several messages into one memory image, cut into a power-of-two number of equal banks, and
 * writes it with its listening WAV and optional HEX and S-record files as one lot. LireOptions
 * parses the arguments and Controler settles the number of banks; Executer then gives each message
 * its slice of a single silence-filled image, which Faconner fills by a conversion run. A refusal
 * does not stop the loop, so the reasons for the other messages are reported too, but the lot is
 * opened only when all of them passed at one common rate. Position k on the command line is bank k
 * everywhere.
 */
#include "assembler.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chemins.h"
#include "console.h"
#include "conversion.h"
#include "ecrivain_commandes.h"
#include "fichiers_eprom.h"
#include "intel_hex.h"
#include "memoires.h"
#include "puce.h"
#include "raisons.h"
#include "refus.h"
#include "resume.h"
#include "selection.h"
#include "sortie.h"
#include "srec.h"
#include "texte.h"

namespace eprom::cli {

namespace {

constexpr const char* kProgramme = "wav2eprom-cli assembler";
// Smallest bank, in bytes. Controler divides the memory's size by it to cap the number of banks:
// 8192 bytes make at most 8.
constexpr std::uint32_t kBanqueMin = 1024;

constexpr const char* kUsage =
    "Usage : wav2eprom-cli assembler --memoire TYPE [--banques N] [--hex] [--srec]\n"
    "                       [--sans-fondu-entree] [--sans-fondu-sortie] DOSSIER MSG1.wav MSG2.wav "
    "...\n"
    "Met plusieurs messages sur une même puce : la mémoire est partagée en N banques égales,\n"
    "choisies par les lignes d'adresse les plus hautes, et chaque message est placé au début\n"
    "de la sienne, dans l'ordre donné. Chaque message est analysé et façonné comme par une\n"
    "conversion dans une mémoire de la taille d'une banque : troncature, fondus, silence.\n"
    "\n"
    "  --memoire TYPE        type de mémoire : 27c64 ... 27c080, ou sa taille en ko\n"
    "  --banques N           nombre de banques, une puissance de deux ; par défaut la plus\n"
    "                        petite qui reçoit tous les messages\n"
    "  --hex                 écrire aussi EPROM.HEX\n"
    "  --srec                écrire aussi EPROM.S19 (Motorola S-record)\n"
    "  --sans-fondu-entree   ne pas établir progressivement le volume des messages\n"
    "  --sans-fondu-sortie   ne pas faire décroître progressivement le volume à leur fin\n"
    "  -h, --help            cette aide ; --version : le numéro de version\n"
    "\n"
    "EPROM.BIN, EPROM.WAV (toutes les banques à la suite, pour l'écoute), EPROM.HEX et\n"
    "EPROM.S19 sont écrits dans DOSSIER, ensemble ou pas du tout. Tous les messages doivent\n"
    "avoir la même fréquence : la puce n'a qu'une horloge (preparer --frequence les y met).\n"
    "Un message plus long que sa banque y est tronqué, avec un avertissement.\n"
    "Code de sortie : 0 si tout a été écrit ; 1 si rien ne l'a été (écriture impossible,\n"
    "fréquences différentes) ; 2 si un message ne peut pas être lu ou est refusé, ou pour une\n"
    "erreur d'utilisation.\n";

constexpr Commande kCommande{kProgramme, kUsage};

// The path join adds a separator only when the folder lacks one, so "puce" and "puce/" give the
// same name.
std::string Dans(const std::string& dossier, const char* nom) {
  return (std::filesystem::path(dossier) / nom).string();
}

// Checks what depends on several options together, and fills in the number of banks when none was
// given. On success Banques holds a power of two, at least the number of messages and at most one
// per 1024 bytes; Executer relies on this and dereferences Memoire and Banques without a test.
std::optional<std::string> Controler(OptionsAssembler& o) {
  if (!o.Memoire) return "--memoire est obligatoire : les banques en dépendent";
  if (o.Messages.empty()) return "DOSSIER et au moins un message sont attendus";
  const std::uint32_t taille = o.Memoire->Taille;
  // By default, the number of messages rounded up to a power of two: 4 messages give 4 banks, 5
  // give 8.
  const std::uint64_t n = o.Banques.value_or(std::bit_ceil(o.Messages.size()));
  if (n == 0 || !std::has_single_bit(n)) return "--banques attend une puissance de deux";
  if (n < o.Messages.size())
    return std::to_string(n) + " banques ne reçoivent pas " + std::to_string(o.Messages.size()) +
           " messages";
  // This bound also makes it lossless for Executer to narrow the number to 32 bits.
  if (n > taille / kBanqueMin)
    return "une " + std::string(eprom::NomCourt(*o.Memoire)) + " se partage en " +
           std::to_string(taille / kBanqueMin) + " banques au plus (1 ko chacune)";
  o.Banques = n;
  // All four names are compared, whether or not --hex or --srec was given. The output goes first:
  // MemeFichier does not treat its two arguments alike.
  for (const char* nom :
       {eprom::kFichierBin, eprom::kFichierWav, puce::kFichierHex, puce::kFichierSrec})
    for (const std::string& m : o.Messages)
      if (MemeFichier(Dans(o.Dossier, nom), m))
        return "le message " + eprom::Echapper(m) + " serait remplacé par " + nom;
  return std::nullopt;
}

}  // namespace

// `o` is filled while the options are read, so after an error or a request for help it may be half
// set; it is complete only when nothing is returned and `demande` is Executer.
std::optional<std::string> LireOptions(std::span<const std::string_view> args, OptionsAssembler& o,
                                       Demande& demande) {
  const OptionCommande options[] = {
      OptionMemoire([&](const eprom::TypeMemoire& type) { o.Memoire = type; }),
      {"banques", "un nombre de banques",
       [&](std::string_view v) -> std::optional<std::string> {
         // Any number passes here, zero included; whether it is a power of two is decided in
         // Controler, once the memory and the messages are known.
         o.Banques = LireEntier(v);
         if (!o.Banques) return "--banques attend un nombre : " + std::string(v);
         return std::nullopt;
       }},
      {"hex", "", Poser(o.Hex, true)},
      {"srec", "", Poser(o.Srec, true)},
      {"sans-fondu-entree", "", Poser(o.VolIn, false)},
      {"sans-fondu-sortie", "", Poser(o.VolOut, false)},
  };
  Lecture lecture;
  if (auto erreur = LireArguments(args, options, lecture)) return erreur;
  demande = lecture.Quoi;
  // Leaves before the checks on the other arguments, so that --help alone is not a usage error.
  if (demande != Demande::Executer) return std::nullopt;
  const auto& positionnels = lecture.Positionnels;
  if (positionnels.size() < 2) return "DOSSIER et au moins un message sont attendus";
  o.Dossier = positionnels[0];
  o.Messages.assign(positionnels.begin() + 1, positionnels.end());
  return Controler(o);
}

namespace {

// What is kept of a message once its bytes are in the image. Echantillons plus Tronques is its
// length before truncation, at one byte per sample.
struct Message {
  std::string Nom;
  std::uint32_t Echantillons = 0;  // in its bank
  std::uint32_t Tronques = 0;      // left out to fit it
  std::uint32_t Frequence = 0;
};

// The cast keeps the division from dropping the fraction: 12000 samples at 8000 Hz last 1.5 s, not
// 1.
std::string Duree(std::uint64_t echantillons, std::uint32_t frequence) {
  return Virgule(static_cast<double>(echantillons) / frequence, 3) + " s";
}

// One message analysed and shaped as a conversion into a memory of one bank, with its
// report on stdout and its boxes on stderr; its bytes go to `banque`.
std::optional<Message> Faconner(const OptionsAssembler& o, const std::string& chemin,
                                std::span<std::uint8_t> banque) {
  // A new window and a new run for each message, so no option or error bit carries over from the
  // one before.
  FenetreConsole f;
  // The run takes the bank for the whole memory: with 32768 bytes in 4 banks, it shapes the
  // message for 8192.
  f.Etat.TailleMem = static_cast<std::uint32_t>(banque.size());
  // The message must stay in its bank and the next one start on its boundary.
  f.Tronquer = true;
  f.Ajouter = true;
  f.VolIn = o.VolIn;
  f.VolOut = o.VolOut;
  eprom::ChoisirSource(f, CheminSource(chemin));
  eprom::Run run;
  const auto tampon = eprom::ChargerAnalyserFaconner(f, run, f.Etat.TailleMem);
  if (!tampon) {
    std::fflush(stdout);  // its report comes before the reason
    kCommande.Signaler(eprom::Echapper(chemin),
                       RefusSource(chemin, run.Erreurs).Phrase(eprom::Echapper(chemin)));
    return std::nullopt;
  }
  // Truncation is on: the message fits its bank.
  const auto octets = run.Tampon.subspan(run.DebutDonnees,
                                         std::min<std::size_t>(run.NbEchantillons, banque.size()));
  // Only the samples are copied; the rest of the bank keeps the silence that Executer filled the
  // image with.
  std::copy(octets.begin(), octets.end(), banque.begin());
  if (octets.size() < banque.size())
    Dire(stdout, "Silence final pour obtenir " +
                     eprom::Ko(static_cast<std::uint32_t>(banque.size())) + " ko.\n");
  Dire(stdout, "\n");
  const Message m{chemin, run.NbEchantillons, run.NbTronques, run.FrequenceEch};
  // Truncation is a warning, not a refusal: the message is still returned and the exit code can
  // still be 0.
  if (m.Tronques > 0) {
    std::fflush(stdout);
    // Widened before the addition, which could overflow 32 bits. A message of 10000 bytes in a
    // bank of 8192 gives 8192 + 1808 = 10000.
    const std::uint64_t tout = std::uint64_t{m.Echantillons} + m.Tronques;
    kCommande.Signaler("attention : " + eprom::Echapper(chemin) + " dure " +
                       Duree(tout, m.Frequence) + " (" + std::to_string(tout) +
                       " octets) ; tronqué à " + Duree(m.Echantillons, m.Frequence) + " (" +
                       std::to_string(m.Echantillons) + " octets) pour tenir dans sa banque");
  }
  return m;
}

// The select lines of bank `b` among `n`, highest first: "A15=1 A14=0".
std::string Lignes(std::uint32_t b, std::uint32_t n, std::uint32_t taille) {
  // Both numbers are powers of two, so counting trailing zeros gives their logarithm: 4 banks in
  // 65536 bytes need 2 lines, and the highest address line is 16 - 1 = A15.
  const int lignes = std::countr_zero(n);
  const int haute = std::countr_zero(taille) - 1;
  // A single bank takes the whole memory and has no line to select it.
  if (lignes == 0) return "-";
  std::string s;
  for (int k = 0; k < lignes; ++k) {
    if (k) s += ' ';
    // The highest line carries the highest bit of `b`. For bank 2 of 4 in 65536 bytes, k = 0
    // shifts by 1 and gives A15=1, then k = 1 shifts by 0 and gives A14=0.
    s += 'A' + std::to_string(haute - k) + '=' + ((b >> (lignes - 1 - k)) & 1 ? '1' : '0');
  }
  return s;
}

// Builds all the cells first, because a column's width is known only when its last cell is.
// `messages` must have no gap, since row `b` takes messages[b]; Executer calls this only when no
// message was refused.
std::string TableDesBanques(const std::vector<Message>& messages, std::uint32_t n,
                            std::uint32_t taille) {
  const std::uint32_t banque = taille / n;
  const int chiffres = puce::ChiffresAdresse(taille);
  std::vector<std::vector<std::string>> lignes = {
      {"Banque", "Adresses", "Lignes", "Message", "Durée", "Remplie"}};
  for (std::uint32_t b = 0; b < n; ++b) {
    // The range is inclusive, hence the - 1: bank 1 of 4 in 32768 bytes runs from 8192 to 16383,
    // that is 0x2000 to 0x3FFF.
    std::vector<std::string> l = {std::to_string(b),
                                  puce::Adresse(std::uint64_t{b} * banque, chiffres) + "-" +
                                      puce::Adresse(std::uint64_t{b + 1} * banque - 1, chiffres),
                                  Lignes(b, n, taille)};
    if (b < messages.size()) {
      const Message& m = messages[b];
      l.push_back(eprom::Echapper(m.Nom));
      l.push_back(Duree(m.Echantillons, m.Frequence) +
                  (m.Tronques > 0
                       ? " (tronqué, " +
                             Duree(std::uint64_t{m.Echantillons} + m.Tronques, m.Frequence) + ")"
                       : std::string()));
      l.push_back(Virgule(100.0 * m.Echantillons / banque, 1) + " %");
    } else {
      // Three cells, so that the row has six like the heading, whose length sizes `largeurs`.
      l.insert(l.end(), {"(silence)", "", ""});
    }
    lignes.push_back(std::move(l));
  }
  // Widths go through Caracteres, not size(), which counts bytes: in UTF-8 an accented letter such
  // as the one in "Durée" takes two.
  std::vector<std::size_t> largeurs(lignes[0].size(), 0);
  for (const auto& l : lignes)
    for (std::size_t c = 0; c < l.size(); ++c)
      largeurs[c] = std::max(largeurs[c], Caracteres(l[c]));
  std::string s = "== Banques ==\n";
  for (const auto& l : lignes) {
    std::string ligne;
    for (std::size_t c = 0; c < l.size(); ++c) ligne += Aligner(l[c], largeurs[c]) + "  ";
    while (!ligne.empty() && ligne.back() == ' ') ligne.pop_back();
    s += ligne + '\n';
  }
  return s + '\n';
}

// Rates that differ, named: "jour.wav 11025 Hz, nuit.wav 8000 Hz".
std::string Frequences(const std::vector<Message>& messages) {
  std::string s;
  for (const Message& m : messages)
    s += (s.empty() ? "" : ", ") + eprom::Echapper(m.Nom) + " " + std::to_string(m.Frequence) +
         " Hz";
  return s;
}

// Gives the exit code: 2 when a message was refused, 1 when the folder, the rates or the writing
// failed, 0 otherwise.
int Executer(const OptionsAssembler& o) {
  struct stat st {};
  // errno is taken at once, before another call can change it. A name that exists but is not a
  // folder becomes ENOTDIR; stat follows links, so a link to a folder is accepted.
  const int e = ::stat(o.Dossier.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (e != 0) {
    kCommande.Signaler(eprom::Echapper(o.Dossier), eprom::RaisonSysteme(e));
    return 1;
  }
  EcrivainDesCommandes().Reprendre(o.Dossier);
  const std::uint32_t taille = o.Memoire->Taille;
  const auto n = static_cast<std::uint32_t>(*o.Banques);
  const std::uint32_t banque = taille / n;
  // The silence set here is what remains in unused banks and after short messages.
  std::vector<std::uint8_t> image(taille, eprom::kSilence);
  std::vector<Message> messages;
  std::size_t refus = 0;
  for (std::size_t k = 0; k < o.Messages.size(); ++k) {
    Dire(stdout,
         "== Banque " + std::to_string(k) + " : " + eprom::Echapper(o.Messages[k]) + " ==\n");
    // The slice cannot pass the end of the image, because Controler made sure there are at least
    // as many banks as messages.
    const auto m = Faconner(o, o.Messages[k], {image.data() + k * banque, banque});
    if (m)
      messages.push_back(*m);
    else
      ++refus;
  }
  std::fflush(stdout);  // each message's report comes before our verdict
  // Must come before messages[0] is read: with every message refused the vector is empty, and with
  // some refused its indexes no longer match the banks.
  if (refus > 0) {
    kCommande.Signaler(eprom::Echapper(o.Dossier),
                       "rien n'a été écrit : " + Compte(refus, "message") + " refusé" +
                           Pluriel(refus) + " sur " + std::to_string(o.Messages.size()));
    return 2;
  }
  // Comparing with the first message is enough; when none differs, its rate stands for the whole
  // image.
  const auto autre = std::find_if(messages.begin(), messages.end(), [&](const Message& m) {
    return m.Frequence != messages[0].Frequence;
  });
  if (autre != messages.end()) {
    kCommande.Signaler(eprom::Echapper(autre->Nom),
                       "à " + std::to_string(autre->Frequence) + " Hz, quand " +
                           eprom::Echapper(messages[0].Nom) + " est à " +
                           std::to_string(messages[0].Frequence) + " Hz (" + Frequences(messages) +
                           ") ; la puce n'a qu'une horloge : mettez-les à la même fréquence avec "
                           "wav2eprom-cli preparer SOURCE SORTIE.wav --frequence HZ");
    return 1;
  }

  const eprom::ImageEprom tout{image, 0, messages[0].Frequence};
  const std::unique_ptr<eprom::Lot> lot = EcrivainDesCommandes().NouveauLot();
  // `ok` chains the steps: after a failure no further file is opened.
  bool ok = eprom::AjouterImage(*lot, tout, o.Dossier);
  if (ok && o.Hex) {
    eprom::FichierDuLot* hex = lot->Ouvrir(Dans(o.Dossier, puce::kFichierHex));
    ok = hex && hex->Ecrire(puce::IntelHex(tout));
  }
  if (ok && o.Srec) {
    eprom::FichierDuLot* srec = lot->Ouvrir(Dans(o.Dossier, puce::kFichierSrec));
    ok = srec && srec->Ecrire(puce::MotorolaSrec(tout));
  }
  // Valider is reached only when every file went into the lot; otherwise the lot is dropped
  // unvalidated, and EchecEcriture reports from it.
  if (!ok || !lot->Valider()) {
    kCommande.EchecEcriture(*lot);
    return 1;
  }
  // Printed only after validation, so the table never describes an image that was not written.
  Dire(stdout, TableDesBanques(messages, n, taille) + puce::ResumeImage(tout));
  std::fflush(stdout);
  // The HEX was not in this lot, so a file of that name in the folder does not come from this
  // image.
  if (!o.Hex)
    kCommande.SignalerAnterieur(Dans(o.Dossier, puce::kFichierHex), puce::kFichierHex, "--hex");
  if (!o.Srec)
    kCommande.SignalerAnterieur(Dans(o.Dossier, puce::kFichierSrec), puce::kFichierSrec, "--srec");
  return 0;
}

}  // namespace

int Assembler(std::span<char* const> args) {
  return kCommande.Lancer<OptionsAssembler>(args, LireOptions, Executer);
}

}  // namespace eprom::cli
