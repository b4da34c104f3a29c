#include "actions/file_system_readers.h"

#include "fat/fat_unit.h"
#include "ntfs/ntfs_unit.h"

namespace vestrel {

const FileSystemReader* reader_for(const std::string& file_system) {
  static const FileSystemReader fat{ScanFatVolume, RecoverFatFile, WipeFatFile};
  static const FileSystemReader ntfs{ScanNtfsVolume, RecoverNtfsFile, wipe_ntfs_record};
  if (file_system == "FAT32" || file_system == "FAT") return &fat;
  if (file_system == "NTFS") return &ntfs;
  return nullptr;
}

}  // namespace vestrel
