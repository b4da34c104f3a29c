#pragma once
// MD5 (RFC 1321), fed in pieces. Kept for manifests that other tools compare against, not for security.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/hash_blocks.h"

namespace vestrel {

class Md5 {
 public:
  Md5();
  void update(const void* data, size_t count);
  // The digest as 32 lower-case hex digits; the object is used up.
  std::string hex();

 private:
  void block(const uint8_t* p);

  std::array<uint32_t, 4> h_;
  HashBlocks blocks_;
};

}  // namespace vestrel
