#include "ntfs/ntfs_scan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "store/volume_job.h"
#include "ntfs/ntfs_paths.h"
#include "ntfs/ntfs_unit.h"
#include "base/ansi_text.h"
#include "base/two_lanes.h"

namespace vestrel {

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kHours1601To1970 = 3234576;
constexpr uint64_t kMaxReserved = 1u << 21;  // records the store makes room for before the walk
// Below this many chunks a table is walked sooner than a second lane is ready.
constexpr size_t kTwoLanesFromChunks = 4;

// Records of the table in chunks, taken in turn by the lanes that walk it and merged in table order.
struct Chunk {
  std::vector<FileInfo> Files;  // without their paths, which the merge gives them
  std::atomic<bool> Done{false};
};

// What the lanes of one walk share.
struct MftWalk {
  explicit MftWalk(VolumeJob& j) : job(j) {}
  VolumeJob& job;
  std::vector<uint8_t> in_use;
  int64_t count = 0;
  int64_t chunk_records = 0;
  // The fields every record of the drive shares, set once; the file system is given by the merge, as two
  // lanes counting the uses of one shared text would take its count from each other's core at every record.
  FileInfo drive_fields;
  SharedText file_system;
  std::vector<Chunk> chunks;
  std::atomic<size_t> next{0};

  // A chunk's list, with the storage of one already merged where there is one.
  std::vector<FileInfo> take_list() {
    std::lock_guard<std::mutex> hold(spare_lock_);
    if (spare_.empty()) return {};
    std::vector<FileInfo> list = std::move(spare_.back());
    spare_.pop_back();
    return list;
  }
  void give_back(std::vector<FileInfo>& list) {
    list.clear();
    std::lock_guard<std::mutex> hold(spare_lock_);
    spare_.push_back(std::move(list));
  }

 private:
  std::mutex spare_lock_;
  std::vector<std::vector<FileInfo>> spare_;
};

// What one lane reads with: a volume of its own, and buffers kept from record to record.
struct Lane {
  explicit Lane(NtfsVolume& v, bool p = false) : volume(v), pumps(p) {}
  NtfsVolume& volume;
  bool pumps = false;  // the calling thread's lane lets the host handle input
  std::vector<uint8_t> extension;
  DataExtents extents;
};

// The deleted files of the chunk's records into it, up to a stop.
void WalkChunk(MftWalk& walk, Lane& lane, size_t chunk) {
  VolumeJob& job = walk.job;
  NtfsVolume& volume = lane.volume;
  const int64_t first = static_cast<int64_t>(chunk) * walk.chunk_records;
  const int64_t end = std::min(walk.count, first + walk.chunk_records);
  std::vector<FileInfo>& out = walk.chunks[chunk].Files;
  out = walk.take_list();
  out.reserve(static_cast<size_t>(end - first));
  for (int64_t i = first; i < end; ++i) {
    // A record in use costs a bit test: the pump (a clock read) waits for the records looked at.
    if (IsBitSet(walk.in_use, static_cast<uint64_t>(i))) continue;
    if (job.StopRequested) break;
    if (lane.pumps) {
      job.pump();
      if (job.StopRequested) break;
    }
    int64_t entry_cluster = 0;
    int32_t entry_offset = 0;
    const uint8_t* bytes = volume.WalkRecord(i, end, entry_cluster, entry_offset);
    if (!bytes) continue;
    const std::span<const uint8_t> record(bytes, volume.RecordSize);
    if (RecordFlags(bytes) & (kRecordInUse | kRecordIsDirectory)) continue;
    if (le64(bytes + 32) != 0) continue;  // an extension record, part of another file
    RecordName chosen = ChooseName(record);
    if (!chosen.Found) chosen = ExtensionName(volume, i, record, lane.extension);
    std::string name = chosen.Found ? to_ansi_le(chosen.Units, chosen.Length) : std::string();
    if (blank(name)) continue;

    FileInfo& f = out.emplace_back(walk.drive_fields);
    f.RecordNo = static_cast<int32_t>(i);
    f.ParentRecord = chosen.Parent;
    f.Name = cut_text(std::move(name));
    f.EntryCluster = entry_cluster;
    f.EntryOffset = entry_offset;
    CollectDataExtents(volume, i, record, lane.extents);
    SetRecordData(volume, record, lane.extents, f);
  }
  walk.chunks[chunk].Done.store(true, std::memory_order_release);
}

// Takes chunks until none is left or a stop is asked. A chunk taken is always finished, if only as far as
// the stop, so the merge never waits for one that no lane walks.
void WalkChunks(MftWalk& walk, Lane& lane, const std::function<void()>& after_chunk = {}) {
  for (size_t chunk = walk.next++; chunk < walk.chunks.size(); chunk = walk.next++) {
    WalkChunk(walk, lane, chunk);
    if (after_chunk) after_chunk();
    if (walk.job.StopRequested) break;
  }
}

// Moves the finished chunks that follow the merged ones into the store, with their paths: folders are
// met, and listed, in table order as a walk by one lane meets them.
void MergeChunks(MftWalk& walk, NtfsPaths& paths, size_t& merged) {
  while (merged < walk.chunks.size() && walk.chunks[merged].Done.load(std::memory_order_acquire)) {
    for (FileInfo& f : walk.chunks[merged].Files) {
      f.FileSystem = walk.file_system;
      f.Path = paths.BuildPath(f.ParentRecord);
      append_file(walk.job.Files, std::move(f));
    }
    walk.give_back(walk.chunks[merged].Files);
    ++merged;
  }
}

// A second lane: its own reader and volume, reporting to a host that is replayed once the walk is over.
struct SecondLaneVolume {
  DeferredHost host;
  VolumeJob job{host};
  NtfsVolume volume;

