/*
 * Scans volumes whose structures contradict themselves: folders that contain their parents,
 * extreme nesting, links outside the data area and a sector size of zero. The scan has to end,
 * list what can still be reached and, for bad links, do so without a logged read error. The last
 * test also passes a record from an earlier good scan to recovery and wiping, which must refuse
 * the volume as the scan does.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "fat/fat_unit.h"
#include "tests/fat/fat_test_volume.h"

namespace vestrel::test {
namespace {

constexpr uint8_t kDir = 0x10;
constexpr uint8_t kFile = 0x20;

// Writes "." and ".." at the start of a directory cluster.
void put_dots(uint8_t* dir, uint32_t self, uint32_t parent) {
  put_entry(dir, ".          ", kDir, self, 0);
  put_entry(dir + 32, "..         ", kDir, parent, 0);
}

// Errors are recognised by the words "invalid" or "Error" in the log, or by any message shown;
// other log lines are allowed.
bool reader_complained(const RecordingHost& host) {
  for (const std::string& line : host.Log)
    if (line.find("invalid") != std::string::npos || line.find("Error") != std::string::npos) return true;
  return !host.Messages.empty();
}

TEST(FatHostile, DirectoryCyclesEnd) {
  MemoryFat image(16, 5000);
  put_entry(image.root(), "A          ", kDir, 3, 0);
  image.set_fat(3, 0xFFFF);
  put_dots(image.cluster(3), 3, 0);
  put_entry(image.cluster(3) + 64, "B          ", kDir, 4, 0);
  // B holds its own parent again, and its cluster chains to itself with every entry in use.
  image.set_fat(4, 4);
  put_dots(image.cluster(4), 4, 3);
  put_entry(image.cluster(4) + 64, "LOOP       ", kDir, 3, 0);
  // Entries 3 to 15 give 13 deleted files, and no zero entry ends the folder early. A folder may
  // have 65536 entries, which is 4096 passes over this 16-entry cluster. LOOP adds no files, since
  // cluster 3 is not walked a second time.
  for (int i = 3; i < 16; ++i) put_entry(image.cluster(4) + 32 * i, "\xE5" "OUND   TXT", kFile, 100, 10);
  FatRun run;
  run.mount("memory", image.bytes);
  EXPECT_EQ(ScanFatVolume(run.st), 1);
  // The self-chained cluster is read until the directory reaches the most entries FAT allows.
  EXPECT_EQ(run.st.Files.size(), 13u * 4096);
  EXPECT_EQ(run.st.Files[0].Path, "C:\\A\\B\\");
  EXPECT_FALSE(reader_complained(run.host));
}

TEST(FatHostile, HundredThousandNestedDirectories) {
  // Deep enough to exhaust the stack if each level were a nested call, and enough clusters to make
  // the volume FAT32.
  constexpr uint32_t kDepth = 100000;
  MemoryFat image(32, kDepth + 10);
  put_entry(image.root(), "D          ", kDir, 3, 0);
  for (uint32_t c = 3; c < 3 + kDepth; ++c) {
    image.set_fat(c, 0x0FFFFFFF);
    put_dots(image.cluster(c), c, c - 1);
    if (c + 1 < 3 + kDepth)
      put_entry(image.cluster(c) + 64, "D          ", kDir, c + 1, 0);
    else
      put_entry(image.cluster(c) + 64, "\xE5" "EEP    TXT", kFile, 0, 100);
  }
  FatRun run;
  run.mount("memory", image.bytes);
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  ASSERT_EQ(run.st.Files.size(), 1u);
  // The path keeps only 20 of the 100000 folder names after the root, which bounds its length.
  std::string innermost = "C:\\";
  for (int i = 0; i < 20; ++i) innermost += "D\\";
  EXPECT_EQ(run.st.Files[0].Path, innermost);
  EXPECT_EQ(run.st.Files[0].Name, "_EEP.TXT");
  EXPECT_EQ(run.st.Files[0].Status, 0);
}

TEST(FatHostile, LinksOutsideTheDataAreaEndTheWalk) {
  MemoryFat image(32, 70000);
  struct Dir {
    const char* name;
    // The links are a free entry, the reserved number 1 and a number past the last cluster, 70001,
    // but below the end marks, which start at 0x0FFFFFF8.
    uint32_t cluster, link;
  } dirs[] = {{"FREE       ", 3, 0}, {"RESERVED   ", 4, 1}, {"PASTEND    ", 5, 0x0FFFFF00}};
  for (int i = 0; i < 3; ++i) {
    put_entry(image.root() + 32 * i, dirs[i].name, kDir, dirs[i].cluster, 0);
    image.set_fat(dirs[i].cluster, dirs[i].link);
    // Every entry of the cluster in use, so the walk must follow the link.
    put_dots(image.cluster(dirs[i].cluster), dirs[i].cluster, 0);
    for (int e = 2; e < 16; ++e) put_entry(image.cluster(dirs[i].cluster) + 32 * e, "\xE5" "ILE    BIN", kFile, 9, 1);
  }
  put_entry(image.root() + 96, "FAR        ", kDir, 0x0FFFFFF0, 0);
  put_entry(image.root() + 128, "\xE5" "ARFILE BIN", kFile, 0x0FFFFFF0, 5000);
  FatRun run;
  run.mount("memory", image.bytes);
  EXPECT_EQ(ScanFatVolume(run.st), 1);
  // Each of the three folders gives the 14 files of its one cluster. FAR adds none, and the
  // deleted file with the same bad first cluster is still listed, with status 0.
  EXPECT_EQ(run.st.Files.size(), 3u * 14 + 1);
  EXPECT_EQ(run.st.Files.back().Status, 0);
  EXPECT_FALSE(reader_complained(run.host));

  // A root cluster out of range: the volume is walked as empty.
  image.bytes->at(44 + 3) = 0x0F;
  FatRun bad_root;
  bad_root.mount("memory", image.bytes);
  EXPECT_EQ(ScanFatVolume(bad_root.st), 1);
  EXPECT_TRUE(bad_root.st.Files.empty());
  EXPECT_FALSE(reader_complained(bad_root.host));
}

TEST(FatHostile, ZeroBytesPerSectorIsRefused) {
  const std::string path = fixture_copy("fat16");
  FatRun run;
  run.mount(path);
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  ASSERT_FALSE(run.st.Files.empty());
  // A copy, because the list is cleared below and the refused scan yields no record to recover or
  // wipe.
  FileInfo record = run.st.Files[0];
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Bytes 11 and 12 of the boot sector hold the bytes per sector. The inner scope closes the
    // stream, so the change is in the file before it is read back.
    f.seekp(11);
    f.write("\0\0", 2);
  }
  const std::vector<uint8_t> before = read_file(path);
  run.st.Files.clear();
  EXPECT_EQ(ScanFatVolume(run.st), 0);
  EXPECT_TRUE(run.st.Files.empty());
  EXPECT_TRUE(run.host.logged(" Bytes Per Sector - Zero"));
  const std::string target = temp_dir() + "/x.bin";
  EXPECT_EQ(RecoverFatFile(run.st, SingleFileHold(), record, target), 0);
  EXPECT_TRUE(read_file(target).empty());
  EXPECT_EQ(WipeFatFile(run.st, record), 0);
  // The image is unchanged byte for byte, so the refused wipe wrote nothing.
  EXPECT_EQ(read_file(path), before);
}

}  // namespace
}  // namespace vestrel::test
