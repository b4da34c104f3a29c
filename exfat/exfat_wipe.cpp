#include "exfat/exfat_wipe.h"

#include <cstring>
#include <map>

#include "exfat/exfat_record_set.h"
#include "exfat/exfat_unit.h"

namespace vestrel {

namespace {

bool InDeletedFolder(const DriveInfo& drive, const FileInfo& record) {
  for (const FolderInfo& f : drive.Folders)
    if (uint32_t(f.Id) == record.ParentRecord) return f.Deleted != 0;
  return false;
}

}  // namespace

void WipeExfatEntry(uint8_t* entry) { std::memset(entry + 1, 0, 31); }

int WipeExfatFile(VolumeJob& job, FileInfo& record) {
  const auto log = [&](const std::string& line, MessageKind kind = MessageKind::Custom) {
    out_text(job.host, line + record.Name, kind);
  };
  DriveInfo& drive = job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex));
  ExfatVolume vol(job.host);
  if (!OpenExfatDrive(vol, job, drive, Access::ReadWrite)) return 0;

  // Nothing is written unless the whole set is still the deleted one the scan listed. A live set is
  // only wiped inside a deleted folder, and only when its clusters are free.
  ExfatRecordSet found;
  bool same = LocateExfatSet(vol, record, found);
  if (same && !found.Set.Deleted) {
    same = InDeletedFolder(drive, record);
    for (int64_t at : found.Offsets)
      same = same && !vol.InUse(static_cast<uint32_t>((at - vol.geometry().HeapOffset) / int64_t(vol.ClusterBytes()) + 2));
  }
  if (!same) {
    log(" Wipe refused, the directory changed since the scan: ", MessageKind::Error);
    return 0;
  }

  // Each 512-byte sector holding entries of the set is read, changed and written back once.
  std::map<int64_t, std::vector<uint8_t>> sectors;
  for (int64_t at : found.Offsets) {
    auto [it, fresh] = sectors.try_emplace(at / kSectorBytes);
    if (fresh) {
      it->second.resize(kSectorBytes);
      if (vol.CurrentBuffer->ReadBytes(kSectorBytes, it->second.data(), it->first * kSectorBytes) == 0) {
        log(" Wipe refused, the directory cannot be read: ", MessageKind::Error);
        return 0;
      }
    }
    WipeExfatEntry(it->second.data() + at % kSectorBytes);
  }
  for (const auto& [sector, bytes] : sectors) {
    if (vol.CurrentBuffer->WriteSectors(1, bytes.data(), sector) != kSectorBytes) {
      log(" Wipe failed, the volume refused the write: ", MessageKind::Error);
      return 0;
    }
  }
  log(job.StopRequested ? job.text(kTextInterrupted) : job.text(kTextWiped));
  return 1;
}

}  // namespace vestrel
