#include <cctype>
#include <cmath>
#include <unordered_set>

#include "exfat/exfat_entries.h"
#include "exfat/exfat_layout.h"
#include "exfat/exfat_record_set.h"
#include "exfat/exfat_unit.h"
#include "exfat/exfat_volume.h"
#include "base/ansi_text.h"
#include "store/scan_folders.h"

namespace vestrel {

namespace {

// One folder whose walk is in progress: its clusters in order, and the next entry to read.
struct DirWalk {
  std::vector<uint32_t> clusters;
  uint64_t index = 0;
  bool deleted = false;
  int32_t folder_id = 0;
};

class ExfatScan {
 public:
  explicit ExfatScan(VolumeJob& job) : job_(job), vol_(job.host), drive_(job.current_drive()), folders_(drive_) {}
  int Run();

 private:
  bool Step(DirWalk& w);
  bool ReadEntry(const DirWalk& w, uint64_t index, uint8_t* e);
  int64_t EntryOffset(const DirWalk& w, uint64_t index) const;
  std::vector<uint32_t> FolderClusters(const ExfatEntrySet& set, bool deleted);
  void BeginFolder(std::vector<uint32_t> clusters, const std::string& name, bool deleted, int32_t parent_id);
  void AddRecord(const DirWalk& w, const ExfatEntrySet& set, const std::string& name, uint64_t index);
  void Progress();

