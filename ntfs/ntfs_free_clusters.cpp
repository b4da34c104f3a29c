#include "ntfs/ntfs_free_clusters.h"

#include <algorithm>
#include <cstring>

#include "ntfs/ntfs_runs.h"
#include "ntfs/ntfs_unit.h"
#include "store/free_space.h"

namespace vestrel {

namespace {

// Bytes of the cluster bitmap read at a time: 512 Ki clusters.
constexpr uint64_t kBitmapPieceBytes = 64u << 10;

}  // namespace

bool NtfsFreeClusters::Load() {
  std::vector<uint8_t> record;
  if (!volume_.ReadFileRecord(6, record)) return false;
  const Attr data = FindAttribute(record, kAttrData);
  if (!data) return false;
  bitmap_attr_.assign(data.p, data.end());
  const Attr mft = FindAttribute(volume_.MftRecord, kAttrData);
  if (mft && !mft.resident()) {
    for (int64_t vcn = 0, lcn = 0, n = 0; MapVCN(mft, lcn, n, vcn) && n > 0; vcn += n)
      if (lcn > 0) mft_runs_.emplace_back(lcn, n);
    std::sort(mft_runs_.begin(), mft_runs_.end());
  }
  return true;
}

// By the cluster bitmap, read a piece at a time as the walk moves on; clusters it cannot tell count as used.
bool NtfsFreeClusters::Free(int64_t c) {
  const Attr data{bitmap_attr_.data(), static_cast<uint32_t>(bitmap_attr_.size())};
  const uint64_t cluster = volume_.geometry().ClusterBytes;
  // Whole clusters of a non-resident bitmap, so that a piece begins at a cluster of it.
  const uint64_t piece = data.resident() ? kBitmapPieceBytes : std::max(kBitmapPieceBytes, cluster);
  const int64_t span = int64_t(8 * piece);
  if (bitmap_start_ < 0 || c < bitmap_start_ || c >= bitmap_start_ + span) {
    bitmap_start_ = c - c % span;
    bitmap_.assign(piece, 0xFF);
    const uint64_t from = uint64_t(bitmap_start_ / 8);
    if (!data.resident())
      volume_.ReadAttributeClusters(data, piece / cluster, bitmap_.data(), int64_t(from / cluster));
    else if (from < data.value_length())
      std::memcpy(bitmap_.data(), data.value() + from, std::min<uint64_t>(piece, data.value_length() - from));
  }
  return !IsBitSet(bitmap_, uint64_t(c - bitmap_start_));
}

bool NtfsFreeClusters::InMft(int64_t c) const {
  auto after = std::upper_bound(mft_runs_.begin(), mft_runs_.end(), std::make_pair(c, INT64_MAX));
  return after != mft_runs_.begin() && c < std::prev(after)->first + std::prev(after)->second;
}

int NtfsFreeRuns(VolumeJob& job, const FreeRunSink& sink) {
  DriveInfo& drive = job.current_drive();
  NtfsVolume volume(job.host, job.SmallBufferSectors);
  NtfsFreeClusters clusters(volume);
  if (!volume.Open(job, drive) || !volume.LoadMFT() || !clusters.Load()) return 0;
  const NtfsGeometry& g = volume.geometry();
  walk_free_runs(listed_clusters(job.Files, size_t(drive.FirstRecord), drive.FileSystem, g.ClusterBytes), 0, uint64_t(std::max<int64_t>(g.ClusterCount, 1) - 1), uint32_t(g.ClusterBytes),
                 [&](uint64_t c) { return g.ClusterCount > 0 && clusters.Free(int64_t(c)) && !clusters.InMft(int64_t(c)); },
                 [&](uint64_t c) { return int64_t(c) * int64_t(g.ClusterBytes); }, sink);
  return 1;
}

}  // namespace vestrel
