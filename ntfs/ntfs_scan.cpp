#include "ntfs/ntfs_scan.h"

#include <algorithm>
#include <string>

#include "store/volume_job.h"
#include "ntfs/ntfs_paths.h"
#include "ntfs/ntfs_runs.h"
#include "ntfs/ntfs_unit.h"
#include "base/ansi_text.h"

namespace vestrel {

namespace {

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kHours1601To1970 = 3234576;

// A name of nothing but blanks and control characters is not listed.
bool blank(const std::string& name) {
  for (unsigned char ch : name)
    if (ch > ' ') return false;
  return true;
}

void ScanMFT(VolumeJob& state, NtfsVolume& volume, NtfsPaths& paths) {
  Host& host = state.host;
  const std::string prefix = state.text(9);
  Attr bitmap_attr = FindAttribute(volume.MftRecord, kAttrBitmap);
  if (!bitmap_attr) {
    out_text(host, "error in MFT AttributeBitmap", MessageKind::Error, true);
    return;
  }
  const std::vector<uint8_t> in_use = volume.ReadAttribute(bitmap_attr);
  const uint32_t count = volume.RecordCount;
  host.set_progress_max(count);
  host.set_progress_position(0);

  std::vector<uint8_t> record;
  for (uint32_t i = 0; i < count; ++i) {
    if (state.StopRequested) break;
    state.pump();
    if (state.StopRequested) break;
    if (IsBitSet(in_use, i)) continue;
    int64_t entry_cluster = 0;
    int32_t entry_offset = 0;
    if (!volume.ReadFileRecord(i, record, entry_cluster, entry_offset)) continue;
    if (RecordFlags(record.data()) & (kRecordInUse | kRecordIsDirectory)) continue;
    const RecordName chosen = ChooseName(record);
    const std::string name = chosen.Found ? to_ansi_le(chosen.Units, chosen.Length) : std::string();
    if (blank(name)) continue;

    FileInfo f;
    f.DriveIndex = state.CurrentDriveIndex;
    const DriveInfo& drive = state.current_drive();
    f.FileSystem = drive.FileSystem.substr(0, kMaxFileSystem);
    f.DriveLetter = drive.Letter;
    f.RecordNo = static_cast<int32_t>(i);
    f.Path = cut_text(paths.BuildPath(chosen.Parent));
    f.ParentRecord = chosen.Parent;
    f.Name = cut_text(name);
    f.EntryCluster = entry_cluster;
    f.EntryOffset = entry_offset;
    f.Status = RecordStatus(volume, record);
    Attr d = FindAttribute(record, kAttrData);
    f.Size = !d ? 0 : d.resident() ? d.value_length() : d.data_size();
    Attr info = FindAttribute(record, kAttrStandardInformation);
    if (info && info.resident() && info.value_length() >= 24) {
      f.Created = FileTimeToDateTime(static_cast<int64_t>(le64(info.value())));
      f.Modified = FileTimeToDateTime(static_cast<int64_t>(le64(info.value() + 16)));
    }
    append_file(state.Files, std::move(f));
    if (i % 100 == 0) {
      host.set_file_count_text(prefix + std::to_string(state.Files.size()));
      host.set_progress_position(i);
    }
  }
  host.set_progress_position(count);
}

}  // namespace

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

int8_t RecordStatus(NtfsVolume& volume, const std::vector<uint8_t>& record) {
  Attr d = FindAttribute(record, kAttrData);
  if (!d) return kStatusError;
  if (d.resident()) return 100;
  if (d.flags() & kAttrFlagEncrypted) return kStatusEncrypted;
  uint64_t free = 0, used = 0;
  int64_t vcn = 0;
  uint32_t left = static_cast<uint32_t>(static_cast<uint64_t>(d.last_vcn()) + 1);
  while (left > 0) {
    int64_t lcn = 0, remaining = 0;
    if (!MapVCN(d, lcn, remaining, vcn) || remaining <= 0) break;
    const uint32_t n = static_cast<uint32_t>(std::min<int64_t>(left, remaining));
    vcn += n;
    left -= n;
    if (lcn <= 0) continue;
    // Clusters past the volume's end cannot hold the file's data: used, without a bitmap look-up.
    const int64_t inside_end = std::clamp<int64_t>(volume.geometry().ClusterCount, lcn, lcn + n);
    uint64_t extent_used = static_cast<uint64_t>(lcn + n - inside_end);
    for (int64_t c = lcn; c < inside_end; ++c) {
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

int ScanNtfsVolume(VolumeJob& state) {
  NtfsVolume volume(state.host, state.SmallBufferSectors);
  DriveInfo& drive = state.current_drive();
  if (!volume.Open(state, drive)) return 0;
  if (!volume.LoadMFT()) {
    out_text(state.host, "Cannot load MFT", MessageKind::Error, true);
    return 1;
  }
  NtfsPaths paths(volume, drive, drive.Folders);
  ScanMFT(state, volume, paths);
  return 1;
}

}  // namespace vestrel
