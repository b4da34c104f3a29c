#include <algorithm>
#include <cmath>
#include <vector>

#include "volume/copy_pieces.h"
#include "volume/output_file.h"
#include "store/recovery_report.h"
#include "exfat/exfat_layout.h"
#include "exfat/exfat_record_set.h"
#include "exfat/exfat_unit.h"

namespace vestrel {

namespace {

// The cluster a recovery takes after c in the file's layout. Once no free cluster lies past c, none lies past
// a later one: the bitmap is not searched again.
uint32_t NextTaken(ExfatVolume& vol, ExfatLayout layout, uint32_t c, bool& free_left) {
  if (layout == ExfatLayout::Chain) return vol.FatEntry(c);
  if (layout == ExfatLayout::FreeClusters && free_left) {
    if (const uint32_t next = vol.NextFreeCluster(c)) return next;
    free_left = false;
  }
  return c + 1;
}

// Copies a file's clusters in the order its layout gives, zeros past its valid data length.
class ExfatRecovery {
 public:
  ExfatRecovery(VolumeJob& job, ExfatVolume& vol, ByteSink& out) : job_(job), vol_(vol), out_(out) {}

  RecoveryResult Copy(const ExfatEntrySet& set) {
    RecoveryResult result;
    result.Size = static_cast<int64_t>(set.DataLength);
    const ExfatLayout layout = LayoutOf(vol_, set);
    const uint64_t cluster_bytes = vol_.ClusterBytes();
    CopyPieces pieces(cluster_bytes, set.DataLength);
    const uint64_t valid = std::min(set.ValidDataLength, set.DataLength);
    uint32_t c = set.FirstCluster;
    uint64_t counter = 0;
    bool free_left = true;
    std::string error;
    while (result.Written < result.Size && !job_.StopRequested && !out_.full()) {
      job_.pump();
      const uint64_t at = uint64_t(result.Written);
      const uint64_t most = std::min(pieces.clusters(), ClustersFor(uint64_t(result.Size) - at));
      uint64_t n = most;
      bool stored = false;  // the system copied the piece into the file
      if (at >= valid) {
        // Past the valid data every cluster reads as zeros: none is read.
        std::fill(pieces.buffer(), pieces.buffer() + n * cluster_bytes, 0);
      } else if (!vol_.IsDataCluster(c)) {
        result.Problem = "Cluster " + std::to_string(c) + " lies outside the volume";
        break;
      } else {
        // The piece: c and the clusters right after it that the layout takes next, up to the valid data's end.
        const uint64_t data = std::min(most, ClustersFor(valid - at));
        n = 1;
        uint32_t last = c, next = NextTaken(vol_, layout, c, free_left);
        while (n < data && next == last + 1 && vol_.IsDataCluster(next)) {
          last = next;
          next = NextTaken(vol_, layout, last, free_left);
          ++n;
        }
        const int64_t offset = vol_.ClusterOffset(c);
        const uint64_t bytes = std::min<uint64_t>(n * cluster_bytes, uint64_t(result.Size) - at);
        stored = at + bytes <= valid && vol_.CurrentBuffer->CopyUnits(n, uint32_t(cluster_bytes), offset, bytes, out_);
        if (!stored) {
          uint8_t* piece = pieces.buffer();
          const uint64_t got = vol_.CurrentBuffer->ReadUnits(n, uint32_t(cluster_bytes), piece, offset);
          if (valid < at + got * cluster_bytes) std::fill(piece + (valid - at), piece + got * cluster_bytes, 0);
          if (got < n) {
            result.Problem = "Cluster " + std::to_string(c + got) + " cannot be read from the volume";
            n = got;
          }
        }
        c = next;
      }
      const uint64_t chunk = std::min<uint64_t>(n * cluster_bytes, uint64_t(result.Size) - at);
      if (!stored && chunk > 0 && !out_.write(pieces.buffer(), size_t(chunk), error)) {
        result.Problem = "The file could not be written: " + error;
        break;
      }
      result.Written += int64_t(chunk);
      job_.WorkDone += int64_t(chunk);
      if (!result.Problem.empty()) break;
      // Shown at the first cluster and each time the copy passes a multiple of 500 clusters.
      if (job_.WorkTotal > 0 && (counter == 0 || counter / 500 != (counter + n) / 500))
        job_.host.set_progress_position(
            int64_t(std::nearbyint(double(job_.WorkDone) / double(job_.WorkTotal) * 100)));
      counter += n;
    }
    return result;
  }

