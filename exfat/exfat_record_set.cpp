#include "exfat/exfat_record_set.h"

#include "base/ansi_text.h"
#include "exfat/exfat_layout.h"

namespace vestrel {

FileInfo ExfatFileRecord(VolumeJob& job, ExfatVolume& vol, const ExfatEntrySet& set, const std::string& name) {
  FileInfo r;
  set_drive_fields(r, job.CurrentDriveIndex, job.current_drive());
  r.RecordNo = static_cast<int32_t>(job.Files.size());
  r.FirstCluster = set.FirstCluster;
  r.Size = static_cast<int64_t>(set.DataLength);
  r.Status = static_cast<int8_t>(ExfatQuality(vol, set, LayoutOf(vol, set)));
  r.Created = set.Created;
  r.Modified = set.Modified;
  r.Name = cut_text(name);
  return r;
}

bool LocateExfatSet(ExfatVolume& vol, const FileInfo& record, ExfatRecordSet& out) {
  const uint64_t cluster_bytes = vol.ClusterBytes();
  if (!vol.IsDataCluster(uint64_t(record.EntryCluster)) || record.EntryOffset < 0 ||
      record.EntryOffset % kExfatEntryBytes != 0 || uint64_t(record.EntryOffset) >= cluster_bytes)
    return false;
  uint32_t cluster = static_cast<uint32_t>(record.EntryCluster);
  const uint64_t pos0 = uint64_t(record.EntryOffset);
  uint64_t pos = pos0;
  std::vector<int64_t> offsets;
  // The set goes on in the folder's next cluster: the one the FAT links when that one goes on with
  // secondaries, else the one after (a folder in one piece). The check of the whole set settles it.
  const auto read = [&](uint32_t k, uint8_t* e) {
    while (offsets.size() <= k) {
      if (pos == cluster_bytes) {
        const uint32_t linked = vol.FatEntry(cluster);
        uint8_t first = 0;
        const bool goes_on = vol.IsDataCluster(linked) &&
                             vol.CurrentBuffer->ReadBytes(1, &first, vol.ClusterOffset(linked)) == 1 && (first & 0x40);
        cluster = goes_on ? linked : cluster + 1;
        pos = 0;
        if (!vol.IsDataCluster(cluster)) return false;
      }
      offsets.push_back(vol.ClusterOffset(cluster) + int64_t(pos));
      pos += kExfatEntryBytes;
    }
    return vol.CurrentBuffer->ReadBytes(kExfatEntryBytes, e, offsets[k]) == kExfatEntryBytes;
  };
  const auto listed = [&](const ExfatEntrySet& set) {
    return set.FirstCluster == uint64_t(record.FirstCluster) && set.DataLength == uint64_t(record.Size) &&
           cut_text(ExfatShownName(set.Name)) == record.Name;
  };
  // Else it may be a set that the deep scan took as far as its first cluster holds it. Those entries
  // are the first ones read already, whatever cluster the whole read went on in.
  ExfatEntrySet set;
  if (!(ReadExfatEntrySet(read, set) && listed(set)) &&
      !(ReadExfatEntrySet(read, set, uint32_t((cluster_bytes - pos0) / kExfatEntryBytes)) && listed(set)))
    return false;
  offsets.resize(set.Entries);
  out.Set = std::move(set);
  out.Offsets = std::move(offsets);
  return true;
}

}  // namespace vestrel
