/*
 * Binds file system names to tables of function pointers, and finds out which file system a source
 * holds. probe_volume opens the source and hands it to probe_device, which tries the probes on the
 * boot sector as read and, when that gives nothing, on a copy found elsewhere on the device. One
 * VolumeProbe passes through these steps and is filled along the way, so their order decides what
 * it holds at the end.
 */
#include "actions/file_system_readers.h"

#include "carve/carve_unit.h"
#include "exfat/exfat_probe.h"
#include "exfat/exfat_unit.h"
#include "fat/fat_probe.h"
#include "fat/fat_unit.h"
#include "ntfs/ntfs_probe.h"
#include "ntfs/ntfs_unit.h"
#include "volume/boot_sector_copy.h"
#include "volume/partition_table.h"
#include "volume/source_size.h"
#include "volume/system_error.h"

namespace vestrel {

namespace {

// The entries are positional and must follow the field order of FileSystemReader. Scan and
// DeepScan have the same signature, so swapping them would still compile.
const FileSystemReader kFat{ProbeFatVolume, ScanFatVolume, DeepScanFatVolume, RecoverFatFile, CopyFatFile,
                            WipeFatFile,    FatFreeRuns,   FatContentRuns};
const FileSystemReader kNtfs{ProbeNtfsVolume, ScanNtfsVolume, DeepScanNtfsVolume, RecoverNtfsFile, CopyNtfsFile,
                             wipe_ntfs_record, NtfsFreeRuns,   NtfsContentRuns};
const FileSystemReader kExfat{ProbeExfatVolume, ScanExfatVolume, DeepScanExfatVolume, RecoverExfatFile, CopyExfatFile,
                              WipeExfatFile,    ExfatFreeRuns,   ExfatContentRuns};

// Carved records have no volume structures: they are only recovered and wiped.
const FileSystemReader kCarvedFiles{nullptr,        nullptr, nullptr, RecoverCarvedFile, CopyCarvedFile,
                                    WipeCarvedFile, nullptr, CarvedContentRuns};

}  // namespace

// Names must match exactly, case included: "exFAT" finds its reader, "exfat" gives null. The
// pointer leads to a constant of this file, so callers must not free it.
const FileSystemReader* reader_for(const std::string& file_system) {
  if (file_system == "FAT32" || file_system == "FAT") return &kFat;
  if (file_system == "NTFS") return &kNtfs;
  if (file_system == "exFAT") return &kExfat;
  if (file_system == kCarvedFileSystem) return &kCarvedFiles;
  return nullptr;
}

VolumeProbe probe_device(Device& device) {
  VolumeProbe out;
  out.DeviceBytes = device.size();
  uint8_t boot_sector[512];
  // A short read counts as a failed one, because the probes expect all 512 bytes.
  const bool read = device.read(boot_sector, sizeof boot_sector, 0) == sizeof boot_sector;
  // The error is taken here, before the searches below read from the same device again.
  const int error = read ? 0 : device.last_error();
  if (read)
    for (const FileSystemReader* reader : {&kNtfs, &kExfat, &kFat})
      if (reader->Probe(device, boot_sector, out)) return out;
  // What a probe recognised, and a disk's partition table, are no damaged boot sector.
  if (!out.Found.empty() || !read_partition_table(device).empty()) return out;
  const BootSectorCopy copy = find_boot_sector_copy(device, boot_sector);
  if (copy.Offset > 0) {
    BootCopyDevice through_copy(device, copy.Offset);
    for (const FileSystemReader* reader : {&kNtfs, &kExfat, &kFat}) {
      if (!reader->Probe(through_copy, boot_sector, out)) continue;
      out.BootCopyAt = copy.Offset;
      out.BootCopyNote = std::string(read ? "the boot sector is damaged" : "the boot sector cannot be read (" +
                                                                             system_error_text(error) + ")") +
                         ": its copy in " + copy.Where + " (byte " + std::to_string(copy.Offset) + ") was used";
      return out;
    }
    // Probes that declined the copy may have left values in out, so it starts afresh. The reset
    // clears the size too, which is why it is set again.
    out = {};
    out.DeviceBytes = device.size();
  }
  if (!read) {
    out.SourceError = error;
    out.FailedRead = "its first sector (the boot sector or partition table), and any copy of a boot sector,";
  }
  return out;
}

VolumeProbe probe_volume(const VolumeSource& source, const DeviceOpener& opener) {
  int error = 0;
  auto device = opener(source, Access::ReadOnly, error);
  if (!device) {
    VolumeProbe out;
    out.SourceError = error;
    // The system may still tell the size of what it will not open.
    out.DeviceBytes = size_without_opening(source.Path);
    return out;
  }
  return probe_device(*device);
}

}  // namespace vestrel
