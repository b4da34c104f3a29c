// The deep scan on exFAT: entry sets left in free clusters by mkfs.exfat over a volume written by
// exfat-fuse (fls lists them as orphans), and deleted folders the normal walk already read.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "exfat/exfat_unit.h"
#include "tests/exfat/exfat_test_volume.h"

namespace vestrel::test {
namespace {

struct DeepRun : ExfatRun {
  size_t normal = 0;  // records of the normal scan, before the deep scan's
  explicit DeepRun(const std::string& image) {
    mount(image);
    EXPECT_EQ(ScanExfatVolume(st), 1);
    normal = st.Files.size();
    EXPECT_EQ(DeepScanExfatVolume(st), 1);
  }
  std::string recovered_sha(FileInfo& f) {
    const std::string target = temp_dir() + "/out";
    EXPECT_EQ(RecoverExfatFile(st, f, target), 1) << f.Name;
    return sha256_hex(read_file(target));
  }
};

// The names `fls -rdp` lists under $OrphanFiles, whole.
std::set<std::string> fls_orphan_names(const std::string& image) {
  std::ifstream in(fixture_path(image + ".fls.txt"));
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (line.find("$OrphanFiles/") != std::string::npos) names.insert(line.substr(line.rfind('/') + 1));
  return names;
}

TEST(ExfatDeepScan, AfterAQuickFormatListsTheOldFoldersFilesAndRecoversThem) {
  DeepRun run(fixture_copy("exfat-formatted"));
  EXPECT_EQ(run.normal, 0u);  // the new root is empty
  const std::set<std::string> orphans = fls_orphan_names("exfat-formatted");
  size_t expected = 0;
  for (const TruthRow& row : read_truth("exfat-formatted")) {
    if (row.Kind != "file") continue;
    SCOPED_TRACE(row.Path + row.Name);
    FileInfo* f = run.find(row.Name);
    // The root's sets went with the format. A set that the end of a folder's cluster cut goes on in a
    // cluster that nothing names any more (the FAT is new): its checksum cannot be checked, and fls
    // shows only the part of its name in the first cluster.
    if (row.Path == "/" || !orphans.contains(row.Name)) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ++expected;
    ASSERT_NE(f, nullptr);
    // The top folder's set was in the old root: it becomes its cluster; the folders below keep their names.
    std::string below = row.Path.substr(row.Path.find('/', 1));
    std::replace(below.begin(), below.end(), '/', '\\');
    EXPECT_EQ(f->Path.str().rfind("C:\\Lost files\\", 0), 0u) << f->Path;
    EXPECT_EQ(f->Path.substr(f->Path.size() - below.size()), below) << f->Path;
    EXPECT_EQ(f->Status, 100);
    EXPECT_EQ(run.recovered_sha(*f), row.Sha256);
  }
  EXPECT_GT(expected, 40u);
  EXPECT_EQ(run.st.Files.size(), expected);
  EXPECT_EQ(run.host.ProgressPosition, 100);
}

// The deleted folders' clusters are free and hold the sets the normal walk listed from them.
TEST(ExfatDeepScan, SetsTheNormalScanListedAreNotListedAgain) {
  for (const char* image : {"exfat", "exfat-128k"}) {
    SCOPED_TRACE(image);
    ExfatRun plain;
    plain.mount(fixture_copy(image));
    ASSERT_EQ(ScanExfatVolume(plain.st), 1);
    DeepRun run(fixture_copy(image));
    ASSERT_EQ(run.st.Files.size(), plain.st.Files.size());
    for (size_t i = 0; i < run.st.Files.size(); ++i) {
      EXPECT_EQ(run.st.Files[i].Name, plain.st.Files[i].Name);
      EXPECT_EQ(run.st.Files[i].Path, plain.st.Files[i].Path);
    }
    EXPECT_NE(run.find("level2.bin"), nullptr);
  }
}

// A folder kept in one piece whose second cluster no set names, and two folders whose sets lie in each
// other's clusters.
TEST(ExfatDeepScan, PlacesTheLaterClustersOfAFolderInOnePieceAndBreaksCycles) {
  MemoryExfat v(200);
  using Set = MemoryExfat::Set;
  v.put_set({10}, 0, Set{u"outer", 2 * 512, 20, true, true});
  v.put_set({20}, 0, Set{u"in first cluster.txt", 700, 50});
  v.put_set({21}, 0, Set{u"in second cluster.txt", 700, 60});
  v.put_set({30}, 0, Set{u"b", 512, 31, true, true});
  v.put_set({30}, 3, Set{u"in a.txt", 300, 70});
  v.put_set({31}, 0, Set{u"a", 512, 30, true, true});
  v.put_set({31}, 3, Set{u"in b.txt", 300, 71});
  ExfatRun run;
  run.mount("memory.img", v.bytes);
  ASSERT_EQ(ScanExfatVolume(run.st), 1);
  ASSERT_EQ(DeepScanExfatVolume(run.st), 1);
  ASSERT_EQ(run.st.Files.size(), 4u);
  EXPECT_EQ(run.find("in first cluster.txt")->Path, "C:\\Lost files\\10\\outer\\");
  EXPECT_EQ(run.find("in second cluster.txt")->Path, "C:\\Lost files\\10\\outer\\");
  for (const char* name : {"in a.txt", "in b.txt"})
    EXPECT_EQ(run.find(name)->Path.str().rfind("C:\\Lost files\\", 0), 0u) << run.find(name)->Path;
}

TEST(ExfatDeepScan, StopEndsTheReadOfFreeSpace) {
  ExfatRun run;
  run.mount(fixture_copy("exfat-formatted"));
  ASSERT_EQ(ScanExfatVolume(run.st), 1);
  stop_once_progress_moves(run.host, run.st.StopRequested);
  ASSERT_EQ(DeepScanExfatVolume(run.st), 1);
  EXPECT_GT(run.host.ProgressPosition, 0);
  EXPECT_LT(run.host.ProgressPosition, 100);
}

}  // namespace
}  // namespace vestrel::test