  VolumeJob& job_;
  ExfatVolume vol_;
  DriveInfo& drive_;
  uint64_t entries_per_cluster_ = 0;
  std::vector<DirWalk> walks_;  // innermost last: the walk is depth first without recursion
  std::vector<DirWalk> pending_;  // a folder found by the step that just ended
  ScanFolders folders_;
  std::unordered_set<uint32_t> scanned_clusters_;
  size_t first_record_ = 0;  // this drive's first record in the store
  std::string count_prefix_;  // "Files: " before the running count
  int64_t used_bytes_ = 0;
  int64_t scanned_files_ = 0;
  int64_t scanned_bytes_ = 0;
};

int ExfatScan::Run() {
  if (!OpenExfatDrive(vol_, job_, drive_)) return 0;
  // A folder's clusters lie between its files' data: a window wider than a cluster mostly reads file data.
  // The window is refilled for a read that ends at its last sector, hence one sector more.
  const uint64_t window_sectors = vol_.ClusterBytes() / kSectorBytes + 1;
  if (window_sectors < job_.BufferSectors) {
    auto narrow = job_.open_buffer(drive_, uint32_t(window_sectors));
    if (narrow->InitError == 0) vol_.CurrentBuffer = std::move(narrow);
  }
  count_prefix_ = job_.text(kTextFilesCount);
  entries_per_cluster_ = vol_.ClusterBytes() / kExfatEntryBytes;
  first_record_ = job_.Files.size();
  used_bytes_ = drive_.TotalBytes - drive_.FreeBytes;
  job_.host.set_progress_position(0);
  job_.host.set_progress_max(100);

  const std::string root_name = std::string(1, char(std::toupper(static_cast<unsigned char>(drive_.Letter)))) + ":";
  const uint32_t root = vol_.geometry().RootCluster;
  BeginFolder(vol_.Chain(root, kExfatMaxDirectoryBytes / vol_.ClusterBytes()), root_name, false, kRootFolderId - 1);
  do {
    if (!job_.StopRequested)
      for (DirWalk& w : pending_) walks_.push_back(std::move(w));
    pending_.clear();
    if (!walks_.empty() && !Step(walks_.back())) walks_.pop_back();
  } while (!walks_.empty());
  job_.host.set_progress_position(100);
  return 1;
}

int64_t ExfatScan::EntryOffset(const DirWalk& w, uint64_t index) const {
  return vol_.ClusterOffset(w.clusters[index / entries_per_cluster_]) +
         int64_t(index % entries_per_cluster_ * kExfatEntryBytes);
}

bool ExfatScan::ReadEntry(const DirWalk& w, uint64_t index, uint8_t* e) {
  if (index / entries_per_cluster_ >= w.clusters.size()) return false;
  return vol_.CurrentBuffer->ReadBytes(kExfatEntryBytes, e, EntryOffset(w, index)) == kExfatEntryBytes;
}

// A live folder's clusters as its stream gives them. A deleted folder's only as far as they are free
// now, and past its first cluster only where it was contiguous or the FAT still links it.
std::vector<uint32_t> ExfatScan::FolderClusters(const ExfatEntrySet& set, bool deleted) {
  const uint64_t n = std::max<uint64_t>(
      1, std::min(ClustersOf(vol_, set.DataLength), kExfatMaxDirectoryBytes / vol_.ClusterBytes()));
  std::vector<uint32_t> clusters;
  if (set.no_fat_chain())
    clusters = vol_.Run(set.FirstCluster, n);
  else if (!deleted || vol_.ChainIntact(set.FirstCluster, n))
    clusters = vol_.Chain(set.FirstCluster, n);
  else
    clusters = vol_.Run(set.FirstCluster, 1);
  if (deleted) {
    size_t free = 0;
    while (free < clusters.size() && !vol_.InUse(clusters[free])) ++free;
    clusters.resize(free);
  }
  return clusters;
}

void ExfatScan::BeginFolder(std::vector<uint32_t> clusters, const std::string& name, bool deleted, int32_t parent_id) {
  // Each folder once per volume, which also breaks cycles.
  if (clusters.empty() || !scanned_clusters_.insert(clusters.front()).second) return;
  DirWalk w;
  w.clusters = std::move(clusters);
  w.deleted = deleted;
  w.folder_id = folders_.Add(name, parent_id, deleted);
  pending_.push_back(std::move(w));
}

bool ExfatScan::Step(DirWalk& w) {
  job_.pump();
  uint8_t e[kExfatEntryBytes];
  const uint64_t index = w.index;
  if (!ReadEntry(w, index, e)) return false;
  // An entry that could not be read does not end its folder: the walk goes on at the next sector.
  if (job_.Unreadable.overlaps(EntryOffset(w, index), kExfatEntryBytes)) {
    constexpr uint64_t per_sector = kSectorBytes / kExfatEntryBytes;
    w.index = (index / per_sector + 1) * per_sector;
    return !job_.StopRequested;
  }
  if (e[0] == kExfatEndOfDirectory) return false;
  ExfatEntrySet set;
  // Two captures: the reader's std::function holds them without allocating.
  const auto read = [this, &w](uint32_t k, uint8_t* out) { return ReadEntry(w, w.index + k, out); };
  const bool is_set = ReadExfatEntrySet(read, set) && set.DataLength <= vol_.HeapBytes();
  w.index = index + (is_set ? set.Entries : 1);
  if (is_set) {
    const std::string name = ExfatShownName(std::move(set.Name));
    const bool deleted = set.Deleted || w.deleted;
    if (name.empty()) {
      // Not a name any file system could have held: the set is not what it seems.
    } else if (set.directory()) {
      BeginFolder(FolderClusters(set, deleted), name, deleted, w.folder_id);
    } else if (deleted) {
      if (set.DataLength > 0) AddRecord(w, set, name, index);
    } else {
      scanned_bytes_ += int64_t(set.DataLength);
      ++scanned_files_;
      Progress();
    }
  }
  return !job_.StopRequested;
}

void ExfatScan::Progress() {
  if (scanned_files_ % 100 == 0 && scanned_bytes_ > 0)
    job_.host.set_progress_position(
        used_bytes_ > 0 ? int64_t(std::nearbyint(double(scanned_bytes_) / double(used_bytes_) * 100)) : 0);
}

void ExfatScan::AddRecord(const DirWalk& w, const ExfatEntrySet& set, const std::string& name, uint64_t index) {
  FileInfo r = ExfatFileRecord(job_, vol_, set, name);
  r.Path = folders_.Path(w.folder_id);
  r.ParentRecord = static_cast<uint32_t>(w.folder_id);
  r.EntryCluster = w.clusters[index / entries_per_cluster_];
  r.EntryOffset = static_cast<int32_t>(index % entries_per_cluster_ * kExfatEntryBytes);
  reserve_expected(job_.Files, first_record_, scanned_bytes_, used_bytes_);
  append_file(job_.Files, std::move(r));
  job_.host.set_file_count_text(count_prefix_ + std::to_string(job_.Files.size()));
}

}  // namespace

int ScanExfatVolume(VolumeJob& job) {
  ExfatScan scan(job);
  return scan.Run();
}

}  // namespace vestrel
