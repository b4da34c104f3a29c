#pragma once
// The reader of each file system, by the name a drive or a found file carries.
#include <string>

#include "store/volume_job.h"

namespace vestrel {

struct FileSystemReader {
  // Scans the drive at the job's current drive index: above 0 when the volume was walked (also when stopped).
  int (*Scan)(VolumeJob& job);
  // Writes the record's content to target_path, a new file: 1 when written in full.
  int (*Recover)(VolumeJob& job, FileInfo& record, const std::string& target_path);
  // Destroys what is left of the record on its volume: 1 when written.
  int (*Wipe)(VolumeJob& job, FileInfo& record);
};

// The reader for "FAT", "FAT32" or "NTFS"; null for any other name.
const FileSystemReader* reader_for(const std::string& file_system);

}  // namespace vestrel
