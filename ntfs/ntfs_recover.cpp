// Recovery of one deleted NTFS file from its data runs, decompressing compressed units.
#include <algorithm>
#include <cmath>
#include <string>

#include "volume/output_file.h"
#include "store/volume_job.h"
#include "ntfs/lznt1.h"
#include "ntfs/ntfs_runs.h"
#include "ntfs/ntfs_unit.h"
#include "ntfs/ntfs_volume.h"

namespace vestrel {

namespace {

constexpr uint64_t kZeroPiece = 1u << 20;
constexpr uint32_t kDefaultUnitClusters = 16;

// Writes the file's data attribute cluster by cluster, never past the record's Size.
class NtfsRecovery {
 public:
  NtfsRecovery(VolumeJob& state, NtfsVolume& volume, OutputFile& out, int64_t size)
      : state_(state), volume_(volume), out_(out), size_(size), cluster_(volume.geometry().ClusterBytes) {}

  void CopyResident(const Attr& d) { write(d.value(), d.value_length(), false); }

  void CopyRuns(const Attr& d) {
    const bool compressed = d.compressed();
    const uint8_t cu = d.compression_unit();
    const uint32_t unit = cu >= 1 && cu <= 8 ? 1u << cu : kDefaultUnitClusters;
    std::vector<uint8_t> cluster(cluster_);
    int64_t vcn = 0;
    uint32_t left = static_cast<uint32_t>(static_cast<uint64_t>(d.last_vcn()) + 1);
    while (left > 0 && !state_.StopRequested && written_ < size_ && !failed_) {
      int64_t lcn = 0, remaining = 0;
      if (!MapVCN(d, lcn, remaining, vcn) || remaining <= 0) break;
      const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(left, remaining));
      if (lcn != 0) {
        for (uint32_t k = 0; k < n && !state_.StopRequested && written_ < size_ && !failed_; ++k) {
          volume_.ReadClusters(1, cluster.data(), lcn + k);
          ++vcn;
          --left;
          if (compressed) {
            // Held back until the unit shows whether a sparse tail makes it a compressed unit.
            held_.insert(held_.end(), cluster.begin(), cluster.end());
            if (vcn % unit == 0) FlushHeld();
          } else {
            write(cluster.data(), cluster_, true);
          }
          progress(vcn);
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
      const int64_t zeros_from = std::clamp<int64_t>(decompressed_end_, vcn, vcn + n);
      WriteZeros(static_cast<uint64_t>(vcn + n - zeros_from) * cluster_);
      vcn += n;
      left -= n;
      progress(vcn);
    }
    FlushHeld();
  }

  bool failed() const { return failed_; }

 private:
  void FlushHeld() {
    if (!held_.empty()) write(held_.data(), held_.size(), true);
    held_.clear();
  }

  void WriteZeros(uint64_t count) {
    const std::vector<uint8_t> zeros(std::min(count, kZeroPiece), 0);
    while (count > 0 && written_ < size_ && !failed_) {
      const uint64_t piece = std::min<uint64_t>(count, zeros.size());
      write(zeros.data(), piece, true);
      count -= piece;
    }
  }

  // Writes what still fits the file's size; counted as work done when it is part of the runs.
  void write(const uint8_t* data, uint64_t count, bool counted) {
    const uint64_t v = std::min<uint64_t>(count, static_cast<uint64_t>(std::max<int64_t>(size_ - written_, 0)));
    state_.pump();
    std::string error;
    if (v > 0 && !out_.write(data, v, error)) {
      out_text(state_.host, state_.text(72) + error);
      failed_ = true;
      return;
    }
    written_ += static_cast<int64_t>(v);
    if (counted) state_.WorkDone += static_cast<int64_t>(v);
  }

  void progress(int64_t vcn) {
    if (vcn % 500 != 0 || state_.WorkTotal <= 0) return;
    state_.host.set_progress_position(
        static_cast<int64_t>(std::nearbyint(static_cast<double>(state_.WorkDone) / state_.WorkTotal * 100)));
  }

  VolumeJob& state_;
  NtfsVolume& volume_;
  OutputFile& out_;
  const int64_t size_;
  const uint64_t cluster_;
  int64_t written_ = 0;
  int64_t decompressed_end_ = 0;  // sparse clusters before this VCN were part of a decompressed unit
  bool failed_ = false;
  std::vector<uint8_t> held_;
};

}  // namespace

int RecoverNtfsFile(VolumeJob& state, FileInfo& record, const std::string& target_path) {
  OutputFile out;
  std::string error;
  if (!out.create(target_path, error)) {
    out_text(state.host, state.text(72) + error);
    return 0;
  }
  NtfsVolume volume(state.host, state.SmallBufferSectors);
  if (!volume.Open(state, state.ScannedDrives.at(static_cast<size_t>(record.DriveIndex)))) return 0;
  if (!volume.LoadMFT()) {
    out_text(state.host, "Cannot load MFT", MessageKind::Error, true);
    return 1;
  }
  std::vector<uint8_t> file_record;
  if (!volume.ReadFileRecord(record.RecordNo, file_record)) return 0;
  Attr d = FindAttribute(file_record, kAttrData);
  if (!d) return 0;

  NtfsRecovery recovery(state, volume, out, record.Size);
  if (d.resident())
    recovery.CopyResident(d);
  else
    recovery.CopyRuns(d);
  if (!out.close(error)) {
    out_text(state.host, state.text(72) + error);
    return 1;
  }
  if (recovery.failed()) return 1;
  out_text(state.host, state.text(state.StopRequested ? 73 : 74) + target_path);
  return 1;
}

}  // namespace vestrel
