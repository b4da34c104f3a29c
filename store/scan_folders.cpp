/*
 * Holds the folders a walk meets in scanned_ and copies one to the drive's list only when a path
 * first runs through it. Path climbs from a folder to the root, and DriveFolder does the lookup
 * and the copying on the way. Separately, reserve_expected projects how many records are still to
 * come.
 */
#include "store/scan_folders.h"

#include <algorithm>
#include <cctype>

#include "base/ansi_text.h"

namespace vestrel {

namespace {

constexpr int kMaxPathFolders = 20;

}  // namespace

ScanFolders::ScanFolders(DriveInfo& drive) : drive_(drive) {
  for (size_t i = 0; i < drive_.Folders.size(); ++i) drive_index_.emplace(drive_.Folders[i].Id, i);
}

int32_t ScanFolders::Add(const std::string& name, int32_t parent_id, bool deleted, int32_t cluster) {
  FolderInfo f;
  // The first folder added gets 5, the id at which Path stops as the root, so the root must be
  // added first.
  f.Id = static_cast<int32_t>(scanned_.size()) + int32_t(kRootFolderId);
  f.FolderCluster = cluster;
  f.Name = name;
  f.ParentId = parent_id;
  f.Deleted = deleted ? 1 : 0;
  append_folder(scanned_, f);
  return f.Id;
}

const FolderInfo* ScanFolders::DriveFolder(int32_t id) {
  const auto known = drive_index_.find(id);
  if (known != drive_index_.end()) return &drive_.Folders[known->second];
  const size_t at = size_t(id - int32_t(kRootFolderId));
  if (id < int32_t(kRootFolderId) || at >= scanned_.size()) return nullptr;
  FolderInfo f = scanned_[at];
  f.DriveLetter = drive_.Letter;
  f.FileSystem = cut_text(drive_.FileSystem, kMaxFileSystem);
  drive_index_.emplace(id, drive_.Folders.size());
  append_folder(drive_.Folders, std::move(f));
  // Points into the drive's list, so it holds only until the next append; Path is done with it
  // before climbing on.
  return &drive_.Folders.back();
}

const SharedText& ScanFolders::Path(int32_t folder_id) {
  if (folder_id == last_folder_) return last_path_;
  std::string path;
  int32_t id = folder_id;
  for (int level = 0; level < kMaxPathFolders && id != int32_t(kRootFolderId); ++level) {
    const FolderInfo* folder = DriveFolder(id);
    if (!folder) break;
    path = folder->Name + "\\" + path;
    id = folder->ParentId;
  }
  // A call for another folder overwrites the text that earlier returned references refer to.
  last_folder_ = folder_id;
  last_path_ = SharedText(std::string(1, char(std::toupper(static_cast<unsigned char>(drive_.Letter)))) + ":\\" + path);
  return last_path_;
}

void reserve_expected(std::vector<FileInfo>& files, size_t first, int64_t scanned_bytes, int64_t used_bytes) {
  if (files.size() < files.capacity() || files.size() <= first || scanned_bytes <= 0 || used_bytes <= scanned_bytes)
    return;
  const double found = double(files.size() - first);
  // With 1000 records found in 10 of 40 GB, 1000 * 30 / 10 * 1.1 expects 3300 more; the cap of
  // 16000 matters early, when little has been scanned.
  const double rest = std::min(found * double(used_bytes - scanned_bytes) / double(scanned_bytes) * 1.1, found * 16);
  // Growth by a half is what the store does anyway.
  if (rest > double(files.size()) / 2) make_room(files, size_t(rest));
}

}  // namespace vestrel
