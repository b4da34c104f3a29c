#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "exfat/exfat_unit.h"
#include "tests/exfat/exfat_test_volume.h"

namespace vestrel::test {
namespace {

TEST(ExfatScan, ListsWhatFlsListsWithTheTruthsSizes) {
  for (const FixtureDrive& d : kFixtureDrives) {
    SCOPED_TRACE(d.listing);
    ExfatRun run;
    run.mount(d);
    ASSERT_EQ(run.drive().FileSystem, "exFAT");
    ASSERT_EQ(ScanExfatVolume(run.st), 1);

    std::map<std::string, TruthRow> truth_by_inode;
    for (const TruthRow& row : read_truth(d.listing)) truth_by_inode[row.Inode] = row;
    // fls also lists empty files, which have nothing to recover and are left out.
    std::vector<FlsFile> expected;
    for (const FlsFile& f : fls_deleted_files(d.listing)) {
      auto t = truth_by_inode.find(f.inode);
      if (t == truth_by_inode.end() || t->second.Size != 0) expected.push_back(f);
    }
    ASSERT_EQ(run.st.Files.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      const FileInfo& got = run.st.Files[i];
      EXPECT_EQ(fls_style(got), expected[i].path);
      EXPECT_EQ(got.FileSystem, "exFAT");
      EXPECT_EQ(got.RecordNo, int32_t(i));
      auto t = truth_by_inode.find(expected[i].inode);
      if (t != truth_by_inode.end()) {
        EXPECT_EQ(got.Size, t->second.Size) << got.Name;
      }
      EXPECT_GT(got.Modified, 43831.0) << got.Name;  // written after 2020
      EXPECT_GT(got.Created, 43831.0) << got.Name;
      EXPECT_GE(got.Status, 0);
      EXPECT_LE(got.Status, 100);
    }
    EXPECT_EQ(run.host.FileCountText, "Files: " + std::to_string(run.st.Files.size()));
    EXPECT_EQ(run.host.ProgressPosition, 100);
  }
}

TEST(ExfatScan, NamesFoldersTimesAndGrades) {
  ExfatRun run;
  run.mount(fixture_copy("exfat"));
  ASSERT_EQ(ScanExfatVolume(run.st), 1);
  const FileInfo* plane = run.find("outside the plane \xF0\x9F\x98\x80\xF0\x9D\x84\x9E \xE5\x90\x8D\xE5\x89\x8D.txt");
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->Path, "C:\\");
  EXPECT_EQ(plane->Status, 100);
  const FileInfo* deep = run.find("deep file.txt");
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(deep->Path, "C:\\deep\\a\\b\\c\\");
  const FileInfo* in_deleted = run.find("level three \xE2\x80\x93 deep.txt");
  ASSERT_NE(in_deleted, nullptr);
  EXPECT_EQ(in_deleted->Path, "C:\\dir1\\dir2\\dir3\\");
  std::map<std::string, int> folders;
  for (const FolderInfo& f : run.drive().Folders) folders[f.Name] = f.Deleted;
  EXPECT_EQ(folders, (std::map<std::string, int>{{"docs", 0}, {"frag", 0}, {"deep", 0}, {"a", 0}, {"b", 0},
                                                 {"c", 0}, {"dir1", 1}, {"dir2", 1}, {"dir3", 1}}));
  // Written by the fixture script as 2024-05-05 10:04:00 on a machine in UTC, with the offset field set.
  const FileInfo* long_name = run.find("A long file name with spaces.txt");
  ASSERT_NE(long_name, nullptr);
  EXPECT_NEAR(long_name->Modified, 45417.0 + (10 * 60 + 4) / 1440.0, 0.5 / 86400);
  // The chain of a file grown in turns with another is gone: its run from the first cluster on is
  // every other cluster free.
  const FileInfo* in_turns = run.find("in turns one.txt");
  ASSERT_NE(in_turns, nullptr);
  EXPECT_EQ(in_turns->Status, 50);
}

// exfat-new-york: exfat-fuse in New York (its stamps' offset field says UTC-5, summer time left out) stored
// 06:00:00 and 100 hundredths for a file touched at 07:00:01.37 local time. The list shows the time as
// stored, as on FAT, with the odd second its hundredths hold; The Sleuth Kit shows the stored stamp too,
// without them.
TEST(ExfatScan, TimesAreShownAsStoredWithTheirHundredths) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string image = fixture_copy("exfat-new-york");
  ExfatRun run;
  run.mount(image);
  ASSERT_EQ(ScanExfatVolume(run.st), 1);
  const FileInfo* f = run.find("written in new york.txt");
  ASSERT_NE(f, nullptr);
  const DateTime may_6_2024 = 45418.0;
  EXPECT_NEAR(f->Modified, may_6_2024 + (6 * 3600 + 1) / 86400.0, 0.001 / 86400);
  std::string inode;
  for (const TruthRow& row : read_truth("exfat-new-york"))
    if (row.Name == f->Name) inode = row.Inode;
  const std::string istat = run_command("istat -z UTC '" + image + "' " + inode);
  EXPECT_NE(istat.find("Written:\t2024-05-06 06:00:00"), std::string::npos) << istat;
}

