#pragma once
// The folders a deep scan adds to a drive's folder list for what it found in free space, and the
// paths through them.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "store/drive_info.h"

namespace vestrel {

// The folder under the drive's root that holds what could not be placed, one subfolder per cluster or
// record it came from.
inline constexpr const char* kLostFilesName = "Lost files";

class FoundFolders {
 public:
  // New folders get ids above min_id and above every id the drive's list holds.
  explicit FoundFolders(DriveInfo& drive, int32_t min_id = 0);

  // A deleted folder named name under parent_id; cluster is its first cluster where it has one.
  int32_t Add(const std::string& name, int32_t parent_id, int32_t cluster = 0);
  // The lost-files folder, and its subfolder named for a cluster or record number (one per number).
  int32_t Lost();
  int32_t LostFolder(int64_t number);
  // "C:\A\B\" for a folder of the drive's list; only the innermost 20 folders of a deeper path are kept.
  std::string Path(int32_t id);

 private:
  void IndexNewFolders();
  // The id of the folder of that name under parent_id in the drive's list, -1 when there is none.
  int32_t Child(int32_t parent_id, const std::string& name) const;

  DriveInfo& drive_;
  std::unordered_map<int32_t, size_t> index_;  // folder id -> its place in the drive's list
  size_t indexed_ = 0;
  int32_t next_id_;
  int32_t lost_id_ = -1;
  std::unordered_map<int64_t, int32_t> lost_folders_;
};

}  // namespace vestrel
