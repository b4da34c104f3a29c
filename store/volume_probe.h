#pragma once
// What a reader's probe tells of the volume at the start of a source: its file system and space.
#include <cstdint>
#include <string>

#include "volume/device.h"

namespace vestrel {

struct VolumeProbe {
  std::string FileSystemName;  // "FAT12", "FAT16", "FAT32", "exFAT", "NTFS" or empty
  int64_t TotalBytes = 0;      // data clusters x cluster size
  int64_t FreeBytes = 0;       // free clusters x cluster size
  int64_t VolumeBytes = 0;     // the size the boot sector gives the volume
  int64_t DeviceBytes = 0;     // what the source holds
  int SourceError = 0;         // errno when the source could not be opened or its first sector read
  std::string Found;           // what a probe found where it could read no file system, when it can tell
  int64_t BootCopyAt = 0;      // where the boot sector's copy that described the volume lies; 0: its own did
  std::string BootCopyNote;    // why the copy was taken, and which
  std::string FailedRead;      // what could not be read when SourceError comes from a read
};

}  // namespace vestrel
