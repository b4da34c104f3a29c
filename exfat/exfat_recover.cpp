#include <algorithm>
#include <cmath>
#include <vector>

#include "volume/output_file.h"
#include "store/recovery_report.h"
#include "exfat/exfat_layout.h"
#include "exfat/exfat_record_set.h"
#include "exfat/exfat_unit.h"

namespace vestrel {

namespace {

// Copies a file's clusters in the order its layout gives, zeros past its valid data length.
class ExfatRecovery {
 public:
  ExfatRecovery(VolumeJob& job, ExfatVolume& vol, ByteSink& out) : job_(job), vol_(vol), out_(out) {}

  RecoveryResult Copy(const ExfatEntrySet& set) {
    RecoveryResult result;
    result.Size = static_cast<int64_t>(set.DataLength);
    const ExfatLayout layout = LayoutOf(vol_, set);
    std::vector<uint8_t> cluster(vol_.ClusterBytes());
    const uint64_t valid = std::min(set.ValidDataLength, set.DataLength);
    uint32_t c = set.FirstCluster;
    int64_t counter = 0;
    bool free_left = true;
    std::string error;
    while (result.Written < result.Size && !job_.StopRequested && !out_.full()) {
      job_.pump();
      const uint64_t at = uint64_t(result.Written);
      const uint64_t chunk = std::min<uint64_t>(cluster.size(), uint64_t(result.Size) - at);
      if (at >= valid) {
        std::fill(cluster.begin(), cluster.end(), 0);
      } else if (!vol_.IsDataCluster(c)) {
        result.Problem = "Cluster " + std::to_string(c) + " lies outside the volume";
        break;
      } else if (vol_.CurrentBuffer->ReadBytes(uint32_t(cluster.size()), cluster.data(), vol_.ClusterOffset(c)) == 0) {
        result.Problem = "Cluster " + std::to_string(c) + " cannot be read from the volume";
        break;
      } else if (valid < at + chunk) {
        std::fill(cluster.begin() + std::ptrdiff_t(valid - at), cluster.end(), 0);
      }
      if (!out_.write(cluster.data(), size_t(chunk), error)) {
        result.Problem = "The file could not be written: " + error;
        break;
      }
      result.Written += int64_t(chunk);
      job_.WorkDone += int64_t(chunk);
      if (counter++ % 500 == 0 && job_.WorkTotal > 0)
        job_.host.set_progress_position(
            int64_t(std::nearbyint(double(job_.WorkDone) / double(job_.WorkTotal) * 100)));
      c = Next(layout, c, free_left);
    }
    return result;
  }

 private:
  uint32_t Next(ExfatLayout layout, uint32_t c, bool& free_left) {
    if (layout == ExfatLayout::Chain) return vol_.FatEntry(c);
    if (layout == ExfatLayout::FreeClusters && free_left) {
      // Once no free cluster lies past c, none lies past a later one: the bitmap is not searched again.
      if (const uint32_t next = vol_.NextFreeCluster(c)) return next;
      free_left = false;
    }
    return c + 1;
  }

  VolumeJob& job_;
  ExfatVolume& vol_;
  ByteSink& out_;
};

}  // namespace

RecoveryResult CopyExfatFile(VolumeJob& job, const FileInfo& record, ByteSink& out) {
  ExfatVolume vol(job.host);
  RecoveryResult result;
  result.Size = record.Size;
  ExfatRecordSet found;
  if (!OpenExfatDrive(vol, job, job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex)))) {
    result.Problem = "The volume cannot be read as exFAT";
  } else if (!LocateExfatSet(vol, record, found)) {
    result.Problem = "Its folder entries changed since the scan; scan the drive again";
  } else {
    result = ExfatRecovery(job, vol, out).Copy(found.Set);
  }
  return result;
}

int RecoverExfatFile(VolumeJob& job, FileInfo& record, const std::string& target_path) {
  OutputFile out;
  if (!create_recovery_target(job, record, out, target_path)) return 0;
  std::string error;
  RecoveryResult result = CopyExfatFile(job, record, out);
  if (!out.close(error) && result.Problem.empty()) result.Problem = "The file could not be written: " + error;
  return report_recovery(job, record, target_path, result) ? 1 : 0;
}

}  // namespace vestrel
