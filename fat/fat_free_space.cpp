/*
 * Opens the volume and passes walk_free_runs two callbacks, one testing whether a cluster's FAT
 * entry is zero and one giving its byte offset. Returns 0 when the volume does not open, otherwise
 * 1.
 */
#include "fat/fat_geometry.h"
#include "fat/fat_unit.h"

namespace vestrel {

int FatFreeRuns(VolumeJob& job, const FreeRunSink& sink) {
  DriveInfo& drive = job.current_drive();
  FatVolume vol(job, drive);
  if (!vol.Open()) return 0;
  auto fat_reader = job.open_buffer(drive, 256);
  const uint64_t cluster_bytes = vol.ClusterBytes();
  walk_free_runs(
      listed_clusters(job.Files, size_t(drive.FirstRecord), drive.FileSystem, cluster_bytes), 2, vol.LastCluster(),
      uint32_t(cluster_bytes), [&](uint64_t c) { return vol.ReadFatEntry(*fat_reader, c) == 0; },
      [&](uint64_t c) { return vol.ClusterOffset(uint32_t(c)); }, sink);
  return 1;
}

}  // namespace vestrel
