// The files the page's runs have placed, by the name each run gave them: what a folder
// holds for the window, kept in memory for the page to offer as downloads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eprom {

// The bytes last placed under `nom`; none when no run placed such a file.
const std::vector<std::uint8_t>* FichierPlace(const std::string& nom);

}  // namespace eprom
