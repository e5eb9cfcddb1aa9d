// The one block that holds a source file while it is converted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eprom {

// Blocks of a quarter of a huge page or more start on a 2 MiB boundary and ask the kernel
// for huge pages: filling 1 MiB then costs one page fault instead of 256. A block
// under 2 MiB takes a whole huge page; a larger one gets small pages past its last
// full 2 MiB. Smaller blocks, and every block in sanitizer builds (which watch heap
// bounds only), come from the heap.
class Bloc {
 public:
  static constexpr std::size_t kEnorme = std::size_t{2} << 20;
  static constexpr std::size_t kSeuil = kEnorme / 4;

  explicit Bloc(std::size_t taille);  // empty if the memory cannot be had
  ~Bloc();
  Bloc(const Bloc&) = delete;
  Bloc& operator=(const Bloc&) = delete;

  std::uint8_t* Donnees() const { return donnees_; }
  explicit operator bool() const { return donnees_ != nullptr; }
  // Bytes reserved from the kernel for a mapped block; 0 for a heap block.
  std::size_t Projete() const { return projete_; }

 private:
  std::uint8_t* donnees_ = nullptr;
  std::size_t projete_ = 0;
};

}  // namespace eprom
