// Recovery of one deleted NTFS file from its data runs, decompressing compressed units.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>

#include "volume/copy_pieces.h"
#include "volume/output_file.h"
#include "store/recovery_report.h"
#include "store/volume_job.h"
#include "base/utf8_path.h"
#include "ntfs/lznt1.h"
#include "ntfs/ntfs_deep_scan.h"
#include "ntfs/ntfs_extents.h"
#include "ntfs/ntfs_runs.h"
#include "ntfs/ntfs_unit.h"
#include "ntfs/ntfs_volume.h"

namespace vestrel {

namespace {

constexpr uint64_t kZeroPiece = 1u << 20;
constexpr uint32_t kDefaultUnitClusters = 16;

// The absolute form of a target path, for messages.
std::string absolute_text(const std::string& path) {
  std::error_code ec;
  return utf8_string(std::filesystem::absolute(utf8_path(path), ec).lexically_normal());
}

// Writes the file's data extents in pieces, never past the record's Size. Stops at the first cluster
// that cannot be read or written, keeping what was written before it.
class NtfsRecovery {
 public:
  NtfsRecovery(VolumeJob& job, NtfsVolume& volume, ByteSink& out, const std::string& target, int64_t size)
      : job_(job), volume_(volume), out_(out), target_(target), size_(size) {}

  void CopyResident(const Attr& d) { write(d.value(), d.value_length(), false); }

  void CopyRuns(const DataExtents& extents) {
    cluster_ = volume_.geometry().ClusterBytes;
    const Attr d = extents.first();
    const bool compressed = d.compressed();
    const uint8_t cu = d.compression_unit();
    const uint32_t unit = cu >= 1 && cu <= 8 ? 1u << cu : kDefaultUnitClusters;
    // Compressed clusters go one by one: each unit's end decides how its clusters are written.
    CopyPieces pieces(cluster_, static_cast<uint64_t>(std::max<int64_t>(size_, 0)),
                      compressed ? cluster_ : kCopyPieceBytes);
    int64_t vcn = 0;
    uint64_t left = static_cast<uint64_t>(std::max<int64_t>(extents.EndVcn(), 0));
    while (left > 0 && going()) {
      int64_t lcn = 0, remaining = 0;
      if (!extents.Map(vcn, lcn, remaining) || remaining <= 0) break;
      const uint64_t n = std::min<uint64_t>(left, static_cast<uint64_t>(remaining));
      if (lcn != 0) {
        for (uint64_t k = 0; k < n && going();) {
          const int64_t at = lcn + static_cast<int64_t>(k);
          // No cluster past the file's size is read: one that cannot be read would mark the file.
          const uint64_t wanted = (static_cast<uint64_t>(size_ - written_) + cluster_ - 1) / cluster_;
          const uint64_t m = std::min({n - k, pieces.clusters(), std::max<uint64_t>(wanted, 1)});
          const bool copied = !compressed && CopyPiece(at, m);
          const uint64_t got = copied ? m : ReadPiece(at, m, pieces.buffer());
          const int64_t before = vcn;
          k += got;
          vcn += static_cast<int64_t>(got);
          left -= got;
          if (compressed && got > 0) {
            // Held back until the unit shows whether a sparse tail makes it a compressed unit.
            held_.insert(held_.end(), pieces.buffer(), pieces.buffer() + cluster_);
            if (vcn % unit == 0) FlushHeld();
          } else if (!copied && got > 0) {
            write(pieces.buffer(), got * cluster_, true);
          }
          progress(before, vcn);
          if (got < m) {
            unreadable(at + static_cast<int64_t>(got));
            break;
          }
        }
        continue;
      }
      if (compressed && !held_.empty()) {
        // The clusters held so far are the compressed form of the unit this extent completes.
        std::vector<uint8_t> unit_data(size_t{unit} * cluster_);
        Lznt1Decompress(held_.data(), held_.size(), unit_data.data(), unit_data.size());
        held_.clear();
        write(unit_data.data(), unit_data.size(), true);
        decompressed_end_ = (vcn / unit + 1) * unit;
      }
      const int64_t end = vcn + static_cast<int64_t>(n);
      const int64_t zeros_from = std::clamp<int64_t>(decompressed_end_, vcn, end);
      WriteZeros(static_cast<uint64_t>(end - zeros_from) * cluster_);
      progress(vcn, end);
      vcn = end;
      left -= n;
    }
    if (problem_.empty()) FlushHeld();
  }

