#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "fat/fat_dir_entry.h"
#include "fat/fat_geometry.h"
#include "fat/fat_names.h"
#include "fat/fat_unit.h"
#include "base/ansi_text.h"
#include "store/scan_folders.h"

namespace vestrel {

namespace {

// A FAT directory holds at most 65536 entries; a longer chain loops.
constexpr uint64_t kMaxDirectoryBytes = 65536 * 32;

// An entry that passes as a short entry but cannot be one, such as a deleted long-name entry whose
// attribute byte was changed: control bytes in its name, or a size beyond the volume's.
bool IsShortEntryPlausible(const uint8_t* e, uint64_t volume_bytes) {
  for (int i = e[0] == 0x05 ? 1 : 0; i < 11; ++i)
    if (e[i] < 0x20) return false;
  return EntrySize(e) <= volume_bytes;
}

// One directory whose walk is in progress.
struct DirWalk {
  uint32_t first = 0;  // the directory's first cluster
  uint32_t cur = 0;
  uint32_t pos = 0;   // inside the current cluster, or inside the root area
  uint64_t seen = 0;  // bytes of this directory read so far
  bool deleted = false;
  bool root_area = false;
  bool root_used_up = false;
  int32_t folder_id = 0;
  bool resume = false;  // a subdirectory found by the last step has been walked; finish that step
  bool live_subdirs_known = false;
  std::unordered_set<uint32_t> live_subdirs;  // first clusters of the live folders this directory holds
};

class FatScan {
 public:
  explicit FatScan(VolumeJob& job) : job_(job), vol_(job, job.current_drive()), folders_(job.current_drive()) {}
  int Run();

 private:
  void ScanFatDirectory(uint32_t cluster, const std::string& name, bool deleted, int32_t parent_id);
  bool Step(size_t index);
  bool FinishStep(DirWalk& w, bool valid, bool name_empty);
  bool ReadEntry(DirWalk& w, uint8_t* e);
  int64_t EntryOffset(const DirWalk& w) const;
  void NextDirectoryCluster(DirWalk& w);
  bool SkipUnreadablePart(DirWalk& w);
  std::string GatherLongName(DirWalk& w, uint8_t* e);
  bool StillHoldsDeletedFolder(DirWalk& parent, uint32_t cluster);
  void AddRecord(const DirWalk& w, const uint8_t* e, std::string name, uint32_t entry_cluster,
                 uint32_t entry_offset);

