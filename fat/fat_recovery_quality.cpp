#include <cmath>

#include "fat/fat_geometry.h"

namespace vestrel {

// The share of the clusters after first_cluster that are still free, assuming the file was stored in one run.
int FatVolume::CheckRecoveryQuality(uint32_t first_cluster, int64_t size) {
  if (BytesPerSector() == 0) {
    out_text(job_.host, "Division by Zero - CheckRecoveryQuality - 1", MessageKind::Error);
    return 0;
  }
  const double cluster_bytes = double(SectorsPerCluster()) * BytesPerSector();
  if (!(cluster_bytes > 0)) {
    out_text(job_.host, "Division by Zero - CheckRecoveryQuality - 2", MessageKind::Error);
    return 0;
  }
  const double n = std::trunc(double(size) / cluster_bytes) + 1;
  const uint64_t run = static_cast<uint64_t>(n);
  uint64_t c = first_cluster;
  for (;;) {
    uint32_t entry = ReadFatEntry(*ProbeBuffer, c);
    ++c;
    if (entry != 0 || c > first_cluster + run) break;
  }
  const double free = double(c - first_cluster - 1);
  return n > 0 ? static_cast<int>(std::nearbyint(free / n * 100)) : 0;
}

}  // namespace vestrel
