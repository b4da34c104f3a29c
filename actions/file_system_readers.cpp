#include "actions/file_system_readers.h"

#include "carve/carve_unit.h"
#include "exfat/exfat_probe.h"
#include "exfat/exfat_unit.h"
#include "fat/fat_probe.h"
#include "fat/fat_unit.h"
#include "ntfs/ntfs_probe.h"
#include "ntfs/ntfs_unit.h"
#include "volume/source_size.h"

namespace vestrel {

namespace {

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
  if (device.read(boot_sector, sizeof boot_sector, 0) != sizeof boot_sector) {
    out.SourceError = device.last_error();
    return out;
  }
  for (const FileSystemReader* reader : {&kNtfs, &kExfat, &kFat})
    if (reader->Probe(device, boot_sector, out)) break;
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