 private:
  uint64_t ClustersFor(uint64_t bytes) const {
    return std::max<uint64_t>(1, (bytes + vol_.ClusterBytes() - 1) / vol_.ClusterBytes());
  }

  VolumeJob& job_;
  ExfatVolume& vol_;
  ByteSink& out_;
};

// The volume with its readers, geometry and bitmap, opened once for all the files a run takes from it.
struct ExfatRecoveryVolume : OpenedVolume {
  explicit ExfatRecoveryVolume(Host& host) : Vol(host) {}

  static std::unique_ptr<ExfatRecoveryVolume> Open(VolumeJob& job, const DriveInfo& drive) {
    auto held = std::make_unique<ExfatRecoveryVolume>(job.host);
    return OpenExfatDrive(held->Vol, job, drive, Access::ReadOnly, &held->FatUnreadable) ? std::move(held) : nullptr;
  }

  // Each file reads as through readers opened for it alone; what a reader read whole still holds.
  void Restart() {
    for (TBuffer* reader : {Vol.CurrentBuffer.get(), Vol.ChainBuffer.get(), Vol.ProbeBuffer.get()})
      reader->RestartIfFailed();
    FatUnreadable.clear();
  }

  ExfatVolume Vol;
  // What the FAT's reader could not read for the current file: it counts only for a file that follows
  // the FAT, as its other reads do.
  UnreadableRanges FatUnreadable;
};

ExfatRecoveryVolume* HeldExfatVolume(VolumeJob& job, VolumeHold& hold, const FileInfo& record) {
  ExfatRecoveryVolume* held = held_volume<ExfatRecoveryVolume>(hold, record.DriveIndex, [&] {
    return ExfatRecoveryVolume::Open(job, job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex)));
  });
  if (held) held->Restart();
  return held;
}

}  // namespace

std::vector<ContentRun> ExfatContentRuns(VolumeJob& job, VolumeHold& hold, const FileInfo& record) {
  std::vector<ContentRun> out;
  ExfatRecoveryVolume* held = HeldExfatVolume(job, hold, record);
  ExfatRecordSet found;
  if (!held || !LocateExfatSet(held->Vol, record, found)) return out;
  ExfatVolume& vol = held->Vol;
  const ExfatEntrySet& set = found.Set;
  const ExfatLayout layout = LayoutOf(vol, set);
  // Past the valid data length the recovery reads nothing.
  uint64_t left = ClustersOf(vol, std::min(set.ValidDataLength, set.DataLength));
  bool free_left = true;
  const int64_t cluster_bytes = int64_t(vol.ClusterBytes());
  int64_t at = 0;
  for (uint32_t c = set.FirstCluster; vol.IsDataCluster(c) && left > 0;
       --left, c = NextTaken(vol, layout, c, free_left), at += cluster_bytes)
    add_run(out, at, vol.ClusterOffset(c), cluster_bytes, !vol.InUse(c));
  return out;
}

RecoveryResult CopyExfatFile(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out) {
  RecoveryResult result;
  result.Size = record.Size;
  ExfatRecordSet found;
  ExfatRecoveryVolume* held = HeldExfatVolume(job, hold, record);
  if (!held) {
    result.Problem = "The volume cannot be read as exFAT";
    return result;
  }
  if (!LocateExfatSet(held->Vol, record, found)) {
    result.Problem = "Its folder entries changed since the scan; scan the drive again";
  } else {
    result = ExfatRecovery(job, held->Vol, out).Copy(found.Set);
    if (!found.Set.no_fat_chain() && ClustersOf(held->Vol, found.Set.DataLength) > 1)
      for (const ByteRange& r : held->FatUnreadable.ranges()) job.Unreadable.add(r.Offset, r.Length);
  }
  if (held->FatUnreadable.DeviceGone && !job.Unreadable.DeviceGone)
    job.Unreadable.DeviceGone = held->FatUnreadable.DeviceGone;
  return result;
}

int RecoverExfatFile(VolumeJob& job, VolumeHold& hold, FileInfo& record, const std::string& target_path) {
  OutputFile out;
  if (!create_recovery_target(job, record, out, target_path)) return 0;
  std::string error;
  RecoveryResult result = CopyExfatFile(job, hold, record, out);
  finish_output_file(job, record, target_path, result, out);
  if (!out.close(error) && result.Problem.empty()) result.Problem = "The file could not be written: " + error;
  // A failed write may have stored part of its piece: the file holds what was written.
  if (!result.Problem.empty()) result.Written = out.stored();
  return report_recovery(job, record, target_path, result) ? 1 : 0;
}

}  // namespace vestrel