  RecoveryResult result(const std::string& missing) const {
    RecoveryResult r{written_, size_, problem_};
    if (r.Problem.empty() && written_ < size_) r.Problem = missing.empty() ? "Its data runs end early" : missing;
    return r;
  }
  void fail(const std::string& problem) {
    if (problem_.empty()) problem_ = problem;
  }

 private:
  bool going() const { return !job_.StopRequested && written_ < size_ && problem_.empty() && !out_.full(); }

  void unreadable(int64_t lcn) {
    const int64_t device = volume_.reader().DeviceBytes();
    if (lcn >= 0 && static_cast<uint64_t>(lcn) * cluster_ >= static_cast<uint64_t>(device))
      fail("Cluster " + std::to_string(lcn) + " lies past the end of the device, which holds only " +
           std::to_string(device) + " bytes of the volume");
    else
      fail("Cluster " + std::to_string(lcn) + " cannot be read");
  }

  // Reads count clusters at lcn into dest: how many were read before the first that cannot be.
  uint64_t ReadPiece(int64_t lcn, uint64_t count, uint8_t* dest) {
    const int64_t inside = volume_.geometry().ClusterCount - lcn;
    if (lcn < 0 || inside <= 0) return 0;
    return volume_.reader().ReadUnits(std::min(count, static_cast<uint64_t>(inside)), static_cast<uint32_t>(cluster_),
                                      dest, lcn * static_cast<int64_t>(cluster_));
  }

  // Stores count clusters at lcn in the file as the system copies them: false when it cannot, with nothing
  // stored (they are read and written instead).
  bool CopyPiece(int64_t lcn, uint64_t count) {
    const uint64_t v = std::min<uint64_t>(count * cluster_, static_cast<uint64_t>(size_ - written_));
    if (lcn < 0 || volume_.geometry().ClusterCount - lcn < static_cast<int64_t>(count) ||
        !volume_.reader().CopyUnits(count, static_cast<uint32_t>(cluster_), lcn * static_cast<int64_t>(cluster_), v,
                                    out_))
      return false;
    job_.pump();
    written_ += static_cast<int64_t>(v);
    job_.WorkDone += static_cast<int64_t>(v);
    return true;
  }

  void FlushHeld() {
    if (!held_.empty()) write(held_.data(), held_.size(), true);
    held_.clear();
  }

  void WriteZeros(uint64_t count) {
    const std::vector<uint8_t> zeros(std::min(count, kZeroPiece), 0);
    while (count > 0 && going()) {
      const uint64_t piece = std::min<uint64_t>(count, zeros.size());
      write(zeros.data(), piece, true);
      count -= piece;
    }
  }

  // Writes what still fits the file's size; counted as work done when it is part of the runs.
  void write(const uint8_t* data, uint64_t count, bool counted) {
    const uint64_t v = std::min<uint64_t>(count, static_cast<uint64_t>(std::max<int64_t>(size_ - written_, 0)));
    job_.pump();
    std::string error;
    if (v > 0 && !out_.write(data, v, error)) {
      fail("Cannot write file \"" + absolute_text(target_) + "\". " + error);
      return;
    }
    written_ += static_cast<int64_t>(v);
    if (counted) job_.WorkDone += static_cast<int64_t>(v);
  }

  // Shown each time the copy passes a multiple of 500 clusters.
  void progress(int64_t from_vcn, int64_t vcn) {
    if (vcn / 500 == from_vcn / 500 || job_.WorkTotal <= 0) return;
    job_.host.set_progress_position(
        static_cast<int64_t>(std::nearbyint(static_cast<double>(job_.WorkDone) / job_.WorkTotal * 100)));
  }

  VolumeJob& job_;
  NtfsVolume& volume_;
  ByteSink& out_;
  const std::string& target_;
  const int64_t size_;
  uint64_t cluster_ = 0;
  int64_t written_ = 0;
  int64_t decompressed_end_ = 0;  // sparse clusters before this VCN were part of a decompressed unit
  std::string problem_;
  std::vector<uint8_t> held_;
};

// The volume with its reader and its master file table's place, opened once for all the files a run takes
// from it.
struct NtfsRecoveryVolume : OpenedVolume {
  explicit NtfsRecoveryVolume(VolumeJob& job) : Vol(job.host, job.SmallBufferSectors) {}

  // Null with the reason in problem when the volume or its table cannot be read.
  static std::unique_ptr<NtfsRecoveryVolume> Open(VolumeJob& job, const DriveInfo& drive, std::string& problem) {
    auto held = std::make_unique<NtfsRecoveryVolume>(job);
    if (!held->Vol.Open(job, drive)) {
      problem = "The volume cannot be read";
      return nullptr;
    }
    if (!held->Vol.LoadMFT()) {
      out_text(job.host, "Cannot load MFT", MessageKind::Error, true);
      problem = "The volume's master file table cannot be loaded";
      return nullptr;
    }
    return held;
  }

