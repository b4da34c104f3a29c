#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "exfat/exfat_entries.h"
#include "exfat/exfat_layout.h"
#include "exfat/exfat_record_set.h"
#include "exfat/exfat_unit.h"
#include "exfat/exfat_volume.h"
#include "store/lost_files.h"

namespace vestrel {

namespace {

// Free space is read in pieces of this size, or one cluster when clusters are larger.
constexpr uint64_t kPieceBytes = 4u << 20;
// The most a set can take: a File entry and 255 secondaries.
constexpr uint64_t kMaxSetBytes = 256 * kExfatEntryBytes;
constexpr uint8_t kFileEntryType = 0x05;
constexpr int kMaxParentDepth = 256;

// The set checksum over its entries with the in-use bits set, as it was written: a deleted set's
// entries have them clear.
uint16_t SetChecksum(const uint8_t* entries, uint32_t count) {
  uint16_t sum = 0;
  for (uint32_t i = 0; i < count * kExfatEntryBytes; ++i) {
    if (i == 2 || i == 3) continue;
    const uint8_t b = i % kExfatEntryBytes == 0 ? uint8_t(entries[i] | kExfatInUse) : entries[i];
    sum = uint16_t(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + b);
  }
  return sum;
}

class ExfatDeepScan {
 public:
  explicit ExfatDeepScan(VolumeJob& job) : job_(job), drive_(job.current_drive()), vol_(job.host) {}
  int Run();

 private:
  // An entry set found in free space, with the cluster and offset of its File entry.
  struct Found {
    ExfatEntrySet set;
    std::string name;
    uint32_t cluster = 0;
    uint32_t offset = 0;
  };

  void ReadPiece(uint32_t first, uint32_t count, uint32_t ahead);
  void Examine(const uint8_t* data, size_t size, size_t avail, uint32_t first);
  int32_t FolderOf(uint32_t cluster, int depth = 0);

