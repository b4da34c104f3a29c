// The deep scan on real volumes: a deleted folder whose later clusters no walk reaches (fls lists their
// entries as orphans), and FAT32 and FAT16 volumes quick-formatted by mkfs.fat over their old content.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "fat/fat_dir_entry.h"
#include "fat/fat_unit.h"
#include "tests/fat/fat_test_volume.h"

namespace vestrel::test {
namespace {

// The regular files `fls -rdp` lists under $OrphanFiles: inode and fls's name.
std::map<std::string, std::string> fls_orphan_files(const std::string& image) {
  std::ifstream in(fixture_path(image + ".fls.txt"));
  std::map<std::string, std::string> files;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 6 || line[2] != 'r' || line.find("$OrphanFiles/") == std::string::npos) continue;
    const size_t colon = line.find(":\t");
    files[line.substr(6, colon - 6)] = line.substr(line.rfind('/') + 1);
  }
  return files;
}

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct DeepRun : FatRun {
  size_t normal = 0;  // records of the normal scan, before the deep scan's
  explicit DeepRun(const std::string& image) {
    mount(fixture_copy(image));
    EXPECT_EQ(ScanFatVolume(st), 1);
    normal = st.Files.size();
    EXPECT_EQ(DeepScanFatVolume(st), 1);
  }
  // The deep scan's record of a file with this name (or fls's short name) and size.
  const FileInfo* deep_find(const std::string& name, const std::string& short_name, int64_t size) const {
    for (size_t i = normal; i < st.Files.size(); ++i) {
      const FileInfo& f = st.Files[i];
      if (f.Size == size && (f.Name == name || upper(f.Name) == upper(short_name))) return &f;
    }
    return nullptr;
  }
  std::string recovered_sha(FileInfo& f) {
    const std::string target = temp_dir() + "/out";
    EXPECT_EQ(RecoverFatFile(st, SingleFileHold(), f, target), 1) << f.Name;
    return sha256_hex(read_file(target));
  }
};

TEST(FatDeepScan, FindsWhatFlsListsAsOrphansOnceAndRecoversIt) {
  DeepRun run("fat16-orphans");
  FatRun plain;
  plain.mount(fixture_copy("fat16-orphans"));
  ASSERT_EQ(ScanFatVolume(plain.st), 1);
  // The normal scan's part of the list is what it is without the deep scan.
  ASSERT_EQ(run.normal, plain.st.Files.size());
  for (size_t i = 0; i < run.normal; ++i) {
    EXPECT_EQ(run.st.Files[i].Name, plain.st.Files[i].Name);
    EXPECT_EQ(run.st.Files[i].Path, plain.st.Files[i].Path);
  }

  std::map<std::string, TruthRow> truth;
  for (const TruthRow& row : read_truth("fat16-orphans")) truth[row.Inode] = row;
  const auto orphans = fls_orphan_files("fat16-orphans");
  ASSERT_GT(orphans.size(), 10u);
  EXPECT_EQ(run.st.Files.size() - run.normal, orphans.size());
  for (const auto& [inode, fls_name] : orphans) {
    const TruthRow& row = truth.at(inode);
    SCOPED_TRACE(row.Name);
    const FileInfo* f = run.deep_find(row.Name, fls_name, row.Size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Status, 100);
    EXPECT_EQ(run.recovered_sha(const_cast<FileInfo&>(*f)), row.Sha256);
    // The subfolder named in a lost cluster is placed under the folder its ".." names; entries of
    // clusters that open no folder go to a folder named for their cluster.
    if (row.Path == "/many/inner/")
      EXPECT_EQ(f->Path, "C:\\_any\\_nner\\");
    else
      EXPECT_EQ(f->Path.str().rfind("C:\\Lost files\\", 0), 0u) << f->Path;
  }
  // Nothing twice: each entry once, whether the walk or the deep scan found it.
  std::set<std::pair<int64_t, int64_t>> seen;
  for (const FileInfo& f : run.st.Files) EXPECT_TRUE(seen.insert({f.FirstCluster, f.Size}).second) << f.Name;
}

