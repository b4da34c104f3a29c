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
    EXPECT_EQ(RecoverExfatFile(st, SingleFileHold(), f, target), 1) << f.Name;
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
  size_t expected = 0, cut = 0;
  for (const TruthRow& row : read_truth("exfat-formatted")) {
    if (row.Kind != "file") continue;
    SCOPED_TRACE(row.Path + row.Name);
    // The root's sets went with the format.
    if (row.Path == "/") {
      EXPECT_EQ(run.find(row.Name), nullptr);
      continue;
    }
    // A set that the end of a folder's cluster cut goes on in a cluster that nothing names any more (the
    // FAT is new): it is listed with the part of its name in the first cluster, as fls lists it.
    std::string name = row.Name;
    if (!orphans.contains(name)) {
      const auto part = std::find_if(orphans.begin(), orphans.end(), [&](const std::string& o) { return name.starts_with(o); });
      ASSERT_NE(part, orphans.end());
      name = *part;
      ++cut;
    }
    ++expected;
    FileInfo* f = run.find(name);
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
  EXPECT_EQ(cut, 1u);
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

// Sets whose folder went on in a cluster that is not the next one: one that runs past its cluster's end
// is taken as far as the cluster holds it when what is there is sound, recovered, and wiped there alone.
TEST(ExfatDeepScan, ListsASetCutByItsClustersEndWithThePartOfItsNameThere) {
  MemoryExfat v(100);
  using Set = MemoryExfat::Set;
  // 43 units: three name entries. From entry 12 of a 16-entry cluster the third lies in the next cluster.
  const std::u16string name = u"cut after thirty units, this part is lost";
  v.put_set({20, 40}, 12, Set{u"a " + name, 700, 60});
  for (int i = 0; i < 1024; ++i) v.cluster(60)[i] = uint8_t(i * 7);
  v.put_set({22}, 3, Set{u"b broken in the middle.txt", 300, 61});
  v.cluster(22)[5 * 32 + 4] ^= 1;
  v.put_set({24, 41}, 12, Set{u"c " + name, 300, 62});
  v.cluster(24)[12 * 32 + 1] = 9;  // more secondaries than its name needs
  v.put_set({26, 42}, 14, Set{u"d " + name, 300, 63});  // no name entry in the cluster
  v.put_set({28, 43}, 12, Set{u"e " + name, 300, 64, true, false, true, 301});  // valid size past the size
  ExfatRun run;
  run.mount("memory.img", v.bytes);
  ASSERT_EQ(ScanExfatVolume(run.st), 1);
  ASSERT_EQ(DeepScanExfatVolume(run.st), 1);
  ASSERT_EQ(run.st.Files.size(), 1u);
  FileInfo& f = run.st.Files[0];
  EXPECT_EQ(f.Name, "a cut after thirty units, this");
  EXPECT_EQ(f.Path, "C:\\Lost files\\20\\");
  EXPECT_EQ(f.Status, 100);

  const std::string target = temp_dir() + "/out";
  ASSERT_EQ(RecoverExfatFile(run.st, SingleFileHold(), f, target), 1);
  EXPECT_EQ(read_file(target), std::vector<uint8_t>(v.cluster(60), v.cluster(60) + 700));

  const std::vector<uint8_t> after(v.cluster(40), v.cluster(41));
  ASSERT_EQ(WipeExfatFile(run.st, f), 1);
  for (int k = 12; k < 16; ++k)
    EXPECT_EQ(std::count(v.cluster(20) + k * 32 + 1, v.cluster(20) + k * 32 + 32, 0), 31) << k;
  EXPECT_EQ(std::vector<uint8_t>(v.cluster(40), v.cluster(41)), after);
}

// Free space is read in pieces; a set in the last cluster of one goes on in the first of the next.
TEST(ExfatDeepScan, ReadsASetAcrossTheEndOfAPieceWhole) {
  MemoryExfat v(1100, 8);  // 4 KiB clusters: the first piece ends with cluster 1027
  v.put_set({1027, 1028}, 125, MemoryExfat::Set{u"across two pieces.txt", 100, 100});
  ExfatRun run;
  run.mount("memory.img", v.bytes);
  ASSERT_EQ(ScanExfatVolume(run.st), 1);
  ASSERT_EQ(DeepScanExfatVolume(run.st), 1);
  ASSERT_EQ(run.st.Files.size(), 1u);
  EXPECT_EQ(run.st.Files[0].Name, "across two pieces.txt");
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
