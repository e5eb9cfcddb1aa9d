// The columns of the tables the chip's commands print.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The characters of a UTF-8 text, which a column counts, not its bytes.
std::size_t Caracteres(std::string_view texte);

// `texte` followed by spaces up to `largeur` characters.
std::string Aligner(std::string texte, std::size_t largeur);

// Each line of `texte` broken at spaces into lines of `largeur` characters at most.
std::string Replier(std::string_view texte, std::size_t largeur = 90);
