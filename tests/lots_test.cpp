// The two writers behind one interface, the disk's and the memory's (the page's): the
// same cases give the same bytes, the same placing all or none, and the same failures.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion.h"
#include "ecriture_disque.h"
#include "ecriture_memoire.h"
#include "fenetre_memoire.h"
#include "memoires.h"
#include "outils.h"
#include "raisons.h"
#include "selection.h"
#include "temoin.h"

namespace {

using essai::DossierTemp;
using essai::Octets;

Octets Texte(const std::string& s) {
  return Octets(s.begin(), s.end());
}

// A file size limit for this process, lifted again when it goes: the disk's way of
// failing a write at a chosen size.
class LimiteDeTaille {
 public:
  explicit LimiteDeTaille(std::uint64_t octets) {
    ::getrlimit(RLIMIT_FSIZE, &avant_);
    ancien_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit rl = avant_;
    rl.rlim_cur = octets;
    ::setrlimit(RLIMIT_FSIZE, &rl);
  }
  ~LimiteDeTaille() {
    ::setrlimit(RLIMIT_FSIZE, &avant_);
    ::signal(SIGXFSZ, ancien_);
  }

 private:
  rlimit avant_{};
  sighandler_t ancien_;
};

constexpr std::uint64_t kSansLimite = std::numeric_limits<std::uint64_t>::max();

class Ecrivains : public testing::TestWithParam<bool> {
 protected:
  bool EnMemoire() const { return GetParam(); }

  // The writer, whose writes fail past `limite` bytes: a file size limit on disk, the
  // bytes the memory's lots may hold.
  eprom::Ecrivain& Ecrivain(std::uint64_t limite = kSansLimite) {
    if (EnMemoire()) {
      ecrivain_ = std::make_unique<eprom::EcrivainMemoire>(limite);
    } else {
      ecrivain_ = std::make_unique<eprom::EcrivainDisque>(&temoin_, std::chrono::seconds(1));
      if (limite != kSansLimite) limite_.emplace(limite);
    }
    return *ecrivain_;
  }
  void Lever() { limite_.reset(); }
  // Where the writer puts `nom`.
  std::string Chemin(const std::string& nom) const {
    return EnMemoire() ? nom : (d_ / nom).string();
  }
  // What `nom` holds now; nothing when there is no such file.
  std::optional<Octets> Place(const std::string& nom) const {
    if (EnMemoire()) {
      const auto* f = static_cast<const eprom::EcrivainMemoire&>(*ecrivain_).Fichier(nom);
      return f ? std::optional(*f) : std::nullopt;
    }
    if (!std::filesystem::exists(d_ / nom)) return std::nullopt;
    return essai::Lire(d_ / nom);
  }
  // Every name placed: nothing else stays behind, no temporary, no journal.
  std::vector<std::string> Noms() const {
    return EnMemoire() ? static_cast<const eprom::EcrivainMemoire&>(*ecrivain_).Noms()
                       : essai::Contenu(d_.Chemin());
  }
  void TearDown() override { EXPECT_TRUE(temoin_.avis.empty()) << temoin_.avis[0]; }

  DossierTemp d_;
  essai::TemoinNote temoin_;

 private:
  std::unique_ptr<eprom::Ecrivain> ecrivain_;
  std::optional<LimiteDeTaille> limite_;
};

TEST_P(Ecrivains, PlaceToutEnsembleOuRien) {
  eprom::Ecrivain& e = Ecrivain();
  {
    const auto lot = e.NouveauLot();
    eprom::FichierDuLot* a = lot->Ouvrir(Chemin("a"));
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->Ecrire(std::string_view("ancien a")));
    ASSERT_TRUE(lot->Valider()) << lot->Erreur();
  }
  {
    const auto lot = e.NouveauLot();
    eprom::FichierDuLot* a = lot->Ouvrir(Chemin("a"));
    eprom::FichierDuLot* b = lot->Ouvrir(Chemin("b"));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->Ecrire(std::string_view("nouveau a")));
    EXPECT_TRUE(b->Repeter('b', 3));
    // Not placed until validated: the old file is still there, the new one is not.
    EXPECT_EQ(Place("a"), Texte("ancien a"));
    EXPECT_EQ(Place("b"), std::nullopt);
    ASSERT_TRUE(lot->Valider()) << lot->Erreur();
  }
  EXPECT_EQ(Place("a"), Texte("nouveau a"));
  EXPECT_EQ(Place("b"), Texte("bbb"));
  EXPECT_EQ(Noms(), (std::vector<std::string>{"a", "b"}));
  {
    const auto lot = e.NouveauLot();  // abandoned: nothing changes, nothing stays behind
    lot->Ouvrir(Chemin("a"))->Ecrire(std::string_view("perdu"));
    lot->Ouvrir(Chemin("c"))->Ecrire(std::string_view("perdu"));
  }
  EXPECT_EQ(Place("a"), Texte("nouveau a"));
  EXPECT_EQ(Noms(), (std::vector<std::string>{"a", "b"}));
}