TEST(FatDeepScan, AfterAQuickFormatListsTheOldFoldersFilesAndRecoversThem) {
  for (const char* image : {"fat32-formatted", "fat16-formatted"}) {
    SCOPED_TRACE(image);
    DeepRun run(image);
    EXPECT_EQ(run.normal, 0u);  // the new root is empty
    std::map<std::string, std::string> orphans = fls_orphan_files(image);
    size_t expected = 0;
    for (const TruthRow& row : read_truth(image)) {
      if (row.Kind != "file" || row.Size == 0) continue;
      SCOPED_TRACE(row.Path + row.Name);
      const FileInfo* f = run.deep_find(row.Name, orphans[row.Inode], row.Size);
      // The root's entries went with the format.
      if (row.Path == "/") {
        EXPECT_EQ(f, nullptr);
        continue;
      }
      ++expected;
      ASSERT_NE(f, nullptr);
      EXPECT_TRUE(orphans.contains(row.Inode));
      // The top folder's name was in the old root: it becomes its cluster; the folders below keep theirs.
      const std::string below = row.Path.substr(row.Path.find('/', 1));
      std::string want = below;
      std::replace(want.begin(), want.end(), '/', '\\');
      EXPECT_EQ(f->Path.str().rfind("C:\\Lost files\\", 0), 0u) << f->Path;
      EXPECT_EQ(f->Path.substr(f->Path.size() - want.size()), want) << f->Path;
      EXPECT_EQ(run.recovered_sha(const_cast<FileInfo&>(*f)), row.Sha256);
    }
    // Nothing else: no data cluster of the old files was taken for a folder.
    EXPECT_EQ(run.st.Files.size(), expected);
    EXPECT_EQ(run.host.ProgressPosition, 100);
  }
}

TEST(FatDeepScan, StopEndsTheReadOfFreeSpace) {
  FatRun run;
  run.mount(fixture_copy("fat32-formatted"));
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  // Stopped at the first read after progress moved: a stop at the first pump would depend on how much
  // the machine reads in 10 ms.
  run.host.ProgressPosition = 0;
  run.st.OpenDevice = watched_opener(run.st.OpenDevice, [&] { run.st.StopRequested = run.host.ProgressPosition > 0; });
  ASSERT_EQ(DeepScanFatVolume(run.st), 1);
  // Progress counts the free space read: one piece of it, not all.
  EXPECT_GT(run.host.ProgressPosition, 0);
  EXPECT_LT(run.host.ProgressPosition, 50);
}

// Two free folder clusters whose ".." entries name each other, each named by an entry of the other.
TEST(FatDeepScan, FoldersWhoseParentsFormACycleGoToLostFiles) {
  MemoryFat v(16, 5000);
  for (uint32_t c : {10u, 11u}) {
    const uint32_t other = c == 10 ? 11 : 10;
    uint8_t* d = v.cluster(c);
    put_entry(d, ".          ", kDirectory, c, 0);
    put_entry(d + 32, "..         ", kDirectory, other, 0);
    put_entry(d + 64, c == 10 ? "B          " : "A          ", kDirectory, other, 0);
    put_entry(d + 96, c == 10 ? "INA     TXT" : "INB     TXT", 0x20, 100 + c, 700);
  }
  FatRun run;
  run.mount("cycle.img", v.bytes);
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  ASSERT_EQ(DeepScanFatVolume(run.st), 1);
  ASSERT_EQ(run.st.Files.size(), 2u);
  for (const FileInfo& f : run.st.Files) EXPECT_EQ(f.Path.str().rfind("C:\\Lost files\\", 0), 0u) << f.Path;
  EXPECT_NE(run.find("INA.TXT"), nullptr);
  EXPECT_NE(run.find("INB.TXT"), nullptr);
}

}  // namespace
}  // namespace vestrel::test
