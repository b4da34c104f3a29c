#include "ntfs/ntfs_scan.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "store/volume_job.h"
#include "ntfs/ntfs_paths.h"
#include "ntfs/ntfs_unit.h"
#include "base/ansi_text.h"

namespace vestrel {

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kHours1601To1970 = 3234576;
constexpr uint64_t kMaxReserved = 1u << 21;  // records the store makes room for before the walk

// The name of a file whose names were moved to extension records that are still its own.
RecordName ExtensionName(NtfsVolume& volume, int64_t number, std::span<const uint8_t> record,
                         std::vector<uint8_t>& extension) {
  for (const AttributeListEntry& e : ReadAttributeList(volume, record)) {
    if (e.Type != kAttrFileName || e.Record == number) continue;
    if (!volume.ReadFileRecord(e.Record, extension) || !FreedWith(extension, number, e.Sequence)) continue;
    const RecordName chosen = ChooseName(extension);
    if (chosen.Found) return chosen;
  }
  return {};
}

void ScanMFT(VolumeJob& job, NtfsVolume& volume, NtfsPaths& paths) {
  Host& host = job.host;
  const std::string prefix = job.text(kTextFilesCount);
  Attr bitmap_attr = FindAttribute(volume.MftRecord, kAttrBitmap);
  if (!bitmap_attr) {
    out_text(host, "error in MFT AttributeBitmap", MessageKind::Error, true);
    return;
  }
  const std::vector<uint8_t> in_use = volume.ReadAttribute(bitmap_attr);
  // The store keeps record numbers in 32 bits.
  const int64_t count = std::min<int64_t>(volume.RecordCount, INT32_MAX);
  host.set_progress_max(count);
  host.set_progress_position(0);
  // Every record the table's bitmap calls free may be a deleted file: room for them at once instead of the
  // store moving as it grows, but no more than a damaged bitmap or table size could make it ask for.
  const uint64_t bits = std::min<uint64_t>(static_cast<uint64_t>(count), uint64_t{in_use.size()} * 8);
  make_room(job.Files, std::min(CountClearBits(in_use, bits), kMaxReserved));

  std::vector<uint8_t> extension;
  DataExtents extents;
  // The fields every record of the drive shares, set once.
  FileInfo drive_fields;
  set_drive_fields(drive_fields, job.CurrentDriveIndex, job.current_drive());
  for (int64_t i = 0; i < count; ++i) {
    // A record in use costs a bit test: the pump (a clock read) waits for the records looked at.
    if (IsBitSet(in_use, static_cast<uint64_t>(i))) continue;
    if (job.StopRequested) break;
    job.pump();
    if (job.StopRequested) break;
    int64_t entry_cluster = 0;
    int32_t entry_offset = 0;
    const uint8_t* bytes = volume.WalkRecord(i, entry_cluster, entry_offset);
    if (!bytes) continue;
    const std::span<const uint8_t> record(bytes, volume.RecordSize);
    if (RecordFlags(bytes) & (kRecordInUse | kRecordIsDirectory)) continue;
    if (le64(bytes + 32) != 0) continue;  // an extension record, part of another file
    RecordName chosen = ChooseName(record);
    if (!chosen.Found) chosen = ExtensionName(volume, i, record, extension);
    std::string name = chosen.Found ? to_ansi_le(chosen.Units, chosen.Length) : std::string();
    if (blank(name)) continue;

    FileInfo f = drive_fields;
    f.RecordNo = static_cast<int32_t>(i);
    f.Path = paths.BuildPath(chosen.Parent);
    f.ParentRecord = chosen.Parent;
    f.Name = cut_text(std::move(name));
    f.EntryCluster = entry_cluster;
    f.EntryOffset = entry_offset;
    CollectDataExtents(volume, i, record, extents);
    SetRecordData(volume, record, extents, f);
    append_file(job.Files, std::move(f));
    if (i % 100 == 0) {
      host.set_file_count_text(prefix + std::to_string(job.Files.size()));
      host.set_progress_position(i);
    }
  }
  host.set_progress_position(count);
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

int ScanNtfsVolume(VolumeJob& job) {
  NtfsVolume volume(job.host, job.SmallBufferSectors);
  DriveInfo& drive = job.current_drive();
  if (!volume.Open(job, drive)) return 0;
  if (!volume.LoadMFT()) {
    out_text(job.host, "Cannot load MFT", MessageKind::Error, true);
    return 1;
  }
  NtfsPaths paths(volume, drive, drive.Folders);
  ScanMFT(job, volume, paths);
  return 1;
}

}  // namespace vestrel
