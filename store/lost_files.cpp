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
  for (const FolderInfo& f : drive_.Folders) next_id_ = std::max(next_id_, f.Id + 1);
}

void FoundFolders::IndexNewFolders() {
  for (; indexed_ < drive_.Folders.size(); ++indexed_) index_.emplace(drive_.Folders[indexed_].Id, indexed_);
}

int32_t FoundFolders::Add(const std::string& name, int32_t parent_id, int32_t cluster) {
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
  return next_id_ - 1;
}

int32_t FoundFolders::Lost() {
  if (lost_id_ < 0) lost_id_ = Add(kLostFilesName, int32_t(kRootFolderId));
  return lost_id_;
}

int32_t FoundFolders::LostFolder(int64_t number) {
  const auto known = lost_folders_.find(number);
  if (known != lost_folders_.end()) return known->second;
  const int32_t id = Add(std::to_string(number), Lost());
  lost_folders_.emplace(number, id);
  return id;
}

std::string FoundFolders::Path(int32_t id) {
  IndexNewFolders();
  std::string path;
  for (int level = 0; level < kMaxPathFolders && id != int32_t(kRootFolderId); ++level) {
    const auto at = index_.find(id);
    if (at == index_.end()) break;
    path = drive_.Folders[at->second].Name + "\\" + path;
    id = drive_.Folders[at->second].ParentId;
  }
  return std::string(1, char(std::toupper(static_cast<unsigned char>(drive_.Letter)))) + ":\\" + path;
}

}  // namespace vestrel
