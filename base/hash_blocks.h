#pragma once
// The 64-byte blocks that MD5 and SHA-256 digest: bytes are held until a block is full, and the end is
// padded with 0x80, zeros and the bit length.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vestrel {

class HashBlocks {
 public:
  template <typename Block>
  void feed(const void* data, size_t count, Block block) {
    const auto* p = static_cast<const uint8_t*>(data);
    length_ += count;
    while (count > 0) {
      if (held_ == 0 && count >= 64) {
        block(p);
        p += 64;
        count -= 64;
        continue;
      }
      const size_t take = std::min(count, 64 - held_);
      std::copy(p, p + take, buffer_.begin() + std::ptrdiff_t(held_));
      held_ += take;
      p += take;
      count -= take;
      if (held_ == 64) {
        block(buffer_.data());
        held_ = 0;
      }
    }
  }

  // Pads and digests the last blocks; the length goes big-endian for SHA-256, little-endian for MD5.
  template <typename Block>
  void finish(bool big_endian_length, Block block) {
    const uint64_t bits = length_ * 8;
    const uint8_t pad = 0x80, zero = 0;
    feed(&pad, 1, block);
    while (held_ != 56) feed(&zero, 1, block);
    uint8_t tail[8];
    for (int i = 0; i < 8; ++i) tail[i] = uint8_t(bits >> (big_endian_length ? 56 - 8 * i : 8 * i));
    feed(tail, 8, block);
  }

 private:
  std::array<uint8_t, 64> buffer_{};
  size_t held_ = 0;
  uint64_t length_ = 0;
};

// Lower-case hex of bytes.
std::string hex_text(const uint8_t* bytes, size_t count);

}  // namespace vestrel
