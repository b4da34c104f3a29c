#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ansi_text.h"
#include "fat/fat_dir_entry.h"
#include "fat/fat_geometry.h"
#include "fat/fat_names.h"
#include "fat/fat_unit.h"
#include "store/lost_files.h"

namespace vestrel {

namespace {

// Free space is read in pieces of this size, whatever the cluster size.
constexpr uint64_t kPieceBytes = 4u << 20;
// Parents are followed this far up; a longer chain of found folders goes under the lost-files folder.
constexpr int kMaxParentDepth = 256;

enum class Slot { End, LongName, Short, Invalid };

bool IsShortNameByte(uint8_t b) {
  if (b < 0x20 || (b >= 'a' && b <= 'z')) return false;
  return std::strchr("\"*+,./:;<=>?[\\]|", b) == nullptr;
}

bool IsTimeWord(uint16_t t) { return (t & 0x1F) < 30 && ((t >> 5) & 0x3F) < 60 && (t >> 11) < 24; }
bool IsDateWord(uint16_t d) { return d == 0 || DecodeFatDateTime(d, 0) != 0.0; }

bool IsDotEntry(const uint8_t* e, const char* name11) {
  return std::memcmp(e, name11, 11) == 0 && (EntryAttributes(e) & kDirectory);
}

class FatDeepScan {
 public:
  explicit FatDeepScan(VolumeJob& job) : job_(job), vol_(job, job.current_drive()), folders_(job.current_drive()) {}
  int Run();

 private:
  // One entry found in free space, placed once every folder is known.
  struct Found {
    uint32_t cluster = 0;   // the directory cluster holding it
    uint32_t offset = 0;    // of its first entry in that cluster
    uint32_t folder = 0;    // the first cluster of its folder, or 0 when the cluster has no "." entry
    std::string name;
    uint8_t entry[32] = {};
  };
  // A name found for a folder, and the folder whose entries gave it.
  struct FolderName {
    uint32_t holder = 0;
    std::string name;
  };

  Slot Classify(const uint8_t* e);
  bool ReadFreePiece(uint32_t first, uint32_t count);
  void ExamineCluster(uint32_t cluster, const uint8_t* data);
  int32_t FolderOf(uint32_t cluster, int depth = 0);
  void AddRecord(const Found& f);