  NtfsVolume Vol;
};

NtfsRecoveryVolume* HeldNtfsVolume(VolumeJob& job, VolumeHold& hold, const FileInfo& record, std::string& problem) {
  NtfsRecoveryVolume* held = held_volume<NtfsRecoveryVolume>(hold, record.DriveIndex, [&] {
    return NtfsRecoveryVolume::Open(job, job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex)), problem);
  });
  // Each file reads as through a reader opened for it alone; what the reader read whole still holds.
  if (held) held->Vol.reader().RestartIfFailed();
  return held;
}

// The extents of the record's data: false when its file record cannot be read.
bool ReadDataExtents(NtfsVolume& volume, const FileInfo& record, DataExtents& extents) {
  std::vector<uint8_t> file_record;
  bool in_table = true;
  if (!ReadListedRecord(volume, record, file_record, in_table)) return false;
  if (in_table)
    CollectDataExtents(volume, record.RecordNo, file_record, extents);
  else
    FoundRecordExtents(file_record, volume.geometry().ClusterBytes, extents);
  return true;
}

// Copies the record's data into out; target names the file in messages.
RecoveryResult CopyNtfsData(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out,
                            const std::string& target_path) {
  std::string problem;
  NtfsRecoveryVolume* held = HeldNtfsVolume(job, hold, record, problem);
  if (!held) return {0, record.Size, problem};
  NtfsVolume& volume = held->Vol;
  NtfsRecovery recovery(job, volume, out, target_path, record.Size);
  DataExtents extents;
  if (!ReadDataExtents(volume, record, extents)) {
    recovery.fail("Its file record " + std::to_string(record.RecordNo) + " cannot be read");
  } else {
    // The file record's cluster holds other records: only what its data meets counts against it.
    job.Unreadable.clear();
    if (extents.empty())
      recovery.fail("Its file record " + std::to_string(record.RecordNo) + " holds no data attribute");
    else if (extents.first().resident())
      recovery.CopyResident(extents.first());
    else
      recovery.CopyRuns(extents);
  }
  return recovery.result(extents.Missing);
}

}  // namespace

std::vector<ContentRun> NtfsContentRuns(VolumeJob& job, VolumeHold& hold, const FileInfo& record) {
  std::vector<ContentRun> out;
  std::string problem;
  NtfsRecoveryVolume* held = HeldNtfsVolume(job, hold, record, problem);
  DataExtents extents;
  // Resident data lies in the file record, which the wipe clears.
  if (!held || !ReadDataExtents(held->Vol, record, extents) || extents.empty() || extents.first().resident()) return out;
  NtfsVolume& volume = held->Vol;
  const int64_t cluster = volume.geometry().ClusterBytes;
  const int64_t end = std::min(extents.EndVcn(), (std::max<int64_t>(record.Size, 0) + cluster - 1) / cluster);
  for (int64_t vcn = 0; vcn < end;) {
    int64_t lcn = 0, remaining = 0;
    if (!extents.Map(vcn, lcn, remaining) || remaining <= 0) break;
    const int64_t n = std::min(remaining, end - vcn);
    // Sparse clusters (lcn 0) are read as zeros: nothing on the volume.
    for (int64_t k = 0; lcn != 0 && k < n; ++k) {
      bool used = true;
      add_run(out, (vcn + k) * cluster, (lcn + k) * cluster, cluster, volume.TestCluster(lcn + k, used) && !used);
    }
    vcn += n;
  }
  return out;
}

RecoveryResult CopyNtfsFile(VolumeJob& job, VolumeHold& hold, const FileInfo& record, ByteSink& out) {
  return CopyNtfsData(job, hold, record, out, record.Name);
}

int RecoverNtfsFile(VolumeJob& job, VolumeHold& hold, FileInfo& record, const std::string& target_path) {
  OutputFile out;
  std::string error;
  if (!create_recovery_target(job, record, out, target_path)) return 0;
  RecoveryResult result = CopyNtfsData(job, hold, record, out, target_path);
  finish_output_file(job, record, target_path, result, out);
  if (!out.close(error) && result.Problem.empty())
    result.Problem = "Cannot write file \"" + absolute_text(target_path) + "\". " + error;
  // A failed write may have stored part of its piece: the file holds what was written.
  if (!result.Problem.empty()) result.Written = out.stored();
  return report_recovery(job, record, target_path, result) ? 1 : 0;
}

}  // namespace vestrel
