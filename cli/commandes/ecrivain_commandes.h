// The writer the commands place their files with: the disk's in the command line; the
// page, which has no folder, keeps them in memory.
#pragma once

#include "ecriture.h"

namespace eprom::cli {

eprom::Ecrivain& EcrivainDesCommandes();

}  // namespace eprom::cli
