#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/scan_folders.h"

namespace vestrel::test {
namespace {

TEST(ScanFolders, FolderEntersTheDriveListWhenAPathThroughItIsBuilt) {
  DriveInfo drive;
  drive.Letter = 'e';
  drive.FileSystem = "FAT32";
  FolderInfo known;  // a folder an earlier scan of the drive listed keeps its place and name
  known.Id = 100;
  known.Name = "Known";
  known.ParentId = int32_t(kRootFolderId);
  drive.Folders.push_back(known);

  ScanFolders folders(drive);
  const int32_t root = folders.Add("E:", int32_t(kRootFolderId) - 1, false, 2);
  const int32_t a = folders.Add("A", root, false, 7);
  const int32_t unused = folders.Add("Unused", a, true);
  const int32_t b = folders.Add("B", a, true, 8);
  EXPECT_EQ(root, int32_t(kRootFolderId));  // ids are the walk's order + 5
  EXPECT_EQ(b, unused + 1);

  EXPECT_EQ(folders.Path(b).str(), "E:\\A\\B\\");
  EXPECT_EQ(folders.Path(100).str(), "E:\\Known\\");
  EXPECT_EQ(folders.Path(999).str(), "E:\\");  // an id nobody gave
  ASSERT_EQ(drive.Folders.size(), 3u);
  EXPECT_EQ(drive.Folders[1].Name, "B");
  EXPECT_EQ(drive.Folders[1].FolderCluster, 8);
  EXPECT_EQ(drive.Folders[1].Deleted, 1);
  EXPECT_EQ(drive.Folders[1].DriveLetter, 'e');
  EXPECT_EQ(drive.Folders[1].FileSystem, "FAT32");
  EXPECT_EQ(drive.Folders[2].Name, "A");

  // A path is kept whole, however long.
  const int32_t deep = folders.Add(std::string(300, 'x'), b, true);
  EXPECT_EQ(folders.Path(deep).str(), "E:\\A\\B\\" + std::string(300, 'x') + "\\");
}

TEST(ScanFolders, RoomIsReservedForTheRecordsTheRestOfTheScanIsExpectedToFind) {
  struct Case {
    size_t earlier, found;  // records of earlier drives, records of this scan
    int64_t scanned, used;
    size_t min_capacity, max_capacity;  // of the whole store
  };
  const Case cases[] = {
      {0, 1000, 100, 1000, 10000, 11000},        // a tenth scanned: about ten times as many in all
      {500, 1000, 100, 1000, 10500, 11500},      // earlier drives' records do not count as found
      {0, 1000, 1, 1000000, 17000, 17000},       // little scanned: at most 16 times as many more
      {0, 1000, 990, 1000, 1000, 1000},          // nearly done: the store's own growth is enough
      {0, 1000, 0, 1000, 1000, 1000},            // nothing live scanned yet: no guess
  };
  for (const Case& c : cases) {
    std::vector<FileInfo> files(c.earlier + c.found);
    files.shrink_to_fit();
    reserve_expected(files, c.earlier, c.scanned, c.used);
    EXPECT_GE(files.capacity(), c.min_capacity) << c.scanned;
    EXPECT_LE(files.capacity(), c.max_capacity) << c.scanned;
  }
}

}  // namespace
}  // namespace vestrel::test
