#pragma once
// Where a file's clusters lie: the order its recovery follows, and the grade that order gives it.
#include <cstdint>

#include "exfat/exfat_entries.h"
#include "exfat/exfat_volume.h"

namespace vestrel {

enum class ExfatLayout {
  Contiguous,    // the stream says so, or the file has one cluster
  Chain,         // the FAT still links the file's clusters
  FreeClusters,  // the chain is gone: from the first cluster on through the clusters free now
};

ExfatLayout LayoutOf(ExfatVolume& vol, const ExfatEntrySet& set);
uint64_t ClustersOf(const ExfatVolume& vol, uint64_t bytes);
// The share in percent of the file's clusters that the bitmap shows free: the chain's when the FAT still
// links it, else the run from the first cluster on; 0 when the first cluster is in use.
int ExfatQuality(ExfatVolume& vol, const ExfatEntrySet& set, ExfatLayout layout);

}  // namespace vestrel
