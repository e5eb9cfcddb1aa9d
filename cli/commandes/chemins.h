// Telling whether two names reach the same file.
#pragma once

#include <string>

namespace eprom::cli {

// True when writing `cible` may replace `existant`: the same inode (a hard link, another
// spelling), or the same name in the same folder, case aside (exFAT and FAT ignore it). A symbolic
// link at `cible` is itself the file replaced, so it is not followed; `existant` is followed, as a
// reader would.
bool MemeFichier(const std::string& cible, const std::string& existant);

// A source's path as the report names it: absolute and without "." or "..", or as given
// when the current folder cannot be known.
std::string CheminSource(const std::string& chemin);

// The folder a file is written in, as `chemin` names it.
std::string DossierDe(const std::string& chemin);

// True when something, of whatever kind, has that name (a link is not followed).
bool Present(const std::string& chemin);

}  // namespace eprom::cli
