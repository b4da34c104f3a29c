#include <gtest/gtest.h>

#include <thread>

#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

// Every deleted file comes back as icat reads it; the kinds that matter also match the original.
TEST(NtfsRecover, FilesComeBackAsIcatReadsThem) {
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    ASSERT_EQ(run.scan(), 1);
    const std::string dir = temp_dir();
    std::set<std::string> intact;
    for (const TruthRow& row : read_truth(image)) {
      if (!row.deleted() || row.Kind != "file") continue;
      FileInfo* f = run.find_record(std::stoll(row.Inode));
      ASSERT_NE(f, nullptr);
      const std::string target = dir + "/" + row.Inode;
      run.st.WorkTotal = f->Size;
      run.st.WorkDone = 0;
      ASSERT_EQ(RecoverNtfsFile(run.st, *f, target), 1);
      EXPECT_TRUE(run.host.logged(" Undeleted successfully: " + target));
      const std::vector<uint8_t> bytes = read_file(target);
      EXPECT_EQ(bytes, icat(run.image, f->RecordNo)) << row.Name;
      EXPECT_EQ(static_cast<int64_t>(bytes.size()), f->Size) << row.Name;
      if (!row.has_flag("resident")) {
        EXPECT_EQ(run.st.WorkDone, f->Size) << row.Name;
      }
      if (sha256_hex(bytes) == row.Sha256) intact.insert(row.Name);
    }
    for (const char* name : {"tiny resident.txt", "one-byte.bin", "many-clusters.txt", "D fragmented.txt",
                             "sparse.bin", "level three – deep.txt"})
      EXPECT_TRUE(intact.count(name)) << name;
    if (image != "ntfs-64k") {
      EXPECT_TRUE(intact.count("gone compressed.txt"));
    }
  }
}

TEST(NtfsRecover, StopLeavesAPartialFile) {
  NtfsRun run(fixture_copy("ntfs"));
  ASSERT_EQ(run.scan(), 1);
  FileInfo* big = run.find("many-clusters.txt");
  ASSERT_NE(big, nullptr);
  run.host.OnPump = [&] { run.st.StopRequested = true; };
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the pump's throttle
  const std::string target = temp_dir() + "/partial.txt";
  EXPECT_EQ(RecoverNtfsFile(run.st, *big, target), 0);  // not written in full
  EXPECT_EQ(read_file(target).size(), 4096u);  // one cluster
  EXPECT_TRUE(run.host.logged(" Process interrupted: " + target));
}

TEST(NtfsRecover, ExistingTargetIsNotReplaced) {
  NtfsRun run(fixture_copy("ntfs"));
  ASSERT_EQ(run.scan(), 1);
  const std::string target = temp_dir() + "/taken.txt";
  write_file(target, {'k', 'e', 'e', 'p'});
  EXPECT_EQ(RecoverNtfsFile(run.st, *run.find("notes.txt"), target), 0);
  EXPECT_EQ(read_file(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  ASSERT_FALSE(run.host.Log.empty());
  EXPECT_EQ(run.host.Log.back().rfind(" Error: ", 0), 0u);
}

TEST(NtfsDump, RecordDumpIsTheRecordAsStored) {
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    ASSERT_EQ(run.scan(), 1);
    const FileInfo* f = run.find("notes.txt");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> dump(kMftDumpBytes, 0);
    read_mft_record(run.st, *f, dump.data());
    EXPECT_EQ(dump, read_record(run.image, *f, kMftDumpBytes));
    EXPECT_EQ(std::string(dump.begin(), dump.begin() + 4), "FILE");
  }
}

}  // namespace
}  // namespace vestrel::test
