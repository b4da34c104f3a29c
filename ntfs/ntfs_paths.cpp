/*
 * Finds the name a record is listed under and turns a parent number into a folder path. BuildPath
 * climbs from folder to folder towards the root, taking each from the drive's folder list when it
 * is there, and otherwise from its file record, after which it is added to the list. position_
 * indexes that list, so an append must be followed by IndexNewFolders before the next lookup.
 */
#include "ntfs/ntfs_paths.h"

#include <cctype>

#include "store/drive_info.h"
#include "base/ansi_text.h"
#include "ntfs/ntfs_extents.h"

namespace vestrel {

namespace {

constexpr int kMaxLevels = 20;

}  // namespace

RecordName ChooseName(std::span<const uint8_t> record) {
  RecordName chosen;
  // Namespaces 0 to 3 are all below 4. A DOS name (2) gives way to a later Win32 name (1), while a
  // second Win32 name does not replace the first.
  int best = 4;
  AttributeWalk walk(record);
  for (Attr a = walk.Next(); a; a = walk.Next()) {
    if (a.type() != kAttrFileName || a.name_length() != 0 || !a.resident() || a.value_length() < 66) continue;
    const uint8_t* v = a.value();
    const uint8_t length = v[64], space = v[65];
    // The name must lie whole inside the value: 10 characters need 66 + 20 = 86 bytes.
    if (66u + 2u * length > a.value_length()) continue;
    if (space < best) {
      best = space;
      chosen.Parent = le32(v);
      chosen.ParentSequence = le16(v + 6);
      chosen.Units = v + 66;
      chosen.Length = length;
      chosen.Found = true;
    }
  }
  return chosen;
}

RecordName ExtensionName(NtfsVolume& volume, int64_t number, std::span<const uint8_t> record,
                         std::vector<uint8_t>& extension) {
  const bool in_use = (RecordFlags(record.data()) & kRecordInUse) != 0;
  // Each record read overwrites extension, and the returned name points into it, so the first
  // record with a usable name ends the search.
  for (const AttributeListEntry& e : ReadAttributeList(volume, record)) {
    if (e.Type != kAttrFileName || e.Record == number) continue;
    if (!volume.ReadFileRecord(e.Record, extension) || !ExtensionOf(extension, number, e.Sequence, in_use)) continue;
    const RecordName chosen = ChooseName(extension);
    if (chosen.Found) return chosen;
  }
  return {};
}

NtfsPaths::NtfsPaths(NtfsVolume& volume, DriveInfo& drive) : volume_(volume), drive_(drive), folders_(drive.Folders) {
  IndexNewFolders();
}

void NtfsPaths::IndexNewFolders() {
  // emplace keeps the first position of a repeated id. Positions are stored because pointers would
  // break when the vector grows.
  for (; indexed_ < folders_.size(); ++indexed_) position_.emplace(folders_[indexed_].Id, indexed_);
}

bool NtfsPaths::LookupFolder(int32_t number, std::string& name, int32_t& parent) const {
  const auto found = position_.find(number);
  if (found == position_.end()) return false;
  const FolderInfo& f = folders_[found->second];
  name = f.Name;
  parent = f.ParentId;
  return true;
}

void NtfsPaths::AddFolder(int32_t number, const std::string& name, int32_t parent, uint8_t deleted) {
  FolderInfo f;
  f.Id = number;
  f.DriveLetter = drive_.Letter;
  f.FileSystem = drive_.FileSystem.substr(0, kMaxFileSystem);
  f.Name = cut_text(name);
  f.ParentId = parent;
  f.Deleted = deleted;
  append_folder(folders_, std::move(f));
  IndexNewFolders();
}

void NtfsPaths::AddUnreadableFolder(int32_t number) {
  // Its ids lie past the table's record numbers, as the deep scan's do.
  if (!lost_) lost_.emplace(drive_, int32_t(std::min<int64_t>(volume_.RecordCount, INT32_MAX - 1)));
  const int32_t lost = lost_->Lost();
  IndexNewFolders();
  AddFolder(number, std::to_string(number), lost, 1);
  out_text(volume_.host(), " " + drive_.root() + " MFT record " + std::to_string(number) +
                               ", a folder, cannot be read: what lay in it is listed under " + drive_.root() +
                               kLostFilesName + "\\" + std::to_string(number) + "\\",
           MessageKind::Error);
}

const SharedText& NtfsPaths::BuildPath(uint32_t parent_number) {
  // Known folders never change, so a path once built stays right.
  if (!last_path_.empty() && parent_number == last_parent_) return last_path_;
  // For folder B in folder A in the root, acc grows from "B\" to "A\B\", and the result is
  // "C:\A\B\". A number up to the root's makes no pass and gives "C:\".
  std::string acc;
  int64_t n = static_cast<int32_t>(parent_number);
  std::vector<uint8_t> record, extension;
  // At most 20 levels: a parent chain that loops ends here too.
  const int passes = n <= static_cast<int64_t>(kRootFolderId) ? 0 : kMaxLevels;
  for (int pass = 0; pass < passes; ++pass) {
    if (n == kRootFolderId) break;
    std::string name;
    int32_t parent = 0;
    // The lost-files folders have numbers past the table's.
    if (LookupFolder(static_cast<int32_t>(n), name, parent)) {
      acc = name + "\\" + acc;
      n = parent;
      continue;
    }
    if (n > volume_.RecordCount) break;
    if (!volume_.ReadFileRecord(n, record)) {
      AddUnreadableFolder(static_cast<int32_t>(n));
      // The folder is in the list now, so the next pass finds it by lookup and climbs on from
      // there.
      continue;
    }
    RecordName chosen = ChooseName(record);
    if (!chosen.Found) chosen = ExtensionName(volume_, n, record, extension);
    const uint16_t flags = RecordFlags(record.data());
    uint8_t deleted = 0;
    if ((flags & kRecordIsDirectory) && chosen.Found && chosen.Length > 0) {
      name = to_ansi_le(chosen.Units, chosen.Length);
      parent = static_cast<int32_t>(chosen.Parent);
    } else {
      // The record is no folder any more or has no name, so record 57 becomes "Deleted 57"
      // directly under the root.
      name = "Deleted " + std::to_string(n);
      parent = kRootFolderId;
      deleted = 1;
    }
    if (!(flags & kRecordInUse)) deleted = 1;
    AddFolder(static_cast<int32_t>(n), name, parent, deleted);
    // Cut as AddFolder stores it, so a later climb through the list builds the same path.
    acc = cut_text(name) + "\\" + acc;
    n = parent;
  }
  last_parent_ = parent_number;
  last_path_ = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(drive_.Letter)))) + ":\\" + acc;
  return last_path_;
}

}  // namespace vestrel
