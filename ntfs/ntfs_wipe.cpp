// Wipe of one deleted NTFS file's record, and the raw dump of a file record.
#include <cstring>
#include <string>
#include <vector>

#include "store/volume_job.h"
#include "ntfs/ntfs_structures.h"
#include "ntfs/ntfs_unit.h"
#include "ntfs/ntfs_volume.h"

namespace vestrel {

namespace {

// The record at that place is still the free file record the scan listed. One that a deep scan found in
// free space may still say it is in use: its table is gone, and the cluster holding it is free.
bool still_the_deleted_record(NtfsVolume& volume, const std::vector<uint8_t>& bytes, const FileInfo& record) {
  if (std::memcmp(bytes.data(), "FILE", 4) != 0) return false;
  bool used = true;
  if ((RecordFlags(bytes.data()) & kRecordInUse) &&
      (!volume.LoadMFT() || !volume.TestCluster(record.EntryCluster, used) || used))
    return false;
  // Headers with the update-sequence array at 48 or later carry their own record number at 44.
  return le16(bytes.data() + 4) < 48 || le32(bytes.data() + 44) == static_cast<uint32_t>(record.RecordNo);
}

}  // namespace

int wipe_ntfs_record(VolumeJob& job, FileInfo& record) {
  NtfsVolume volume(job.host, job.SmallBufferSectors);
  if (!volume.Open(job, job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex)), Access::ReadWrite))
    return 0;
  const NtfsGeometry& g = volume.geometry();
  if (record.EntryCluster <= 0 || g.RecordSize == 0) {
    out_text(job.host, job.text(kTextError) + record.Name + ": the place of its file record is not known, nothing was wiped",
             MessageKind::Error);
    return 0;
  }
  const int64_t offset = record.EntryCluster * g.ClusterBytes + record.EntryOffset;
  const bool inside = offset % kSectorBytes == 0 && record.EntryOffset >= 0 &&
                      offset + g.RecordSize <= g.ClusterCount * g.ClusterBytes;
  std::vector<uint8_t> bytes(g.RecordSize, 0);
  if (inside) volume.reader().ReadBytes(g.RecordSize, bytes.data(), offset);
  if (!inside || !still_the_deleted_record(volume, bytes, record)) {
    out_text(job.host, " Not wiped: " + record.Name + " (its file record has changed since the scan)", MessageKind::Error);
    return 0;
  }
  const std::vector<uint8_t> zeros(g.RecordSize, 0);
  const uint16_t sectors = static_cast<uint16_t>(g.RecordSize / kSectorBytes);
  if (volume.reader().WriteSectors(sectors, zeros.data(), offset / kSectorBytes) != g.RecordSize) {
    out_text(job.host, job.text(kTextError) + record.Name + ": its file record could not be written, it is not wiped",
             MessageKind::Error);
    return 0;
  }
  out_text(job.host, job.StopRequested ? job.text(kTextInterrupted) + record.Name : job.text(kTextWiped) + record.Name + " .");
  return 1;
}

void read_mft_record(VolumeJob& job, const FileInfo& record, uint8_t* buffer) {
  if (record.FileSystem != "NTFS") return;
  auto reader = job.open_buffer(job.ScannedDrives.at(static_cast<size_t>(record.DriveIndex)), job.BufferSectors);
  if (reader->InitError != 0) return;
  uint8_t boot[512] = {};
  reader->ReadBytes(sizeof boot, boot, 0);
  const int64_t bps = le16(boot + 11), spc = boot[13];
  if (record.EntryCluster <= 0 || bps == 0) return;
  const int64_t offset = (record.EntryCluster * spc + record.EntryOffset / bps) * bps;
  reader->ReadBytes(kMftDumpBytes, buffer, offset);
}

}  // namespace vestrel