  VolumeJob& job_;
  FatVolume vol_;
  FoundFolders folders_;
  std::unique_ptr<TBuffer> fat_reader_;
  std::vector<uint8_t> piece_;
  std::set<std::tuple<int64_t, int64_t, DateTime>> listed_;  // first cluster, size, modified of the normal scan's records
  std::vector<Found> found_;
  std::unordered_map<uint32_t, uint32_t> parents_;              // folder cluster -> its ".." cluster
  std::unordered_map<uint32_t, std::vector<FolderName>> names_;  // folder cluster -> names entries give it
  std::unordered_map<uint32_t, int32_t> folder_ids_;            // folder cluster -> folder id, once placed
  std::unordered_set<uint32_t> placing_;
  uint64_t unreadable_ = 0;
};

Slot FatDeepScan::Classify(const uint8_t* e) {
  if (e[0] == 0) return Slot::End;
  if (IsLongNameEntry(e)) {
    const uint8_t order = e[0];
    const bool ordered = order == kDeletedMark || ((order & 0x1F) >= 1 && (order & 0x1F) <= 20 && !(order & 0xA0));
    return ordered && le16(e + 26) == 0 && e[12] == 0 ? Slot::LongName : Slot::Invalid;
  }
  const uint8_t attr = EntryAttributes(e);
  if ((attr & 0xC0) || (e[12] & ~0x18)) return Slot::Invalid;
  if (IsDotEntry(e, ".          ") || IsDotEntry(e, "..         ")) return Slot::Short;
  if (e[0] == 0x20) return Slot::Invalid;
  for (int i = 0; i < 11; ++i)
    if (!(i == 0 && (e[0] == kDeletedMark || e[0] == 0x05)) && !IsShortNameByte(e[i])) return Slot::Invalid;
  if (!IsTimeWord(EntryCreatedTime(e)) || !IsTimeWord(EntryModifiedTime(e)) || !IsDateWord(EntryCreatedDate(e)) ||
      !IsDateWord(EntryModifiedDate(e)) || !IsDateWord(le16(e + 18)))
    return Slot::Invalid;
  const uint32_t first = EntryFirstCluster(e);
  if (first == 1 || first > vol_.LastCluster()) return Slot::Invalid;
  if (attr & kDirectory) return EntrySize(e) == 0 ? Slot::Short : Slot::Invalid;
  return EntrySize(e) <= uint64_t(vol_.drive().TotalBytes) ? Slot::Short : Slot::Invalid;
}

// A directory cluster is a run of entries that all check out, at least one of them a short entry, then
// nothing but free slots; "." and ".." may only open it.
void FatDeepScan::ExamineCluster(uint32_t cluster, const uint8_t* data) {
  const size_t slots = vol_.ClusterBytes() / kDirEntryBytes;
  size_t used = 0, shorts = 0;
  for (; used < slots; ++used) {
    const uint8_t* e = data + used * kDirEntryBytes;
    const Slot s = Classify(e);
    if (s == Slot::Invalid) return;
    if ((IsDotEntry(e, ".          ") && used != 0) || (IsDotEntry(e, "..         ") && used != 1)) return;
    if (s == Slot::End) break;
    if (s == Slot::Short) ++shorts;
  }
  if (shorts == 0) return;
  for (size_t i = used; i < slots; ++i)
    if (data[i * kDirEntryBytes] != 0) return;

  const bool dots = used >= 2 && IsDotEntry(data, ".          ") && IsDotEntry(data + 32, "..         ") &&
                    EntryFirstCluster(data) == cluster;
  if (dots) parents_[cluster] = EntryFirstCluster(data + 32);
  const uint32_t folder = dots ? cluster : 0;

  std::u16string units;
  size_t run_start = 0;
  bool in_run = false;
  for (size_t i = dots ? 2 : 0; i < used; ++i) {
    const uint8_t* e = data + i * kDirEntryBytes;
    if (IsLongNameEntry(e)) {
      if (!in_run) run_start = i, units.clear();
      in_run = true;
      const LongNamePart part = LongNameUnits(e);
      units.insert(0, part.data(), part.size());
      continue;
    }
    EntryName name;
    name.text = ShortEntryName(e);
    const size_t start = in_run ? run_start : i;
    // A run at the cluster's start whose first entry holds no end of name began in the cluster before.
    const std::u16string_view first_units = std::u16string_view(units).substr(units.size() >= 13 ? units.size() - 13 : 0);
    const bool whole = !(in_run && run_start == 0 && !dots && first_units.find(u'\0') == std::u16string_view::npos);
    if (in_run && whole) {
      std::u16string cut = units.substr(0, units.find(u'\0'));
      name.text = to_ansi(cut.data(), cut.size());
      name.is_long = true;
    }
    in_run = false;
    while (!name.text.empty() && name.text.back() == '?') name.text.pop_back();
    const uint8_t attr = EntryAttributes(e);
    if (!IsValidEntryName(name.text) || !AcceptAttributes(attr) || (attr & kVolumeLabel)) continue;
    if (attr & kDirectory) {
      names_[EntryFirstCluster(e)].push_back({folder, name.shown(0)});
      continue;
    }
    if (EntrySize(e) == 0) continue;
    Found f;
    f.cluster = cluster;
    f.offset = uint32_t(start * kDirEntryBytes);
    f.folder = folder;
    f.name = name.shown(1);
    std::memcpy(f.entry, e, sizeof f.entry);
    if (!listed_.contains({EntryFirstCluster(e), EntrySize(e), DecodeFatDateTime(EntryModifiedDate(e), EntryModifiedTime(e))}))
      found_.push_back(std::move(f));
  }
}

bool FatDeepScan::ReadFreePiece(uint32_t first, uint32_t count) {
  const uint64_t bytes = uint64_t{count} * vol_.ClusterBytes();
  if (vol_.CurrentBuffer->ReadBytes(uint32_t(bytes), piece_.data(), vol_.ClusterOffset(first)) != int64_t(bytes)) {
    unreadable_ += count;
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) ExamineCluster(first + i, piece_.data() + i * vol_.ClusterBytes());
  return true;
}

int FatDeepScan::Run() {
  if (!vol_.Open()) return 0;
  DriveInfo& drive = vol_.drive();
  fat_reader_ = job_.open_buffer(drive, 256);
  vol_.ProbeBuffer = job_.open_buffer(drive, job_.BufferSectors);
  const uint32_t per_piece = uint32_t(std::max<uint64_t>(1, kPieceBytes / vol_.ClusterBytes()));
  piece_.resize(size_t(per_piece * vol_.ClusterBytes()));
  vol_.CurrentBuffer = job_.open_buffer(drive, uint32_t(piece_.size() / kSectorBytes));

  for (const FolderInfo& f : drive.Folders)
    if (f.FolderCluster != 0) folder_ids_.emplace(uint32_t(f.FolderCluster), f.Id);
  for (size_t i = size_t(drive.FirstRecord); i < job_.Files.size(); ++i)
    listed_.insert({job_.Files[i].FirstCluster, job_.Files[i].Size, job_.Files[i].Modified});

  job_.host.set_progress_position(0);
  job_.host.set_progress_max(100);
  const double free_bytes = double(std::max<int64_t>(drive.FreeBytes, 1));
  uint64_t read = 0;
  uint32_t run_first = 0, run_count = 0;
  for (uint64_t c = 2; c <= vol_.LastCluster() + uint64_t{1} && !job_.StopRequested; ++c) {
    const bool free = c <= vol_.LastCluster() && vol_.ReadFatEntry(*fat_reader_, c) == 0;
    if (free && run_count == 0) run_first = uint32_t(c);
    if (free) ++run_count;
    if (run_count > 0 && (!free || run_count == per_piece)) {
      ReadFreePiece(run_first, run_count);
      read += uint64_t{run_count} * vol_.ClusterBytes();
      run_count = 0;
      job_.pump();
      job_.host.set_progress_position(std::min<int64_t>(100, int64_t(std::nearbyint(double(read) / free_bytes * 100))));
    }
  }
  if (unreadable_ > 0)
    out_text(job_.host, job_.text(kTextError) + std::to_string(unreadable_) +
                            " free clusters could not be read; what they hold is not listed.");
  for (const Found& f : found_) AddRecord(f);
  if (!job_.StopRequested) job_.host.set_progress_position(100);
  fat_reader_.reset();
  vol_.ProbeBuffer.reset();
  vol_.CurrentBuffer.reset();
  return 1;
}

// The folder whose first cluster this is: a folder the normal scan listed, or one found in free space,
// placed under its parent when that is known and its name was found, else under the lost-files folder.
int32_t FatDeepScan::FolderOf(uint32_t cluster, int depth) {
  if (cluster == 0 || (vol_.IsFat32() && cluster == vol_.RootCluster())) return int32_t(kRootFolderId);
  if (auto known = folder_ids_.find(cluster); known != folder_ids_.end()) return known->second;
  auto up = parents_.find(cluster);
  if (up == parents_.end() || depth > kMaxParentDepth || !placing_.insert(cluster).second) return -1;
  const auto names = names_.find(cluster);
  std::string name;
  if (names != names_.end()) {
    name = names->second.front().name;
    for (const FolderName& n : names->second)
      if (n.holder == up->second) name = n.name;
  }
  int32_t parent = FolderOf(up->second, depth + 1);
  if (parent < 0 || name.empty()) {
    parent = folders_.Lost();
    if (name.empty()) name = std::to_string(cluster);
  }
  const int32_t id = folders_.Add(name, parent, int32_t(cluster));
  folder_ids_[cluster] = id;
  return id;
}

void FatDeepScan::AddRecord(const Found& f) {
  int32_t folder = f.folder != 0 ? FolderOf(f.folder) : -1;
  // A cluster without "." is not the first of its folder: which folder it continued is not known.
  if (folder < 0) {
    auto known = folder_ids_.find(f.cluster);
    folder = known != folder_ids_.end() ? known->second : folders_.LostFolder(f.cluster);
    folder_ids_[f.cluster] = folder;
  }
  const DriveInfo& drive = vol_.drive();
  const uint8_t* e = f.entry;
  FileInfo r;
  set_drive_fields(r, job_.CurrentDriveIndex, drive);
  r.RecordNo = static_cast<int32_t>(job_.Files.size());
  r.FirstCluster = EntryFirstCluster(e);
  r.Size = EntrySize(e);
  r.Status = static_cast<int8_t>(vol_.CheckRecoveryQuality(EntryFirstCluster(e), r.Size));
  r.Modified = DecodeFatDateTime(EntryModifiedDate(e), EntryModifiedTime(e));
  r.Created = DecodeFatDateTime(EntryCreatedDate(e), EntryCreatedTime(e), EntryCreatedHundredths(e));
  r.Name = cut_text(f.name);
  r.Path = folders_.Path(folder);
  r.ParentRecord = static_cast<uint32_t>(folder);
  r.EntryCluster = f.cluster;
  r.EntryOffset = static_cast<int32_t>(f.offset);
  append_file(job_.Files, std::move(r));
  job_.host.set_file_count_text(job_.text(kTextFilesCount) + std::to_string(job_.Files.size()));
}

}  // namespace

int DeepScanFatVolume(VolumeJob& job) {
  FatDeepScan scan(job);
  return scan.Run();
}

}  // namespace vestrel