  SecondLaneVolume(const VolumeJob& main, const DriveInfo& drive) : volume(host, main.SmallBufferSectors) {
    job.OpenDevice = main.OpenDevice;
    job.LanguageBase = main.LanguageBase;
    job.BufferSectors = main.BufferSectors;
    job.SmallBufferSectors = main.SmallBufferSectors;
    opened = volume.Open(job, drive) && volume.LoadMFT();
  }
  // What it met goes to the walk's job: unreadable sectors and its reports. Once the drive stopped
  // answering, the first lane has said so and the second's report would only repeat it.
  void hand_over(VolumeJob& main) {
    for (const ByteRange& r : job.Unreadable.ranges()) main.Unreadable.add(r.Offset, r.Length);
    if (main.Unreadable.DeviceGone) return;
    main.Unreadable.DeviceGone = job.Unreadable.DeviceGone;
    host.replay(main.host);
  }

  bool opened = false;
};

void ScanMFT(VolumeJob& job, NtfsVolume& volume, NtfsPaths& paths, const MftWalkPlan& plan) {
  Host& host = job.host;
  const std::string prefix = job.text(kTextFilesCount);
  Attr bitmap_attr = FindAttribute(volume.MftRecord, kAttrBitmap);
  if (!bitmap_attr) {
    out_text(host, "error in MFT AttributeBitmap", MessageKind::Error, true);
    return;
  }
  MftWalk walk(job);
  walk.in_use = volume.ReadAttribute(bitmap_attr);
  // The store keeps record numbers in 32 bits.
  walk.count = std::min<int64_t>(volume.RecordCount, INT32_MAX);
  walk.chunk_records = std::max<int64_t>(plan.ChunkRecords, 1);
  walk.chunks = std::vector<Chunk>(static_cast<size_t>((walk.count + walk.chunk_records - 1) / walk.chunk_records));
  set_drive_fields(walk.drive_fields, job.CurrentDriveIndex, job.current_drive());
  walk.file_system = std::move(walk.drive_fields.FileSystem);
  host.set_progress_max(walk.count);
  host.set_progress_position(0);
  // Every record the table's bitmap calls free may be a deleted file: room for them at once instead of the
  // store moving as it grows, but no more than a damaged bitmap or table size could make it ask for.
  const uint64_t bits = std::min<uint64_t>(static_cast<uint64_t>(walk.count), uint64_t{walk.in_use.size()} * 8);
  make_room(job.Files, std::min(CountClearBits(walk.in_use, bits), kMaxReserved));

  size_t merged = 0;
  Lane first(volume, true);
  const auto merge = [&] {
    MergeChunks(walk, paths, merged);
    host.set_file_count_text(prefix + std::to_string(job.Files.size()));
    host.set_progress_position(std::min<int64_t>(walk.count, static_cast<int64_t>(merged) * walk.chunk_records));
  };
  const int lanes = plan.Lanes > 0 ? plan.Lanes : walk.chunks.size() >= kTwoLanesFromChunks ? 2 : 1;
  if (lanes < 2) {
    WalkChunks(walk, first, merge);
  } else {
    SecondLaneVolume other(job, job.current_drive());
    Lane second(other.volume);
    {
      // Lanes take chunks in table order, so a disk still reads the table front to back.
      std::optional<SecondLane> lane;
      if (other.opened) lane.emplace([&] { WalkChunks(walk, second); });
      WalkChunks(walk, first, merge);
      if (lane) lane->wait();
    }
    if (other.opened) other.hand_over(job);
  }
  merge();
  host.set_progress_position(walk.count);
}

}  // namespace

bool blank(const std::string& name) {
  for (unsigned char ch : name)
    if (ch > ' ') return false;
  return true;
}

