/*
 * Keeps the first non-zero signal in a flag that a handler may write; later ones leave it
 * unchanged.
 */
#include "interruption.h"

#include <csignal>

namespace eprom {

namespace {
volatile std::sig_atomic_t premier = 0;
}

void NoterInterruption(int signal) noexcept {
  if (premier == 0) premier = signal;
}

int Interruption() noexcept {
  return premier;
}

}  // namespace eprom
