#pragma once
// Names of file records and the folder paths of deleted files, cached in the drive's folder list.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "ntfs/ntfs_volume.h"
#include "store/found_files.h"
#include "store/lost_files.h"

namespace vestrel {

// The name a record is listed under: the first file name of the lowest namespace (0 POSIX,
// 1 Win32, 2 DOS, 3 Win32 and DOS), with the folder of that same name (hard links have several).
struct RecordName {
  const uint8_t* Units = nullptr;  // little-endian UTF-16 inside the record
  uint8_t Length = 0;
  bool Found = false;
  uint32_t Parent = kRootFolderId;
  uint16_t ParentSequence = 0;
};
RecordName ChooseName(std::span<const uint8_t> record);

// The name of a record whose names were moved to extension records that are still its own (extension holds
// the one the name points into).
RecordName ExtensionName(NtfsVolume& volume, int64_t number, std::span<const uint8_t> record,
                         std::vector<uint8_t>& extension);

// The folder list of one drive during a scan, with the climb from a folder to the root.
class NtfsPaths {
 public:
  NtfsPaths(NtfsVolume& volume, DriveInfo& drive);

  // "C:\A\B\" for the folder with that record number, valid until the next call. A folder whose record
  // cannot be read is listed as "Lost files\<its number>", as the deep scan lists what it cannot place.
  const SharedText& BuildPath(uint32_t parent_number);
  bool LookupFolder(int32_t number, std::string& name, int32_t& parent) const;
  void AddFolder(int32_t number, const std::string& name, int32_t parent, uint8_t deleted);

 private:
  // Lists the folder whose record cannot be read under the lost-files folder, and says so.
  void AddUnreadableFolder(int32_t number);
  void IndexNewFolders();

  NtfsVolume& volume_;
  DriveInfo& drive_;
  std::vector<FolderInfo>& folders_;
  std::optional<FoundFolders> lost_;
  size_t indexed_ = 0;
  std::unordered_map<int32_t, size_t> position_;  // folder number -> its first position in folders_
  // The last path built: deleted files of one folder tend to follow each other in the table.
  uint32_t last_parent_ = 0;
  SharedText last_path_;
};

}  // namespace vestrel
