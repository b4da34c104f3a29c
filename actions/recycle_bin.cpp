#include "actions/recycle_bin.h"

#include <map>
#include <utility>

#include "actions/file_system_readers.h"
#include "base/ansi_text.h"
#include "base/little_endian.h"
#include "ntfs/ntfs_scan.h"
#include "results/results_list.h"
#include "store/lost_files.h"

namespace vestrel {

namespace {

constexpr size_t kHeaderBytes = 24;     // version, size, deletion time
constexpr size_t kVersion1Bytes = 544;  // the header and 260 UTF-16 units
constexpr uint32_t kMaxPathUnits = 32767;
constexpr int64_t kMaxInfoBytes = 64 * 1024;
constexpr char kBinFolder[] = "\\$RECYCLE.BIN\\";

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "$I…" or "$R…" (kind 'I' or 'R'). A deleted FAT short name has lost its "$", so the first character is
// not compared.
bool is_bin_item(const std::string& name, char kind) {
  return name.size() > 2 && (name[1] == kind || name[1] == kind - 'A' + 'a');
}

// Whether path is a user's folder of a Recycle Bin: "X:\$Recycle.Bin\<SID>".
bool is_bin_folder(const std::string& path) {
  const std::string upper = upper_ascii(path);
  const size_t at = upper.find(kBinFolder);
  if (at == std::string::npos) return false;
  const size_t sid = at + sizeof kBinFolder - 1;
  return upper.find('\\', sid) == upper.size() - 1 && upper.size() - 1 > sid;
}

// The folder names of a Windows path without its drive ("C:\") or share ("\\server\share\"); "." and ".."
// are dropped, so that the path cannot climb above the drive.
std::vector<std::string> folders_of(const std::string& path) {
  size_t at = 0;
  if (path.size() >= 2 && path[1] == ':') at = 2;
  else if (starts_with(path, "\\\\")) {
    for (int separators = 0; at < path.size() && separators < 4; ++at) separators += path[at] == '\\';
  }
  std::vector<std::string> parts;
  for (size_t end; at <= path.size(); at = end + 1) {
    end = path.find('\\', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != "." && part != "..") parts.push_back(std::move(part));
  }
  return parts;
}

// The drive's folders by parent and upper-case name, so that an original folder the scan met is used again.
class FolderPlaces {
 public:
  explicit FolderPlaces(DriveInfo& drive) : drive_(drive), found_(drive) {
    for (const FolderInfo& f : drive.Folders) ids_.emplace(std::make_pair(f.ParentId, upper_ascii(f.Name)), f.Id);
  }
  // The folder at the end of names under the drive's root, made where missing.
  int32_t Place(const std::vector<std::string>& names) {
    int32_t id = int32_t(kRootFolderId);
    for (const std::string& name : names) {
      const auto key = std::make_pair(id, upper_ascii(cut_text(name)));
      const auto known = ids_.find(key);
      id = known != ids_.end() ? known->second : ids_.emplace(key, found_.Add(name, id)).first->second;
    }
    return id;
  }
  std::string Path(int32_t id) { return found_.Path(id); }
  // The $R folder under parent whose name ends in suffix (upper case): its id, or -1.
  int32_t BinFolder(int32_t parent, const std::string& suffix) const {
    for (const FolderInfo& f : drive_.Folders)
      if (f.ParentId == parent && is_bin_item(f.Name, 'R') && upper_ascii(f.Name.substr(2)) == suffix) return f.Id;
    return -1;
  }
  // Gives the folder id a new name and parent; Place may have moved the drive's list since it was found.
  void Move(int32_t id, const std::string& name, int32_t parent) {
    for (FolderInfo& f : drive_.Folders)
      if (f.Id == id) {
        f.Name = cut_text(name);
        f.ParentId = parent;
      }
  }

