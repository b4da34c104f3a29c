#pragma once
// One listed drive: its letter, source, file system and space, and the folders its scan found.
#include <cstdint>
#include <string>
#include <vector>

#include "store/found_files.h"
#include "volume/device.h"

namespace vestrel {

struct DriveInfo {
  uint32_t Kind = 1;       // 0 removable a..c, 1 fixed, 2 removable d..z
  char Letter = 0;         // lower case
  double SizeMB = 0;
  uint8_t Selected = 0;
  std::string FileSystem;  // "FAT32", "FAT", "exFAT", "NTFS" or empty
  int64_t TotalBytes = 0;  // data clusters x cluster size
  int64_t FreeBytes = 0;   // free clusters x cluster size
  int64_t VolumeBytes = 0;  // the size the boot sector gives the volume; 0 when none was recognised
  int64_t SourceBytes = 0;  // what the image, device or partition holds
  int SourceError = 0;      // errno when the source could not be opened or its first sector read
  int32_t FirstRecord = 0;  // store size when the drive's scan began: FAT record numbers count from it
  std::vector<FolderInfo> Folders;
  VolumeSource Source;
  std::string Hint;        // where the drive comes from, shown as the drive node's hint
  std::string Partition;   // "MBR partition 1" when a partition table of the source gave it
  std::string Found;       // what the probe found where it could read no file system, when it could tell
  std::string BootCopyNote;  // why the probe took a copy of the boot sector, and which; empty when it did not
  std::string FailedRead;    // what could not be read when SourceError comes from a read

  bool cut_short() const { return SourceBytes < VolumeBytes; }
  // "C:\\".
  std::string root() const { return std::string(1, static_cast<char>(Letter - 'a' + 'A')) + ":\\"; }
};

}  // namespace vestrel
