#pragma once
// SHA-256 (FIPS 180-4), fed in pieces.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/hash_blocks.h"

namespace vestrel {

class Sha256 {
 public:
  Sha256();
  void update(const void* data, size_t count);
  // The digest as 64 lower-case hex digits; the object is used up.
  std::string hex();

 private:
  void block(const uint8_t* p);

  std::array<uint32_t, 8> h_;
  HashBlocks blocks_;
};

}  // namespace vestrel
