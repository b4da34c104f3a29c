#pragma once
// Files emptied from the Windows Recycle Bin: each $R file or folder is listed under the name and folder its
// $I twin recorded.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/found_files.h"
#include "store/volume_job.h"

namespace vestrel {

// What a $I file holds: the item's original path ("C:\Users\anna\holiday.jpg"), its size and when it was
// put in the bin.
struct RecycledItem {
  std::string OriginalPath;
  int64_t Size = 0;
  DateTime Deleted = 0.0;
};

// The $I layouts of Windows Vista to 8.1 (version 1, a 520-byte path field) and of Windows 10 on (version 2,
// the path's length then the path); nothing for anything else.
std::optional<RecycledItem> parse_recycle_info(const std::vector<uint8_t>& bytes);

// Whether the record is a $I file in a user's folder of a Recycle Bin.
bool is_recycle_info(const FileInfo& record);

// Renames and moves the $R files and folders found on the current drive from record first on whose $I twin
// was found and reads, logging each. The others stay as they were found.
void name_recycled_files(VolumeJob& job, size_t first);

}  // namespace vestrel
