/*
 * Writes each byte as two digits, high half first, so 0x0A becomes "0a"; no bytes give empty text.
 */
#include "base/hash_blocks.h"

namespace vestrel {

std::string hex_text(const uint8_t* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

}  // namespace vestrel
