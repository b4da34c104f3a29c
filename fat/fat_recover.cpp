#include <cmath>
#include <filesystem>
#include <vector>

#include "volume/output_file.h"
#include "store/recovery_report.h"
#include "fat/fat_geometry.h"
#include "fat/fat_unit.h"

namespace vestrel {

// A deleted file's chain is gone, so its data is taken from the first cluster on, then from each next
// cluster that the FAT shows free, until Size bytes are written (kept on purpose: the FAT of a
// deleted file is never trusted, even where it still looks intact).
RecoveryResult CopyFatFile(VolumeJob& job, const FileInfo& record, ByteSink& out) {
  std::string error;
  RecoveryResult result;
  result.Size = record.Size;
  FatVolume vol(job, job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex)));
  if (!vol.Open()) {
    result.Problem = "The volume could not be read.";
    return result;
  }
  vol.ProbeBuffer = job.open_buffer(vol.drive(), job.SmallBufferSectors);

  uint32_t c = static_cast<uint32_t>(record.FirstCluster);
  int64_t counter = 0;
  std::vector<uint8_t> cluster(vol.ClusterBytes());
  const uint32_t limit = vol.LastCluster() + 1;
  bool free_left = true;
  // Nothing outside the data area is taken, not even as the first cluster.
  if (!vol.IsDataCluster(c)) result.Problem = "Its first cluster " + std::to_string(c) + " lies outside the data area.";
  while (vol.IsDataCluster(c)) {
    job.pump();
    if (vol.CurrentBuffer->ReadBytes(static_cast<uint32_t>(cluster.size()), cluster.data(), vol.ClusterOffset(c)) !=
        int64_t(cluster.size())) {
      result.Problem = "Cluster " + std::to_string(c) + " could not be read.";
      break;
    }
    const int64_t chunk = std::min<int64_t>(int64_t(cluster.size()), record.Size - result.Written);
    if (chunk > 0 && !out.write(cluster.data(), size_t(chunk), error)) {
      result.Problem = "The file could not be written: " + error;
      break;
    }
    job.WorkDone += chunk;
    if (counter % 500 == 0 && job.WorkTotal > 0)
      job.host.set_progress_position(
          int64_t(std::nearbyint(double(job.WorkDone) / double(job.WorkTotal) * 100)));
    result.Written += chunk;
    // Once no free cluster lies past c, none lies past any later cluster: the table is not searched
    // again (on a full volume that search made the recovery quadratic in its cluster count).
    uint32_t next = free_left ? vol.NextFreeCluster(c, limit) : 0;
    if (next < 2) {
      free_left = false;
      next = c < vol.LastCluster() ? c + 1 : 0;
    }
    ++counter;
    if (result.Written >= record.Size || job.StopRequested || out.full()) break;
    if (next < 2) {
      // The last cluster that the device holds can lie below the last one the volume claims.
      result.Problem = uint64_t{c} <= vol.ClusterCount()
                           ? "The device ends before the volume does: the image is cut short."
                           : "The volume ends before the file does.";
      break;
    }
    c = next;
  }
  return result;
}

int RecoverFatFile(VolumeJob& job, FileInfo& record, const std::string& target_path) {
  OutputFile out;
  std::string error;
  if (!create_recovery_target(job, record, out, target_path)) return 0;
  RecoveryResult result = CopyFatFile(job, record, out);
  if (!out.close(error) && result.Problem.empty()) result.Problem = "The file could not be written: " + error;
  if (!result.Problem.empty()) {
    // A failed write may have stored part of its chunk: the file holds what was written.
    std::error_code ec;
    const auto stored = std::filesystem::file_size(partial_path(target_path), ec);
    if (!ec) result.Written = int64_t(stored);
  }
  return report_recovery(job, record, target_path, result) ? 1 : 0;
}

}  // namespace vestrel