int64_t FileTimeToUnix(int64_t t) { return (t - kHours1601To1970 * 3600 * kTicksPerSecond) / kTicksPerSecond; }

DateTime FileTimeToDateTime(int64_t t) { return static_cast<double>(FileTimeToUnix(t)) / 86400.0 + 25569.0; }

int8_t StatusPercent(uint64_t free, uint64_t used) {
  const uint64_t total = free + used;
  if (total == 0) return 0;
  uint64_t q = 100 * free / total;
  const uint64_t twice_rest = 2 * (100 * free % total);
  if (twice_rest > total || (twice_rest == total && q % 2 == 1)) ++q;
  return static_cast<int8_t>(q);
}

void SetRecordData(NtfsVolume& volume, std::span<const uint8_t> record, const DataExtents& extents, FileInfo& f) {
  f.Status = RecordStatus(volume, extents);
  f.Size = extents.empty() ? 0 : extents.first().resident() ? extents.first().value_length()
                                                             : extents.first().data_size();
  // Where the data begins, so that a search of the free space leaves a listed file's clusters alone.
  int64_t lcn = 0, remaining = 0;
  if (!extents.empty() && !extents.first().resident() && extents.Map(0, lcn, remaining) && lcn > 0) f.FirstCluster = lcn;
  Attr info = FindAttribute(record, kAttrStandardInformation);
  if (info && info.resident() && info.value_length() >= 24) {
    f.Created = FileTimeToDateTime(static_cast<int64_t>(le64(info.value())));
    f.ContentModified = FileTimeToDateTime(static_cast<int64_t>(le64(info.value() + 8)));
    f.Modified = FileTimeToDateTime(static_cast<int64_t>(le64(info.value() + 16)));
  }
}

int8_t RecordStatus(NtfsVolume& volume, const DataExtents& extents) {
  if (extents.empty()) return kStatusError;
  const Attr d = extents.first();
  if (d.resident()) return 100;
  if (d.flags() & kAttrFlagEncrypted) return kStatusEncrypted;
  uint64_t free = 0, used = 0;
  int64_t vcn = 0;
  uint64_t left = static_cast<uint64_t>(std::max<int64_t>(extents.EndVcn(), 0));
  while (left > 0) {
    int64_t lcn = 0, remaining = 0;
    if (!extents.Map(vcn, lcn, remaining) || remaining <= 0) break;
    const int64_t n = static_cast<int64_t>(std::min<uint64_t>(left, static_cast<uint64_t>(remaining)));
    vcn += n;
    left -= static_cast<uint64_t>(n);
    if (lcn <= 0) continue;
    // Clusters past the volume's end cannot hold the file's data: used, without a bitmap look-up.
    const int64_t clusters = volume.geometry().ClusterCount;
    const int64_t inside = lcn < clusters ? std::min<int64_t>(n, clusters - lcn) : 0;
    uint64_t extent_used = static_cast<uint64_t>(n - inside);
    for (int64_t c = lcn; c < lcn + inside; ++c) {
      bool in_use = false;
      if (!volume.TestCluster(c, in_use)) {
        free = used = extent_used = 0;
        break;
      }
      ++(in_use ? used : free);
    }
    used += extent_used;
  }
  return StatusPercent(free, used);
}

int ScanNtfsVolume(VolumeJob& job) { return ScanNtfsVolume(job, MftWalkPlan{}); }

int ScanNtfsVolume(VolumeJob& job, const MftWalkPlan& plan) {
  NtfsVolume volume(job.host, job.SmallBufferSectors);
  DriveInfo& drive = job.current_drive();
  if (!volume.Open(job, drive)) return 0;
  if (!volume.LoadMFT()) {
    const NtfsGeometry& g = volume.geometry();
    // A damaged boot sector may name clusters no volume has.
    const auto byte_of = [&](int64_t lcn) {
      int64_t byte = 0;
      return __builtin_mul_overflow(lcn, g.ClusterBytes, &byte) ? std::string("past any volume") : std::to_string(byte);
    };
    out_text(job.host,
             "Cannot load MFT: " + drive.root() + " the first record of the master file table (byte " +
                 byte_of(g.MftLcn) + ") and its copy in $MFTMirr (byte " + byte_of(g.MftMirrLcn) +
                 ") cannot be read or hold no file record",
             MessageKind::Error, true);
    return 1;
  }
  if (volume.MirrorUsed)
    out_text(job.host, " " + drive.root() +
                           " the first record of the master file table cannot be read: its copy in $MFTMirr was used");
  NtfsPaths paths(volume, drive);
  ScanMFT(job, volume, paths, plan);
  return 1;
}

}  // namespace vestrel