  VolumeJob& job_;
  FatVolume vol_;
  std::vector<DirWalk> walks_;  // innermost last: the walk is depth first without recursion
  ScanFolders folders_;
  std::unordered_set<uint32_t> scanned_clusters_;
  std::vector<LongNamePart> name_parts_;  // GatherLongName's, kept for the next name
  std::u16string name_units_;
  size_t first_record_ = 0;  // this drive's first record in the store
  FileInfo drive_record_;     // the fields every record of this drive shares
  std::string count_prefix_;  // "Files: " before the running count
  int64_t UsedBytes = 0;
  int64_t ScannedFiles = 0;
  int64_t ScannedBytes = 0;
};

int FatScan::Run() {
  if (!vol_.Open()) return 0;
  count_prefix_ = job_.text(kTextFilesCount);
  DriveInfo& drive = vol_.drive();
  vol_.ChainBuffer = job_.open_buffer(drive, job_.BufferSectors);
  vol_.ProbeBuffer = job_.open_buffer(drive, job_.BufferSectors);
  first_record_ = job_.Files.size();
  set_drive_fields(drive_record_, job_.CurrentDriveIndex, drive);

  UsedBytes = drive.TotalBytes - drive.FreeBytes;
  job_.host.set_progress_position(0);
  job_.host.set_progress_max(100);

  const std::string root_name = std::string(1, char(std::toupper(static_cast<unsigned char>(drive.Letter)))) + ":";
  ScanFatDirectory(vol_.IsFat32() ? vol_.RootCluster() : 0, root_name, false, 4);
  while (!walks_.empty()) {
    DirWalk& w = walks_.back();
    bool go_on;
    if (w.resume) {
      w.resume = false;
      go_on = FinishStep(w, true, false);
    } else {
      go_on = Step(walks_.size() - 1);
    }
    if (!go_on) walks_.pop_back();
  }

  job_.host.set_progress_position(100);
  vol_.ChainBuffer.reset();
  vol_.ProbeBuffer.reset();
  vol_.CurrentBuffer.reset();
  return 1;
}

void FatScan::ScanFatDirectory(uint32_t cluster, const std::string& name, bool deleted, int32_t parent_id) {
  // Each directory once per volume, which also breaks cycles.
  if (!scanned_clusters_.insert(cluster).second) return;
  DirWalk w;
  w.folder_id = folders_.Add(name, parent_id, deleted, static_cast<int32_t>(cluster));
  w.first = cluster;
  w.cur = cluster;
  w.deleted = deleted;
  w.root_area = !vol_.IsFat32() && cluster == 0;
  const bool readable = w.root_area ? vol_.RootAreaBytes() >= 32 : vol_.IsDataCluster(cluster);
  if (readable) walks_.push_back(w);
}

int64_t FatScan::EntryOffset(const DirWalk& w) const {
  return w.root_area ? vol_.RootAreaOffset() + w.pos : vol_.ClusterOffset(w.cur) + w.pos;
}

bool FatScan::ReadEntry(DirWalk& w, uint8_t* e) {
  std::memset(e, 0, 32);
  const bool whole = vol_.CurrentBuffer->ReadBytes(32, e, EntryOffset(w)) == 32;
  w.pos += 32;
  w.seen += 32;
  if (w.root_area) {
    if (int64_t(vol_.RootAreaBytes()) - w.pos < 32) w.root_used_up = true;
  } else if (int64_t(vol_.ClusterBytes()) - w.pos < 32) {
    NextDirectoryCluster(w);
  }
  return whole;
}

void FatScan::NextDirectoryCluster(DirWalk& w) {
  uint32_t next = w.seen < kMaxDirectoryBytes ? vol_.NextCluster(w.cur, w.deleted) : vol_.EndMarker();
  // A free, reserved or out-of-range link ends this directory like an end marker.
  if (!vol_.IsChainEnd(next) && !vol_.IsDataCluster(next)) next = vol_.EndMarker();
  w.cur = next;
  w.pos = 0;
}

// An entry that could not be read says nothing about the end of its directory: the walk goes on at the
// next sector.
bool FatScan::SkipUnreadablePart(DirWalk& w) {
  if (w.pos == 0) return !w.root_area && !vol_.IsChainEnd(w.cur) && !job_.StopRequested;  // already moved on
  w.pos = (w.pos + kSectorBytes - 1) / kSectorBytes * kSectorBytes;
  if (w.root_area) {
    if (int64_t(vol_.RootAreaBytes()) - w.pos < 32) w.root_used_up = true;
    return !w.root_used_up && !job_.StopRequested;
  }
  if (int64_t(vol_.ClusterBytes()) - w.pos < 32) NextDirectoryCluster(w);
  return !vol_.IsChainEnd(w.cur) && !job_.StopRequested;
}

std::string FatScan::GatherLongName(DirWalk& w, uint8_t* e) {
  // The entries hold the name's last part first; the parts are put in order once all are read.
  name_parts_.assign(1, LongNameUnits(e));
  uint8_t f[32];
  while (!w.root_used_up && !(!w.root_area && vol_.IsChainEnd(w.cur))) {
    const bool whole = ReadEntry(w, f);
    std::memcpy(e, f, 32);
    if (!whole || (!w.root_area && vol_.IsChainEnd(w.cur)) || !IsLongNameEntry(f)) break;
    name_parts_.push_back(LongNameUnits(f));
  }
  name_units_.clear();
  for (auto part = name_parts_.rbegin(); part != name_parts_.rend(); ++part) name_units_.append(part->data(), part->size());
  return to_ansi(name_units_.data(), std::min(name_units_.size(), name_units_.find(u'\0')));
}

// A deleted folder's first cluster may since have gone to another folder. It still holds the deleted
// one only when "." names that cluster, ".." the parent, and no live folder beside it claims the cluster
// (inside a deleted folder nothing is live).
bool FatScan::StillHoldsDeletedFolder(DirWalk& parent, uint32_t cluster) {
  if (!vol_.IsDataCluster(cluster)) return false;
  uint8_t dots[64] = {};
  if (vol_.CurrentBuffer->ReadBytes(sizeof dots, dots, vol_.ClusterOffset(cluster)) != sizeof dots) return false;
  // ".." of a folder in the root holds 0, also on FAT32.
  const bool parent_is_root = parent.folder_id == int32_t(kRootFolderId);
  const uint32_t up = EntryFirstCluster(dots + 32);
  if (ShortEntryName(dots) != "." || EntryFirstCluster(dots) != cluster || ShortEntryName(dots + 32) != ".." ||
      !(up == parent.first || (parent_is_root && up == 0)))
    return false;
  if (parent.deleted) return true;

  if (!parent.live_subdirs_known) {
    parent.live_subdirs_known = true;
    DirWalk w;
    w.first = w.cur = parent.first;
    w.root_area = parent.root_area;
    uint8_t e[32];
    while (w.root_area ? !w.root_used_up : !vol_.IsChainEnd(w.cur)) {
      ReadEntry(w, e);
      if (e[0] == 0) break;
      if (!IsDeletedEntry(e) && !IsLongNameEntry(e) && (EntryAttributes(e) & kDirectory))
        parent.live_subdirs.insert(EntryFirstCluster(e));
    }
  }
  return !parent.live_subdirs.contains(cluster);
}

bool FatScan::Step(size_t index) {
  job_.pump();
  DirWalk& w = walks_[index];
  uint8_t e[32];
  const uint32_t entry_cluster = w.root_area ? 0 : w.cur;
  const uint32_t entry_offset = w.pos;
  const int64_t at = EntryOffset(w);
  ReadEntry(w, e);
  if (job_.Unreadable.overlaps(at, 32)) return SkipUnreadablePart(w);

  EntryName name;
  if (IsLongNameEntry(e)) {
    name.text = GatherLongName(w, e);
    name.is_long = true;
  } else {
    name.text = ShortEntryName(e);
  }
  while (!name.text.empty() && name.text.back() == '?') name.text.pop_back();

  const uint8_t attr = EntryAttributes(e);
  const bool valid = IsValidEntryName(name.text) && AcceptAttributes(attr) &&
                     IsShortEntryPlausible(e, uint64_t(vol_.drive().TotalBytes));
  if (valid) {
    if ((attr & kDirectory) && !(attr & kVolumeLabel) && e[0] != '.') {
      const bool deleted_dir = IsDeletedEntry(e) || w.deleted;
      const uint32_t first_cluster = EntryFirstCluster(e);
      if (!deleted_dir || StillHoldsDeletedFolder(w, first_cluster)) {
        w.resume = true;
        ScanFatDirectory(first_cluster, name.shown(0), deleted_dir, w.folder_id);
        return true;  // w may have moved; the step ends when this walk is on top again
      }
    }
    if (attr != kLongNameEntry && !(attr & kDirectory) && !IsDeletedEntry(e) && !w.deleted) {
      ScannedBytes += EntrySize(e);
      ++ScannedFiles;
    }
  }
  const bool go_on = FinishStep(w, valid, name.text.empty());
  if (valid && !(attr & (kDirectory | kVolumeLabel)) && EntrySize(e) != 0 && (IsDeletedEntry(e) || w.deleted))
    AddRecord(w, e, name.shown(1), entry_cluster, entry_offset);
  return go_on;
}

bool FatScan::FinishStep(DirWalk& w, bool valid, bool name_empty) {
  if (valid && ScannedFiles % 100 == 0 && ScannedBytes > 0)
    job_.host.set_progress_position(
        UsedBytes > 0 ? int64_t(std::nearbyint(double(ScannedBytes) / double(UsedBytes) * 100)) : 0);
  if (name_empty || job_.StopRequested || w.root_used_up) return false;
  return w.root_area || !vol_.IsChainEnd(w.cur);
}

void FatScan::AddRecord(const DirWalk& w, const uint8_t* e, std::string name, uint32_t entry_cluster,
                        uint32_t entry_offset) {
  FileInfo r = drive_record_;
  r.RecordNo = static_cast<int32_t>(job_.Files.size());
  const uint32_t first_cluster = EntryFirstCluster(e);
  r.FirstCluster = first_cluster;
  r.Size = EntrySize(e);
  r.Status = static_cast<int8_t>(vol_.CheckRecoveryQuality(first_cluster, r.Size));
  r.Modified = DecodeFatDateTime(EntryModifiedDate(e), EntryModifiedTime(e));
  r.Created = DecodeFatDateTime(EntryCreatedDate(e), EntryCreatedTime(e), EntryCreatedHundredths(e));
  r.Name = cut_text(std::move(name));
  r.Path = folders_.Path(w.folder_id);
  r.ParentRecord = static_cast<uint32_t>(w.folder_id);
  r.EntryCluster = entry_cluster;
  r.EntryOffset = static_cast<int32_t>(entry_offset);
  reserve_expected(job_.Files, first_record_, ScannedBytes, UsedBytes);
  append_file(job_.Files, std::move(r));
  job_.host.set_file_count_text(count_prefix_ + std::to_string(job_.Files.size()));
}

}  // namespace

int ScanFatVolume(VolumeJob& job) {
  FatScan scan(job);
  return scan.Run();
}

}  // namespace vestrel
