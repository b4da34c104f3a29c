/*
 * Opens the current drive as exFAT and gives walk_free_runs the bitmap's free test, the clusters
 * of records already listed and the sink; 0 means the volume did not open.
 */
#include "exfat/exfat_unit.h"
#include "exfat/exfat_volume.h"

namespace vestrel {

int ExfatFreeRuns(VolumeJob& job, const FreeRunSink& sink) {
  DriveInfo& drive = job.current_drive();
  ExfatVolume vol(job.host);
  if (!OpenExfatDrive(vol, job, drive)) return 0;
  const uint64_t cluster_bytes = vol.ClusterBytes();
  // Cluster numbering starts at 2, so LastCluster is a number, not a count.
  walk_free_runs(
      listed_clusters(job.Files, size_t(drive.FirstRecord), drive.FileSystem, cluster_bytes), 2, vol.LastCluster(),
      uint32_t(cluster_bytes), [&](uint64_t c) { return !vol.InUse(uint32_t(c)); },
      [&](uint64_t c) { return vol.ClusterOffset(uint32_t(c)); }, sink);
  return 1;
}

}  // namespace vestrel
