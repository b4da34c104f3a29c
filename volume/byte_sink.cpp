/*
 * Fills memory up to a cap, still reporting success for a write it cuts short.
 */
#include "volume/byte_sink.h"

#include <algorithm>

namespace vestrel {

bool MemorySink::write(const void* data, size_t count, std::string&) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + std::min(count, cap_ - std::min(cap_, bytes_.size())));
  return true;
}

}  // namespace vestrel
