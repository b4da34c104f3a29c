#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <thread>

#include "fat/fat_unit.h"
#include "tests/fat/fat_test_volume.h"

namespace vestrel::test {
namespace {

// The truth row of a record, matched by size and by name where the record carries the long name.
const TruthRow* truth_of(const std::vector<TruthRow>& truth, const FileInfo& f) {
  for (const TruthRow& row : truth)
    if (row.deleted() && row.Kind == "file" && row.Name == f.Name && row.Size == f.Size) return &row;
  return nullptr;
}

TEST(FatRecover, ContiguousFilesComeBackByteForByte) {
  for (const char* image : {"fat12", "fat16", "fat32", "fat16-64k"}) {
    SCOPED_TRACE(image);
    FatRun run;
    run.mount(fixture_copy(image));
    ASSERT_EQ(ScanFatVolume(run.st), 1);
    const std::vector<TruthRow> truth = read_truth(image);
    const std::string dir = temp_dir();
    int compared = 0;
    for (FileInfo& f : run.st.Files) {
      const TruthRow* row = truth_of(truth, f);
      if (!row) continue;
      const std::string target = dir + "/" + std::to_string(f.RecordNo);
      run.st.WorkTotal = f.Size;
      run.st.WorkDone = 0;
      ASSERT_EQ(RecoverFatFile(run.st, f, target), 1);
      EXPECT_TRUE(run.host.logged(" Undeleted successfully: " + target));
      const std::vector<uint8_t> bytes = read_file(target);
      EXPECT_EQ(int64_t(bytes.size()), f.Size) << f.Name;
      EXPECT_EQ(run.st.WorkDone, f.Size);
      // The fragmented file's gap is a live file, which the copy skips as in use.
      EXPECT_EQ(sha256_hex(bytes), row->Sha256) << f.Name;
      ++compared;
    }
    EXPECT_GE(compared, 9);
  }
}

TEST(FatRecover, StopLeavesAPartialFile) {
  FatRun run;
  run.mount(fixture_copy("fat16"));
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  FileInfo* big = nullptr;
  for (FileInfo& f : run.st.Files)
    if (f.Name == "many-clusters.txt") big = &f;
  ASSERT_NE(big, nullptr);
  run.host.OnPump = [&] { run.st.StopRequested = true; };
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // past the pump's throttle
  const std::string target = temp_dir() + "/partial.txt";
  EXPECT_EQ(RecoverFatFile(run.st, *big, target), 1);
  EXPECT_EQ(read_file(target).size(), 1024u);  // one cluster
  EXPECT_TRUE(run.host.logged(" Process interrupted: " + target));
}

TEST(FatRecover, UncreatableTargetIsReportedAndNothingIsRead) {
  FatRun run;
  run.mount(fixture_copy("fat16"));
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  ASSERT_FALSE(run.st.Files.empty());
  const std::string dir = temp_dir();
  const std::string missing = dir + "/no such folder/x.txt";
  const size_t log_lines = run.host.Log.size();
  EXPECT_EQ(RecoverFatFile(run.st, run.st.Files[0], missing), 0);
  ASSERT_EQ(run.host.Log.size(), log_lines + 1);
  EXPECT_EQ(run.host.Log.back().rfind(" Error: Cannot create file \"" + missing + "\". ", 0), 0u) << run.host.Log.back();
  // An existing file is never replaced.
  write_file(dir + "/exists.txt", {1, 2, 3});
  EXPECT_EQ(RecoverFatFile(run.st, run.st.Files[0], dir + "/exists.txt"), 0);
  EXPECT_EQ(read_file(dir + "/exists.txt"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(FatRecover, TakesTheNextFreeClustersAndStopsAtTheVolumeEnd) {
  MemoryFat image(16, 5000);
  // A deleted file of three clusters from cluster 10, with cluster 11 taken by a live file.
  put_entry(image.root(), "\xE5" "ATA    BIN", 0x20, 10, 1536);
  put_entry(image.root() + 32, "LIVE    BIN", 0x20, 11, 512);
  image.set_fat(11, 0xFFFF);
  for (uint32_t c : {10u, 11u, 12u, 13u}) std::fill_n(image.cluster(c), 512, uint8_t('a' + c - 10));
  // And one that starts at the last cluster.
  put_entry(image.root() + 64, "\xE5" "AST    BIN", 0x20, 5001, 2048);
  FatRun run;
  run.mount("memory", image.bytes);
  ASSERT_EQ(ScanFatVolume(run.st), 1);
  ASSERT_EQ(run.st.Files.size(), 2u);
  const std::string dir = temp_dir();
  ASSERT_EQ(RecoverFatFile(run.st, run.st.Files[0], dir + "/data.bin"), 1);
  std::vector<uint8_t> expected(512, 'a');
  expected.insert(expected.end(), 512, 'c');
  expected.insert(expected.end(), 512, 'd');
  EXPECT_EQ(read_file(dir + "/data.bin"), expected);
  ASSERT_EQ(RecoverFatFile(run.st, run.st.Files[1], dir + "/last.bin"), 1);
  EXPECT_EQ(read_file(dir + "/last.bin").size(), 512u);
}

}  // namespace
}  // namespace vestrel::test
