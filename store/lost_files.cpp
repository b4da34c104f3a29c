/*
 * Adds folders to a drive's folder list and builds paths by climbing parent ids through it. Other
 * code may append to the same list, so Add, LostFolder and Path first index whatever lies past
 * indexed_, which also keeps next_id_ above the ids listed. Lost looks for its folder in the list
 * before making one and then remembers the id.
 */
#include "store/lost_files.h"

#include <algorithm>
#include <cctype>

#include "base/ansi_text.h"

namespace vestrel {

namespace {

constexpr int kMaxPathFolders = 20;

}  // namespace

FoundFolders::FoundFolders(DriveInfo& drive, int32_t min_id)
    : drive_(drive), next_id_(std::max(min_id, int32_t(kRootFolderId)) + 1) {
  IndexNewFolders();
}

void FoundFolders::IndexNewFolders() {
  // Folders others added meanwhile keep their ids.
  for (; indexed_ < drive_.Folders.size(); ++indexed_) {
    // When an id is listed twice, the first folder keeps the entry, as emplace does not replace.
    index_.emplace(drive_.Folders[indexed_].Id, indexed_);
    next_id_ = std::max(next_id_, drive_.Folders[indexed_].Id + 1);
  }
}

int32_t FoundFolders::Child(int32_t parent_id, const std::string& name) const {
  for (const FolderInfo& f : drive_.Folders)
    if (f.ParentId == parent_id && f.Name == name) return f.Id;
  return -1;
}

int32_t FoundFolders::Add(const std::string& name, int32_t parent_id, int32_t cluster) {
  IndexNewFolders();
  FolderInfo f;
  f.Id = next_id_++;
  f.DriveLetter = drive_.Letter;
  f.FileSystem = cut_text(drive_.FileSystem, kMaxFileSystem);
  f.FolderCluster = cluster;
  f.Name = cut_text(name);
  f.ParentId = parent_id;
  f.Deleted = 1;
  append_folder(drive_.Folders, std::move(f));
  IndexNewFolders();
  // Indexing the new folder leaves next_id_ at one past its id, so this is the id given above.
  return next_id_ - 1;
}

int32_t FoundFolders::Lost() {
  // One lost-files folder on a drive, whoever made it first.
  if (lost_id_ < 0) lost_id_ = Child(int32_t(kRootFolderId), kLostFilesName);
  if (lost_id_ < 0) lost_id_ = Add(kLostFilesName, int32_t(kRootFolderId));
  return lost_id_;
}

int32_t FoundFolders::LostFolder(int64_t number) {
  const auto known = lost_folders_.find(number);
  if (known != lost_folders_.end()) return known->second;
  // A scan lists a folder whose record it could not read there under its own number.
  const std::string name = std::to_string(number);
  IndexNewFolders();
  // A larger number cannot be a folder id, and casting it could land on an unrelated folder.
  const auto listed = number <= INT32_MAX ? index_.find(int32_t(number)) : index_.end();
  const bool there = listed != index_.end() && drive_.Folders[listed->second].ParentId == Lost() &&
                     drive_.Folders[listed->second].Name == name;
  const int32_t id = there ? int32_t(number) : Add(name, Lost());
  lost_folders_.emplace(number, id);
  return id;
}

std::string FoundFolders::Path(int32_t id) {
  IndexNewFolders();
  std::string path;
  // The level limit also ends the climb should parent ids form a loop. An unlisted id ends it
  // early, and the names gathered so far then hang directly under the drive's root.
  for (int level = 0; level < kMaxPathFolders && id != int32_t(kRootFolderId); ++level) {
    const auto at = index_.find(id);
    if (at == index_.end()) break;
    path = drive_.Folders[at->second].Name + "\\" + path;
    id = drive_.Folders[at->second].ParentId;
  }
  return std::string(1, char(std::toupper(static_cast<unsigned char>(drive_.Letter)))) + ":\\" + path;
}

}  // namespace vestrel
