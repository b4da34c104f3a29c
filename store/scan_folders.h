#pragma once
// The folders a FAT or exFAT scan walks, and the paths of the records found in them. A folder enters
// the drive's folder list when the first path through it is built.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/drive_info.h"

namespace vestrel {

class ScanFolders {
 public:
  explicit ScanFolders(DriveInfo& drive);

  // A folder met by the walk; its id is its index + 5, so a folder's parent always has a lower id.
  int32_t Add(const std::string& name, int32_t parent_id, bool deleted, int32_t cluster = 0);
  // "C:\A\B\" (cut to a record's path length); only the innermost 20 folders of a deeper path are kept.
  // Deleted files of one folder follow each other: the last path is built once.
  const SharedText& Path(int32_t folder_id);

 private:
  const FolderInfo* DriveFolder(int32_t id);

  DriveInfo& drive_;
  std::vector<FolderInfo> scanned_;
  std::unordered_map<int32_t, size_t> drive_index_;  // folder id -> its place in the drive's list
  int32_t last_folder_ = -1;
  SharedText last_path_;
};

// Before the store grows: room for the records the rest of a scan is expected to find, the records
// found so far (from first on) over the share of the volume's used bytes scanned, at most 16 times as
// many. Room never filled costs no memory, while every growth moves the whole store.
void reserve_expected(std::vector<FileInfo>& files, size_t first, int64_t scanned_bytes, int64_t used_bytes);

}  // namespace vestrel
