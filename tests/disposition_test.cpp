// The page against what it shares with the window, read from its own files: every
// rectangle, the status bar's panels, the memory types, the title, the captions, the
// "no file" text, and the checkboxes in the order of the run's options.
#include "disposition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "memoires.h"
#include "selection.h"

namespace {

std::string LireTexte(const std::string& nom) {
  std::ifstream f(std::string(WAV2EPROM_SOURCES) + "/" + nom, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

const std::string kHtml = LireTexte("web/page.html");
const std::string kScript = LireTexte("web/page.js");

std::string S(std::string_view v) {
  return std::string(v);
}

// Each capture of `motif` in `texte`, in order.
std::vector<std::string> Tous(const std::string& texte, const std::string& motif) {
  std::vector<std::string> vus;
  const std::regex re(motif);
  for (auto it = std::sregex_iterator(texte.begin(), texte.end(), re); it != std::sregex_iterator();
       ++it)
    vus.push_back((*it)[1]);
  return vus;
}

TEST(Disposition, LesRectanglesDeLaPageSontCeuxDeLaFenetre) {
  ASSERT_FALSE(kHtml.empty());
  for (const eprom::Rectangle& r : eprom::kDisposition) {
    SCOPED_TRACE(S(r.Nom));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(kHtml, m,
                                  std::regex("id=\"" + S(r.Nom) +
                                             "\"[^>]*style=\"left:(\\d+)(?:px)?;top:(\\d+)(?:px)?;"
                                             "width:(\\d+)px;height:(\\d+)px\"")));
    EXPECT_EQ(std::stoi(m[1]), r.X);
    EXPECT_EQ(std::stoi(m[2]), r.Y);
    EXPECT_EQ(std::stoi(m[3]), r.Largeur);
    EXPECT_EQ(std::stoi(m[4]), r.Hauteur);
  }
  // The overview's canvas holds as many pixels as it shows.
  const eprom::Rectangle& img = eprom::Place("IMG");
  EXPECT_NE(kHtml.find("<canvas id=\"IMG\" width=\"" + std::to_string(img.Largeur) +
                       "\" height=\"" + std::to_string(img.Hauteur) + "\""),
            std::string::npos);
  EXPECT_NE(
      kHtml.find("#Form1 { position: relative; width: " + std::to_string(eprom::kLargeurFenetre) +
                 "px; height: " + std::to_string(eprom::kHauteurFenetre) + "px;"),
      std::string::npos);
}

TEST(Disposition, LaBarreEtatLesTypesLeTitreEtLesTextes) {
  // Each panel is its div and the 2-pixel gap after it.
  EXPECT_NE(kHtml.find("#StatusBar1 div { box-sizing: border-box; height: 20px; margin-top: 2px; "
                       "margin-right: 2px;"),
            std::string::npos);
  const auto barre = kHtml.substr(kHtml.find("<div id=\"StatusBar1\""));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      barre, m,
      std::regex("<div style=\"width:(\\d+)px\">([^<]*)</div><div style=\"width:(\\d+)px\">([^<]*)"
                 "</div>")));
  EXPECT_EQ(std::stoi(m[1]) + 2, eprom::kPanneaux[0]);
  EXPECT_EQ(m[2], S(eprom::kTextesBarre[0]));
  EXPECT_EQ(std::stoi(m[3]) + 2, eprom::kPanneaux[1]);
  EXPECT_EQ(m[4], S(eprom::kTextesBarre[1]));

  std::vector<std::string> types;
  for (const auto& t : eprom::kTypesMemoire) types.push_back(S(t.Nom));
  EXPECT_EQ(Tous(kHtml, "<option(?: selected)?>([^<]*)</option>"), types);
  // The entry the window selects when it is created, before the engine starts.
  EXPECT_EQ(Tous(kHtml, "<option selected>([^<]*)</option>"), std::vector{types[3]});

  EXPECT_EQ(Tous(kHtml, "<title>([^<]*)</title>"), std::vector{S(eprom::kTitre)});
  EXPECT_EQ(Tous(kHtml, "<span id=\"Titre\">([^<]*)</span>"), std::vector{S(eprom::kTitre)});
  EXPECT_EQ(Tous(kHtml, "<div id=\"STnom\"[^>]*>([^<]*)</div>"),
            std::vector<std::string>{eprom::kAucunFichier});
}

// The captions of the size's checkboxes, with their mnemonic underlined, as the page
// writes them at the start and at each change of memory type.
TEST(Disposition, LesLegendesDesCases) {
  const struct {
    const char* id;
    const char* nom;
    std::string_view texte;
  } cas[] = {{"CBtronquer", "kTronquer", eprom::kTronquer},
             {"CBajouter", "kAjouter", eprom::kAjouter}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.id);
    const std::string lettre = S(c.texte.substr(0, 1)), reste = S(c.texte.substr(1));
    EXPECT_NE(kScript.find("const " + std::string(c.nom) + " = \"" + reste + "\";"),
              std::string::npos);
    EXPECT_NE(
        kScript.find("$(\"" + std::string(c.id) + "\").querySelector(\"span\").innerHTML = \"<u>" +
                     lettre + "</u>\" + " + c.nom + " + ko + \" ko\";"),
        std::string::npos);
    EXPECT_NE(kHtml.find("<span><u>" + lettre + "</u>" + reste + "64 ko</span>"),
              std::string::npos);
  }
}

// The script answers the run's Option(i) with the i-th checkbox of its list.
TEST(Disposition, LesCasesDansLOrdreDesOptions) {
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(kScript, m, std::regex("const options = \\(\\) => \\[([^\\]]*)\\];")));
  std::vector<std::string> attendu;
  for (const auto id : eprom::kCasesOptions) attendu.push_back(S(id));
  EXPECT_EQ(Tous(m[1], "\\$\\(\"(\\w+)\"\\)"), attendu);
}

}  // namespace
