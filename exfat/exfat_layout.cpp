#include "exfat/exfat_layout.h"

#include <cmath>

namespace vestrel {

uint64_t ClustersOf(const ExfatVolume& vol, uint64_t bytes) {
  return bytes / vol.ClusterBytes() + (bytes % vol.ClusterBytes() != 0);
}

ExfatLayout LayoutOf(ExfatVolume& vol, const ExfatEntrySet& set) {
  const uint64_t n = ClustersOf(vol, set.DataLength);
  if (set.no_fat_chain() || n <= 1) return ExfatLayout::Contiguous;
  return vol.ChainIntact(set.FirstCluster, n) ? ExfatLayout::Chain : ExfatLayout::FreeClusters;
}

int ExfatQuality(ExfatVolume& vol, const ExfatEntrySet& set, ExfatLayout layout) {
  const uint64_t n = ClustersOf(vol, set.DataLength);
  if (n == 0) return 0;
  // As on FAT: a file whose first cluster another file holds begins with that file's data, whatever the rest.
  if (vol.InUse(set.FirstCluster)) return 0;
  uint64_t free = 0;
  if (layout == ExfatLayout::Chain) {
    uint32_t c = set.FirstCluster;
    for (uint64_t k = 0; k < n; ++k, c = vol.FatEntry(c)) free += !vol.InUse(c);
  } else {
    // Clusters past the heap's end count as in use.
    for (uint64_t c = set.FirstCluster; c < set.FirstCluster + n && vol.IsDataCluster(c); ++c)
      free += !vol.InUse(static_cast<uint32_t>(c));
  }
  return static_cast<int>(std::nearbyint(double(free) / double(n) * 100));
}

}  // namespace vestrel