// Bytes written again, over the start (a header), deep in the file, across its end or
// past it: the file holds them, and on disk the CRC-32 the journal will record is the
// file's.
TEST_P(Ecrivains, EcritureALaPosition) {
  const std::string corps(10000, 'c');
  struct Cas {
    const char* nom;
    std::uint64_t position;
    std::string octets;
    std::string attendu;
  } cas[] = {
      {"en-tête", 0, "TETE", "TETE" + corps.substr(4)},
      {"au-delà du début gardé", 6000, "milieu",
       corps.substr(0, 6000) + "milieu" + corps.substr(6006)},
      {"à cheval sur la fin", 9998, "fin", corps.substr(0, 9998) + "fin"},
      {"après un trou", 10002, "loin", corps + std::string(2, '\0') + "loin"},
  };
  eprom::Ecrivain& e = Ecrivain();
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    {
      const auto lot = e.NouveauLot();
      eprom::FichierDuLot* s = lot->Ouvrir(Chemin("f"));
      ASSERT_TRUE(s);
      ASSERT_TRUE(s->Ecrire(corps));
      ASSERT_TRUE(s->EcrireA(c.position, Texte(c.octets)));
      EXPECT_EQ(s->Taille(), c.attendu.size());
      if (const auto* disque = dynamic_cast<const eprom::FichierDisque*>(s)) {
        EXPECT_EQ(disque->Crc32(), ::crc32(0, reinterpret_cast<const Bytef*>(c.attendu.data()),
                                           static_cast<uInt>(c.attendu.size())));
      }
      ASSERT_TRUE(lot->Valider()) << lot->Erreur();
    }
    EXPECT_EQ(Place("f"), Texte(c.attendu));
    EXPECT_EQ(Noms(), (std::vector<std::string>{"f"}));
  }
}

// A write that cannot be done, in the second file of a lot, wherever it falls: the lot
// remembers that file and the system's reason (a file too large on disk, memory that
// cannot be had in the page), every later write and Valider give false, and the files of
// the earlier lot stay as they were.
TEST_P(Ecrivains, UnEchecArreteLeLotEtNePlaceRien) {
  struct Cas {
    const char* nom;
    std::function<bool(eprom::FichierDuLot&)> ecrire;
  } cas[] = {
      {"Ecrire", [](eprom::FichierDuLot& f) { return f.Ecrire(Octets(5000, 1)); }},
      {"Repeter", [](eprom::FichierDuLot& f) { return f.Repeter(0x80, 5000); }},
      {"EcrireA au-delà", [](eprom::FichierDuLot& f) { return f.EcrireA(4999, Octets(1, 2)); }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    for (const auto& f : std::filesystem::directory_iterator(d_.Chemin()))
      std::filesystem::remove_all(f);
    eprom::Ecrivain& e = Ecrivain(4096);
    {
      const auto lot = e.NouveauLot();
      ASSERT_TRUE(lot->Ouvrir(Chemin("a"))->Ecrire(std::string_view("ancien a")));
      ASSERT_TRUE(lot->Valider());
    }
    {
      const auto lot = e.NouveauLot();
      eprom::FichierDuLot* a = lot->Ouvrir(Chemin("a"));
      eprom::FichierDuLot* b = lot->Ouvrir(Chemin("b"));
      ASSERT_TRUE(a && b);
      ASSERT_TRUE(a->Ecrire(std::string_view("nouveau a")));
      EXPECT_FALSE(c.ecrire(*b));
      EXPECT_EQ(lot->ErreurFichier(), Chemin("b"));
      EXPECT_EQ(lot->ErreurRaison(), eprom::RaisonSysteme(EnMemoire() ? ENOMEM : EFBIG));
      EXPECT_EQ(lot->Erreur(), lot->ErreurFichier() + " : " + lot->ErreurRaison());
      EXPECT_FALSE(a->Ecrire(std::string_view("encore")));
      EXPECT_EQ(lot->Ouvrir(Chemin("c")), nullptr);
      Lever();
      EXPECT_FALSE(lot->Valider());
    }
    EXPECT_EQ(Place("a"), Texte("ancien a"));
    EXPECT_EQ(Noms(), std::vector<std::string>{"a"});
  }
}

// The whole run through either writer: byte for byte the same EPROM.BIN and EPROM.WAV,
// for every memory type, a source that fills it and one it cuts.
TEST_P(Ecrivains, LaConversionDonneLesMemesOctets) {
  DossierTemp sources;
  essai::Wav court, long_;
  for (std::size_t i = 0; i < 3000; ++i) court.Echantillons.push_back(static_cast<std::uint8_t>(i));
  long_.Echantillons = Octets(1100000, 0x90);
  for (std::size_t i = 0; i < long_.Echantillons.size(); i += 7) long_.Echantillons[i] = 0x20;
  essai::Ecrire(sources / "court.wav", court.Construire());
  essai::Ecrire(sources / "long.wav", long_.Construire());
  for (const eprom::TypeMemoire& type : eprom::kTypesMemoire) {
    for (const char* source : {"court.wav", "long.wav"}) {
      SCOPED_TRACE(std::string(type.Nom) + ", " + source);
      // The disk's bytes are the reference: a run in a folder of its own.
      DossierTemp ref;
      Octets bin, wav;
      {
        essai::DansDossier la(ref.Chemin());
        eprom::FenetreMemoire f;
        f.Etat.TailleMem = type.Taille;
        eprom::ChoisirSource(f, (sources / source).string());
        ASSERT_EQ(eprom::ConvertirWav(f), 0u);
        bin = essai::Lire(ref / "EPROM.BIN");
        wav = essai::Lire(ref / "EPROM.WAV");
      }
      essai::DansDossier ici(d_.Chemin());
      eprom::FenetreMemoire f;
      f.AutreEcrivain = &Ecrivain();
      f.Etat.TailleMem = type.Taille;
      eprom::ChoisirSource(f, (sources / source).string());
      ASSERT_EQ(eprom::ConvertirWav(f), 0u);
      EXPECT_TRUE(f.Boites.empty());
      EXPECT_EQ(Place("EPROM.BIN"), bin);
      EXPECT_EQ(Place("EPROM.WAV"), wav);
      EXPECT_EQ(Noms(), (std::vector<std::string>{"EPROM.BIN", "EPROM.WAV"}));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DisqueEtMemoire, Ecrivains, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                           return p.param ? "Memoire" : "Disque";
                         });

}  // namespace