 private:
  DriveInfo& drive_;
  FoundFolders found_;
  std::map<std::pair<int32_t, std::string>, int32_t> ids_;
};

std::optional<RecycledItem> read_item(VolumeJob& job, const FileInfo& record) {
  const FileSystemReader* reader = reader_for(record.FileSystem);
  if (!reader || !reader->Copy || record.Size < int64_t(kHeaderBytes) || record.Size > kMaxInfoBytes) return {};
  MemorySink sink(static_cast<size_t>(record.Size));
  VolumeHold hold;
  reader->Copy(job, hold, record, sink);
  return parse_recycle_info(sink.bytes());
}

}  // namespace

bool is_recycle_info(const FileInfo& record) {
  return is_bin_item(record.Name, 'I') && is_bin_folder(std::string(record.Path));
}

std::optional<RecycledItem> parse_recycle_info(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kHeaderBytes + 4) return {};
  const uint8_t* b = bytes.data();
  RecycledItem item;
  item.Size = static_cast<int64_t>(le64(b + 8));
  const int64_t deleted = static_cast<int64_t>(le64(b + 16));
  size_t units = 0;
  switch (le64(b)) {
    case 1:
      if (bytes.size() < kVersion1Bytes) return {};
      units = (kVersion1Bytes - kHeaderBytes) / 2;
      break;
    case 2:
      units = le32(b + kHeaderBytes);
      if (units == 0 || units > kMaxPathUnits || bytes.size() < kHeaderBytes + 4 + 2 * size_t{units}) return {};
      b += 4;
      break;
    default:
      return {};
  }
  const uint8_t* path = b + kHeaderBytes;
  size_t length = 0;
  while (length < units && (path[2 * length] | path[2 * length + 1]) != 0) ++length;
  item.OriginalPath = to_ansi_le(path, length);
  if (item.OriginalPath.empty() || item.Size < 0 || deleted <= 0) return {};
  item.Deleted = FileTimeToDateTime(deleted);
  return item;
}

void name_recycled_files(VolumeJob& job, size_t first) {
  DriveInfo& drive = job.current_drive();
  std::vector<size_t> infos;
  for (size_t i = first; i < job.Files.size(); ++i) {
    const FileInfo& f = job.Files[i];
    if (is_recycle_info(f)) infos.push_back(i);
  }
  if (infos.empty()) return;
  FolderPlaces places(drive);
  for (size_t info : infos) {
    if (job.StopRequested) return;
    job.pump();
    const FileInfo i_file = job.Files[info];
    const std::string suffix = upper_ascii(i_file.Name.substr(2));
    const std::optional<RecycledItem> item = read_item(job, i_file);
    if (!item) continue;
    std::vector<std::string> folders = folders_of(item->OriginalPath);
    if (folders.empty()) continue;
    const std::string deleted = date_text(item->Deleted);
    bool found = false;
    // A file: the $R file beside its $I.
    for (size_t r = first; r < job.Files.size(); ++r) {
      FileInfo& f = job.Files[r];
      if (f.ParentRecord != i_file.ParentRecord || f.Path != i_file.Path || !is_bin_item(f.Name, 'R') ||
          upper_ascii(f.Name.substr(2)) != suffix)
        continue;
      const std::string was = f.Name;
      f.Name = cut_text(folders.back());
      folders.pop_back();
      f.ParentRecord = static_cast<uint32_t>(places.Place(folders));
      f.Path = places.Path(int32_t(f.ParentRecord));
      out_text(job.host, " Recycle Bin: " + std::string(i_file.Path) + was + " is " + std::string(f.Path) + f.Name +
                             ", deleted " + deleted);
      found = true;
      break;
    }
    if (found) continue;
    // A folder: the $R folder takes the original folder's name and place; what lies below it follows.
    const int32_t id = places.BinFolder(int32_t(i_file.ParentRecord), suffix);
    if (id < 0) continue;
    const std::string was = places.Path(id);
    const std::string name = folders.back();
    folders.pop_back();
    places.Move(id, name, places.Place(folders));
    const std::string now = places.Path(id);
    for (size_t r = first; r < job.Files.size(); ++r) {
      FileInfo& f = job.Files[r];
      const std::string path(f.Path);
      if (starts_with(path, was.c_str())) f.Path = now + path.substr(was.size());
    }
    out_text(job.host, " Recycle Bin: " + was + " is " + now + ", deleted " + deleted);
  }
}

}  // namespace vestrel