TEST(ExfatScan, StopKeepsWhatWasFound) {
  ExfatRun full;
  full.mount(fixture_copy("exfat"));
  ASSERT_EQ(ScanExfatVolume(full.st), 1);

  ExfatRun run;
  run.mount(fixture_copy("exfat"));
  int pumps = 0;
  run.host.OnPump = [&] {
    if (++pumps == 1) run.st.StopRequested = true;
  };
  EXPECT_EQ(ScanExfatVolume(run.st), 1);
  EXPECT_EQ(pumps, 1);
  EXPECT_LT(run.st.Files.size(), full.st.Files.size());
  EXPECT_EQ(run.host.ProgressPosition, 100);
}

// Small volumes for what no driver writes: each case changes a fresh volume and names what the scan lists.
struct MemoryCase {
  const char* what;
  std::function<void(MemoryExfat&)> build;
  std::vector<std::string> listed;  // "path|name|status"
};

// Entries from..to-1 of the root as unused ones that are not the end of the folder.
void fill_unused(MemoryExfat& m, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i) m.cluster(3)[32 * i] = 0x41;
}

std::vector<std::string> listed(const std::vector<FileInfo>& files) {
  std::vector<std::string> out;
  for (const FileInfo& f : files) out.push_back(f.Path + "|" + f.Name + "|" + std::to_string(f.Status));
  return out;
}

TEST(ExfatScan, SetsFoldersAndHostileValues) {
  using Set = MemoryExfat::Set;
  const MemoryCase cases[] = {
      {"a set across two clusters of a chained folder",
       [](MemoryExfat& m) {
         m.chain(9, 1);
         m.set_fat(3, 9);  // the root goes on in cluster 9
         fill_unused(m, 1, 14);
         m.put_set({3, 9}, 14, {u"split across clusters.txt", 700, 20});
       },
       {"C:\\|split across clusters.txt|100"}},
      {"a name shorter than its name length says",
       [](MemoryExfat& m) {
         Set s{u"0123456789abcdef", 700, 20};
         m.put_set({3}, 1, s);
         m.cluster(3)[32 + 1] = 2;  // a stream and one name entry for sixteen characters
       },
       {}},
      {"control characters and slashes in names", [](MemoryExfat& m) {
         m.put_set({3}, 1, {u"bad\u0001name.txt", 700, 20});
         m.put_set({3}, 4, {u"a/b.txt", 700, 21});
         m.put_set({3}, 7, {u"fine.txt", 700, 22});
       },
       {"C:\\|fine.txt|100"}},
      {"a size beyond the heap, and an empty file", [](MemoryExfat& m) {
         m.put_set({3}, 1, {u"huge.bin", uint64_t{1} << 40, 20});
         m.put_set({3}, 4, {u"empty.bin", 0, 0});
       },
       {}},
      {"a deleted folder whose cluster another file holds now",
       [](MemoryExfat& m) {
         m.put_set({3}, 1, {u"gone", 512, 10, true, true});
         m.put_set({10}, 0, {u"inside.txt", 100, 11});
         m.chain(10, 1);
         m.put_set({3}, 4, {u"kept gone", 512, 12, true, true});
         m.put_set({12}, 0, {u"inside too.txt", 100, 13});
       },
       {"C:\\kept gone\\|inside too.txt|100"}},
      {"live entries in a deleted folder, and a file whose run is half taken",
       [](MemoryExfat& m) {
         m.put_set({3}, 1, {u"gone", 512, 10, true, true});
         m.put_set({10}, 0, {u"still marked live.txt", 2048, 30, false, false, false});
         m.chain(31, 2);
       },
       {"C:\\gone\\|still marked live.txt|50"}},
      {"a root folder whose chain loops, and a cluster count past the device",
       [](MemoryExfat& m) {
         m.set_fat(3, 3);
         (*m.bytes)[92] = 120;  // clusters; the device holds 64
         m.put_set({3}, 1, {u"in a loop.txt", 100, 20});
         fill_unused(m, 4, 16);  // no end of the folder: the loop alone ends the walk
       },
       {"C:\\|in a loop.txt|100"}},
  };
  for (const MemoryCase& k : cases) {
    SCOPED_TRACE(k.what);
    MemoryExfat image(64);
    k.build(image);
    ExfatRun run;
    run.mount("memory", image.bytes);
    ASSERT_EQ(run.drive().FileSystem, "exFAT");
    ASSERT_EQ(ScanExfatVolume(run.st), 1);
    EXPECT_EQ(listed(run.st.Files), k.listed);
  }
}

}  // namespace
}  // namespace vestrel::test
