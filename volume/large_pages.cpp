#include "volume/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace vestrel {

void prefer_large_pages(void* start, size_t bytes) {
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  // Only whole large pages inside the range: advice beyond it would reach other allocations.
  const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kLarge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace vestrel
