#include <cmath>
#include <vector>

#include "volume/copy_pieces.h"
#include "volume/output_file.h"
#include "store/recovery_report.h"
#include "fat/fat_geometry.h"
#include "fat/fat_unit.h"

namespace vestrel {

namespace {

// The volume with its data and FAT readers, opened once for all the files a run takes from it.
struct FatRecoveryVolume : OpenedVolume {
  FatRecoveryVolume(VolumeJob& job, DriveInfo& drive) : Vol(job, drive) {}

  static std::unique_ptr<FatRecoveryVolume> Open(VolumeJob& job, DriveInfo& drive) {
    auto held = std::make_unique<FatRecoveryVolume>(job, drive);
    if (!held->Vol.Open()) return nullptr;
    held->Vol.ProbeBuffer = job.open_buffer(drive, job.SmallBufferSectors);
    return held;
  }

  // Each file reads as through readers opened for it alone; what a reader read whole still holds.
  void Restart() {
    Vol.CurrentBuffer->RestartIfFailed();
    Vol.ProbeBuffer->RestartIfFailed();
  }

  FatVolume Vol;
};

// The cluster a recovery takes after a cluster: the next free one, or once none is left, the one that
// follows it; 0 past the last.
class NextTaken {
 public:
  explicit NextTaken(FatVolume& vol) : vol_(vol) {}
  uint32_t operator()(uint32_t cluster) {
    // Once no free cluster lies past c, none lies past any later cluster: the table is not searched
    // again (on a full volume that search made the recovery quadratic in its cluster count).
    const uint32_t next = free_left_ ? vol_.NextFreeCluster(cluster, vol_.LastCluster() + 1) : 0;
    if (next >= 2) return next;
    free_left_ = false;
    return cluster < vol_.LastCluster() ? cluster + 1 : 0;
  }

 private:
  FatVolume& vol_;
  bool free_left_ = true;
};

FatRecoveryVolume* HeldFatVolume(VolumeJob& job, VolumeHold& hold, const FileInfo& record) {
  FatRecoveryVolume* held = held_volume<FatRecoveryVolume>(hold, record.DriveIndex, [&] {
    return FatRecoveryVolume::Open(job, job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex)));
  });
  if (held) held->Restart();
  return held;
}

}  // namespace

std::vector<ContentRun> FatContentRuns(VolumeJob& job, VolumeHold& hold, const FileInfo& record) {
  std::vector<ContentRun> out;
  FatRecoveryVolume* held = HeldFatVolume(job, hold, record);
  if (!held || record.Size <= 0) return out;
  FatVolume& vol = held->Vol;
  const uint64_t cluster_bytes = vol.ClusterBytes();
  NextTaken next_of(vol);
  uint64_t left = (uint64_t(record.Size) + cluster_bytes - 1) / cluster_bytes;
  int64_t at = 0;
  for (uint32_t c = static_cast<uint32_t>(record.FirstCluster); vol.IsDataCluster(c) && left > 0;
       --left, c = next_of(c), at += int64_t(cluster_bytes))
    add_run(out, at, vol.ClusterOffset(c), int64_t(cluster_bytes), vol.ReadFatEntry(*vol.ProbeBuffer, c) == 0);
  return out;
}

// A deleted file's chain is gone, so its data is taken from the first cluster on, then from each next
// cluster that the FAT shows free, until Size bytes are written (kept on purpose: the FAT of a
// deleted file is never trusted, even where it still looks intact).
RecoveryResult CopyFatFile(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out) {
  std::string error;
  RecoveryResult result;
  result.Size = record.Size;
  FatRecoveryVolume* held = HeldFatVolume(job, hold, record);
  if (!held) {
    result.Problem = "The volume could not be read.";
    return result;
  }
  FatVolume& vol = held->Vol;

  uint32_t c = static_cast<uint32_t>(record.FirstCluster);
  const uint64_t cluster_bytes = vol.ClusterBytes();
  CopyPieces pieces(cluster_bytes, uint64_t(std::max<int64_t>(record.Size, 0)));
  uint64_t counter = 0;
  NextTaken next_of(vol);
  // Nothing outside the data area is taken, not even as the first cluster.
  if (!vol.IsDataCluster(c)) result.Problem = "Its first cluster " + std::to_string(c) + " lies outside the data area.";
  while (vol.IsDataCluster(c)) {
    job.pump();
    // The piece: c and the clusters taken right after it, as many as the file still needs.
    const uint64_t left = uint64_t(record.Size - result.Written);
    const uint64_t most =
        std::min(pieces.clusters(), std::max<uint64_t>(1, (left + cluster_bytes - 1) / cluster_bytes));
    uint64_t n = 1;
    uint32_t last = c, next = next_of(c);
    while (n < most && next == last + 1 && vol.IsDataCluster(next)) {
      last = next;
      next = next_of(last);
      ++n;
    }
    const int64_t at = vol.ClusterOffset(c);
    uint64_t got = n;
    int64_t chunk = std::min<int64_t>(int64_t(n * cluster_bytes), record.Size - result.Written);
    if (!vol.CurrentBuffer->CopyUnits(n, uint32_t(cluster_bytes), at, uint64_t(std::max<int64_t>(chunk, 0)), out)) {
      got = vol.CurrentBuffer->ReadUnits(n, uint32_t(cluster_bytes), pieces.buffer(), at);
      chunk = std::min<int64_t>(int64_t(got * cluster_bytes), record.Size - result.Written);
      if (chunk > 0 && !out.write(pieces.buffer(), size_t(chunk), error)) {
        result.Problem = "The file could not be written: " + error;
        break;
      }
    }
    job.WorkDone += chunk;
    result.Written += chunk;
    if (got < n) {
      result.Problem = "Cluster " + std::to_string(c + got) + " could not be read.";
      break;
    }
    // Shown at the first cluster and each time the copy passes a multiple of 500 clusters.
    if (job.WorkTotal > 0 && (counter == 0 || counter / 500 != (counter + n) / 500))
      job.host.set_progress_position(
          int64_t(std::nearbyint(double(job.WorkDone) / double(job.WorkTotal) * 100)));
    counter += n;
    if (result.Written >= record.Size || job.StopRequested || out.full()) break;
    if (next < 2) {
      // The last cluster that the device holds can lie below the last one the volume claims.
      result.Problem = uint64_t{last} <= vol.ClusterCount()
                           ? "The device ends before the volume does: the image is cut short."
                           : "The volume ends before the file does.";
      break;
    }
    c = next;
  }
  return result;
}

int RecoverFatFile(VolumeJob& job, VolumeHold& hold, FileInfo& record, const std::string& target_path) {
  OutputFile out;
  std::string error;
  if (!create_recovery_target(job, record, out, target_path)) return 0;
  RecoveryResult result = CopyFatFile(job, hold, record, out);
  finish_output_file(job, record, target_path, result, out);
  if (!out.close(error) && result.Problem.empty()) result.Problem = "The file could not be written: " + error;
  // A failed write may have stored part of its piece: the file holds what was written.
  if (!result.Problem.empty()) result.Written = out.stored();
  return report_recovery(job, record, target_path, result) ? 1 : 0;
}

}  // namespace vestrel
