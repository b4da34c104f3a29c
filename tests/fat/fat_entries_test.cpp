#include <gtest/gtest.h>

#include <map>

#include "fat/fat_unit.h"
#include "tests/fat/fat_test_volume.h"

namespace vestrel::test {
namespace {

constexpr uint8_t kDir = 0x10;
constexpr uint8_t kFile = 0x20;

TEST(FatEntries, NamesSizesAndDeletedFolders) {
  MemoryFat image(16, 5000);
  uint8_t* e = image.root();
  put_long_entry(e, u"bad\xD800name.txt");  // no character mid-name: passed over
  put_entry(e += 32, "\xE5" "ADNAM~1TXT", kFile, 20, 10);
  put_long_entry(e += 32, u"trail.txt\xD800");  // only at the end: trimmed
  put_entry(e += 32, "\xE5" "RAIL~1 TXT", kFile, 21, 10);
  put_entry(e += 32, "\xE5" "BC     TXT", kFile, 22, 5);
  put_entry(e += 32, "\xE5" "UGE    BIN", kFile, 23, 0xC0000000u);  // larger than the volume
  // Deleted long-name entries whose attribute byte was cleared or changed read as short entries.
  put_long_entry(e += 32, u"cleared.txt");
  e[11] = 0;
  put_long_entry(e += 32, u"\x4E2D\x6587\x4E2D\x6587\x4E2D");  // no byte below 0x20 in the name; U+FFFF as size
  e[11] = kFile;
  put_entry(e += 32, "\xE5" "MPTY   DAT", kFile, 24, 0);
  put_entry(e += 32, "LIVE    TXT", kFile, 25, 7);
  put_entry(e += 32, "\xE5" "OLD       ", kDir, 10, 0);
  put_entry(e += 32, "\xE5" "OOD       ", kDir, 11, 0);
  // OLD's cluster has been reused: its first entry is no longer ".".
  put_entry(image.cluster(10), "OTHER   TXT", kFile, 30, 10);
  put_entry(image.cluster(10) + 32, "\xE5" "OST    TXT", kFile, 31, 10);
  put_entry(image.cluster(11), ".          ", kDir, 11, 0);
  put_entry(image.cluster(11) + 32, "..         ", kDir, 0, 0);
  put_entry(image.cluster(11) + 64, "INSIDE  TXT", kFile, 40, 30);
  // A folder inside OOD that was never marked deleted itself.
  put_entry(image.cluster(11) + 96, "SUB        ", kDir, 12, 0);
  put_entry(image.cluster(12), ".          ", kDir, 12, 0);
  put_entry(image.cluster(12) + 32, "..         ", kDir, 11, 0);
  put_entry(image.cluster(12) + 64, "DEEP    TXT", kFile, 41, 20);

  FatRun run;
  run.mount("memory", image.bytes);
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  std::map<std::string, std::pair<std::string, int64_t>> found;
  for (const FileInfo& f : run.st.Files) found[f.Name] = {f.Path, f.Size};
  const std::map<std::string, std::pair<std::string, int64_t>> expected = {
      {"trail.txt", {"C:\\", 10}},
      {"_BC.TXT", {"C:\\", 5}},
      {"INSIDE.TXT", {"C:\\_OOD\\", 30}},
      {"DEEP.TXT", {"C:\\_OOD\\SUB\\", 20}},
  };
  EXPECT_EQ(found, expected);
  ASSERT_EQ(run.drive().Folders.size(), 2u);
  EXPECT_EQ(run.drive().Folders[0].Name, "_OOD");
  EXPECT_EQ(run.drive().Folders[0].Deleted, 1);
  EXPECT_EQ(run.drive().Folders[0].ParentId, 5);
  EXPECT_TRUE(run.host.Log.empty());
}

TEST(FatEntries, SizesAboveTwoGigabytesStayPositive) {
  // The boot sector claims 50000 clusters of 64 KiB (3.2 GB); the device holds the first 50.
  MemoryFat image(16, 50, 128);
  uint8_t* bs = image.at(0);
  bs[19] = bs[20] = 0;
  const uint32_t sectors = 1 + image.fat_sectors + 32 + 50000 * 128;
  for (int i = 0; i < 4; ++i) bs[32 + i] = uint8_t(sectors >> (8 * i));
  put_entry(image.root(), "\xE5" "UGE    BIN", kFile, 3, 0xC0000000u);
  FatRun run;
  run.mount("memory", image.bytes);
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  ASSERT_EQ(run.st.Files.size(), 1u);
  EXPECT_EQ(run.st.Files[0].Size, 3221225472);
}

TEST(FatEntries, FullRootIsWalkedOnce) {
  MemoryFat image(12, 1000);
  for (int i = 0; i < 512; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "\xE5%03d    BIN", i);
    put_entry(image.root() + 32 * i, name, kFile, 0, 1);
  }
  FatRun run;
  run.mount("memory", image.bytes);
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  ASSERT_EQ(run.st.Files.size(), 512u);
  EXPECT_EQ(run.st.Files.back().Name, "_511.BIN");
  EXPECT_EQ(run.st.Files.back().EntryOffset, 511 * 32);
  EXPECT_EQ(run.host.FileCountText, "Files: 512");
}

}  // namespace
}  // namespace vestrel::test
