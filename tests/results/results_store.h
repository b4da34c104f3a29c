#pragma once
// A hand-made scan of two drives for the results tests: c: (FAT32) and d: (NTFS), no images needed.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/app_state.h"
#include "base/text_table.h"
#include "results/file_types.h"
#include "results/folder_tree.h"
#include "tests/support/test_support.h"

namespace vestrel::test {

inline FileInfo make_file(int drive, char letter, const std::string& name, uint32_t parent, int64_t size = 0) {
  FileInfo f;
  f.DriveIndex = drive;
  f.DriveLetter = letter;
  f.FileSystem = letter == 'c' ? "FAT32" : "NTFS";
  f.Name = name;
  f.Size = size;
  f.ParentRecord = parent;
  f.Path = std::string(1, static_cast<char>(letter - 'a' + 'A')) + ":\\";
  return f;
}

inline FolderInfo make_folder(char letter, int32_t id, int32_t parent, const std::string& name, bool deleted = false) {
  FolderInfo f;
  f.Id = id;
  f.DriveLetter = letter;
  f.ParentId = parent;
  f.Name = name;
  f.Deleted = deleted ? 1 : 0;
  return f;
}

// Builds the folder tree as a scan does: a drive node per drive, each drive's sorted folders below it.
inline void build_tree(AppState& st) {
  reset_folder_tree(st);
  for (size_t i = 0; i < st.ScannedDrives.size(); ++i) {
    DriveInfo& drive = st.ScannedDrives[i];
    TreeNode& node = add_drive_node(st, static_cast<int>(i));
    sort_folders(drive.Folders, 0, static_cast<int>(drive.Folders.size()) - 1);
    build_folder_subtree(node, drive, static_cast<int32_t>(kRootFolderId), 0, static_cast<int32_t>(kRootFolderId));
  }
  finish_folder_tree(st);
}

// c:\ holds Docs (30), Alpha (31, deleted) with Beta (40), and Newer (60) with Moved (50, an older id under
// a newer folder); 70 names a parent that is not listed. d:\ holds Shared (40) with sub (41).
struct TwoDriveScan {
  RecordingHost host;
  AppState st{host};

  TwoDriveScan() {
    st.LanguageBase = kEnglishBase;
    DriveInfo c, d;
    c.Letter = 'c';
    c.FileSystem = "FAT32";
    d.Letter = 'd';
    d.FileSystem = "NTFS";
    c.Folders = {make_folder('c', 50, 60, "Moved"), make_folder('c', 40, 31, "Beta"),
                 make_folder('c', 30, 5, "Docs"),   make_folder('c', 70, 99, "Orphan"),
                 make_folder('c', 60, 5, "Newer"),  make_folder('c', 31, 5, "Alpha", true)};
    d.Folders = {make_folder('d', 41, 40, "sub"), make_folder('d', 40, 5, "Shared")};
    st.ScannedDrives = {c, d};
    for (const FileInfo& f :
         {make_file(0, 'c', "report.doc", 5, 1024), make_file(0, 'c', "readme", 5, 10),
          make_file(0, 'c', "old.wks", 30, 2000), make_file(0, 'c', "photo.JPEG", 31, 3000),
          make_file(0, 'c', "photo.jpg", 40, 4000), make_file(0, 'c', "moved.txt", 50, 5),
          make_file(0, 'c', "lost.txt", 70, 6), make_file(1, 'd', "archive.tar.gz", 40, 7000),
          make_file(1, 'd', "file.", 40, 8), make_file(1, 'd', "page.shtml", 41, 900),
          make_file(1, 'd', "x.torrent", 5, 1025)})
      append_file(st.Files, f);
    for (size_t i = 0; i < st.Files.size(); ++i) st.Files[i].RecordNo = static_cast<int32_t>(i);
    build_tree(st);
    assign_types(st);
    set_folder_filter(st, 0, 0, 0);
  }

  // Wipes record i as the wipe leaves it: no name, one type count less, one more wiped.
  void wipe(size_t i) {
    --st.Types.Rows[st.Files[i].TypeIndex].FileCount;
    st.Files[i].Name.clear();
    ++st.WipedCount;
  }
};

// Names of the records in the current view, in row order.
inline std::vector<std::string> view_names(const AppState& st) {
  std::vector<std::string> names;
  for (int32_t i : st.Visible) names.push_back(st.Files[static_cast<size_t>(i)].Name);
  return names;
}

inline std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace vestrel::test