  VolumeJob& job_;
  DriveInfo& drive_;
  ExfatVolume vol_;
  std::unique_ptr<TBuffer> piece_reader_;
  std::vector<uint8_t> piece_;
  std::set<std::pair<int64_t, int32_t>> listed_;  // where the normal scan's records' sets lie
  std::vector<Found> files_;
  std::unordered_map<uint32_t, Found> folders_;   // first cluster -> the set that names that folder
  std::map<uint32_t, uint32_t> spans_;            // first cluster -> clusters, of folders in one piece
  std::unordered_map<uint32_t, int32_t> placed_;  // cluster -> folder id
  std::unordered_set<uint32_t> placing_;
  FoundFolders* lost_ = nullptr;
  uint64_t unreadable_ = 0;
};

// count clusters from first, and after them `ahead` free clusters into which a set may go on.
void ExfatDeepScan::ReadPiece(uint32_t first, uint32_t count, uint32_t ahead) {
  const uint64_t bytes = uint64_t{count} * vol_.ClusterBytes();
  const uint64_t avail = bytes + std::min(kMaxSetBytes, uint64_t{ahead} * vol_.ClusterBytes());
  if (piece_reader_->ReadBytes(uint32_t(avail), piece_.data(), vol_.ClusterOffset(first)) != int64_t(avail)) {
    unreadable_ += count;
    return;
  }
  Examine(piece_.data(), size_t(bytes), size_t(avail), first);
}

// Every entry set that begins in the first size bytes and whose checksum checks; a set may go on into
// the next clusters, up to avail. A set that runs past the end of its cluster but does not check
// went on in a cluster elsewhere, which nothing names once the folder is gone: it is taken as far as
// its cluster holds it (File and Stream entries whole, a count that fits its name), unchecked.
void ExfatDeepScan::Examine(const uint8_t* data, size_t size, size_t avail, uint32_t first) {
  const uint64_t cluster_bytes = vol_.ClusterBytes();
  for (size_t at = 0; at + kExfatEntryBytes <= size; at += kExfatEntryBytes) {
    const uint8_t* e = data + at;
    if ((e[0] & ~kExfatInUse) != kFileEntryType) continue;
    const uint32_t count = 1u + e[1];
    const uint32_t in_cluster = uint32_t((cluster_bytes - at % cluster_bytes) / kExfatEntryBytes);
    const bool checks = at + size_t{count} * kExfatEntryBytes <= avail && SetChecksum(e, count) == le16(e + 2);
    const bool cut = !checks && count > in_cluster && in_cluster >= 2 &&
                     count == 2 + (e[kExfatEntryBytes + 3] + kExfatNameUnitsPerEntry - 1) / kExfatNameUnitsPerEntry;
    if (!checks && !cut) continue;
    const uint32_t present = checks ? count : in_cluster;
    ExfatEntrySet set;
    const auto read = [&](uint32_t k, uint8_t* out) {
      if (k >= present) return false;
      std::memcpy(out, e + size_t{k} * kExfatEntryBytes, kExfatEntryBytes);
      return true;
    };
    if (!ReadExfatEntrySet(read, set, present) || set.DataLength > vol_.HeapBytes() ||
        (set.FirstCluster != 0 && !vol_.IsDataCluster(set.FirstCluster)) ||
        (cut && (set.FirstCluster == 0 || set.ValidDataLength > set.DataLength)))
      continue;
    Found f;
    f.name = ExfatShownName(set.Name);
    f.cluster = first + uint32_t(at / cluster_bytes);
    f.offset = uint32_t(at % cluster_bytes);
    if (f.name.empty() || listed_.contains({f.cluster, int32_t(f.offset)})) continue;
    at += size_t{present - 1} * kExfatEntryBytes;
    f.set = std::move(set);
    if (f.set.directory()) {
      const uint32_t clusters = uint32_t(std::min<uint64_t>(ClustersOf(vol_, f.set.DataLength), vol_.LastCluster()));
      if (f.set.no_fat_chain() && clusters > 1) spans_[f.set.FirstCluster] = clusters;
      folders_.try_emplace(f.set.FirstCluster, std::move(f));
    } else if (f.set.DataLength > 0) {
      files_.push_back(std::move(f));
    }
  }
}

// The folder a cluster of entries belongs to: one whose set names it as its first cluster (or, for a
// folder in one piece, a cluster after it), placed under the folder of the cluster that holds that set;
// else a folder named for the cluster under the lost-files folder.
int32_t ExfatDeepScan::FolderOf(uint32_t cluster, int depth) {
  if (auto known = placed_.find(cluster); known != placed_.end()) return known->second;
  const auto named = folders_.find(cluster);
  auto span = spans_.upper_bound(cluster);
  int32_t id = 0;
  if (named == folders_.end() && span != spans_.begin() && cluster < std::prev(span)->first + std::prev(span)->second)
    id = FolderOf(std::prev(span)->first, depth + 1);
  else if (named == folders_.end() || depth > kMaxParentDepth || !placing_.insert(cluster).second)
    id = lost_->LostFolder(cluster);
  else
    id = lost_->Add(named->second.name, FolderOf(named->second.cluster, depth + 1), int32_t(cluster));
  placed_[cluster] = id;
  return id;
}

int ExfatDeepScan::Run() {
  if (!OpenExfatDrive(vol_, job_, drive_)) return 0;
  const uint64_t cluster_bytes = vol_.ClusterBytes();
  const uint32_t per_piece = uint32_t(std::max<uint64_t>(1, kPieceBytes / cluster_bytes));
  const uint32_t reach = uint32_t(ClustersOf(vol_, kMaxSetBytes));
  piece_.resize(size_t(per_piece * cluster_bytes + kMaxSetBytes));
  // The reader's window stays below the 65536 sectors one device read can take; larger pieces (32 MiB
  // clusters) are read window by window.
  piece_reader_ = job_.open_buffer(drive_, uint32_t(std::min<uint64_t>(piece_.size(), kPieceBytes + kMaxSetBytes) / kSectorBytes));
  if (piece_reader_->InitError != 0) return 0;
  for (size_t i = size_t(drive_.FirstRecord); i < job_.Files.size(); ++i)
    listed_.insert({job_.Files[i].EntryCluster, job_.Files[i].EntryOffset});

  job_.host.set_progress_position(0);
  job_.host.set_progress_max(100);
  const double free_bytes = double(std::max<int64_t>(drive_.FreeBytes, 1));
  uint64_t read = 0;
  uint32_t run_first = 0, run_count = 0;
  for (uint64_t c = 2; c <= uint64_t{vol_.LastCluster()} + 1 && !job_.StopRequested; ++c) {
    const bool free = c <= vol_.LastCluster() && !vol_.InUse(uint32_t(c));
    if (free && run_count == 0) run_first = uint32_t(c);
    if (free) ++run_count;
    if (run_count == 0 || (free && run_count < per_piece)) continue;
    // A full piece's last set may go on into the free clusters after it.
    uint32_t ahead = 0;
    while (free && ahead < reach && c + 1 + ahead <= vol_.LastCluster() && !vol_.InUse(uint32_t(c + 1 + ahead))) ++ahead;
    ReadPiece(run_first, run_count, ahead);
    read += uint64_t{run_count} * cluster_bytes;
    run_count = 0;
    job_.host.set_progress_position(std::min<int64_t>(100, int64_t(std::nearbyint(double(read) / free_bytes * 100))));
    job_.pump();
  }
  if (unreadable_ > 0)
    out_text(job_.host, job_.text(kTextError) + std::to_string(unreadable_) +
                            " free clusters could not be read; what they hold is not listed.");

  FoundFolders lost(drive_);
  lost_ = &lost;
  for (const Found& f : files_) {
    const int32_t folder = FolderOf(f.cluster);
    FileInfo r = ExfatFileRecord(job_, vol_, f.set, f.name);
    r.Path = lost.Path(folder);
    r.ParentRecord = uint32_t(folder);
    r.EntryCluster = f.cluster;
    r.EntryOffset = int32_t(f.offset);
    append_file(job_.Files, std::move(r));
  }
  job_.host.set_file_count_text(job_.text(kTextFilesCount) + std::to_string(job_.Files.size()));
  if (!job_.StopRequested) job_.host.set_progress_position(100);
  return 1;
}

}  // namespace

int DeepScanExfatVolume(VolumeJob& job) {
  ExfatDeepScan scan(job);
  return scan.Run();
}

}  // namespace vestrel
