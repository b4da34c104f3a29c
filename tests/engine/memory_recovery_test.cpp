// Recovering into memory: the same bytes as undelete writes, capped, cancellable, read-only.
#include <gtest/gtest.h>

#include "actions/file_system_readers.h"
#include "actions/memory_recovery.h"
#include "tests/engine/engine_session.h"

namespace vestrel::test {
namespace {

// What undelete writes for the record.
std::vector<uint8_t> undeleted(Session& s, FileInfo& record, const std::string& dir) {
  // The subtraction gives the record's index, so record must be an element of s.state.Files
  // itself, not a copy. The index as file name keeps records that share a name apart.
  const std::string target = dir + "/" + std::to_string(&record - s.state.Files.data());
  reader_for(record.FileSystem)->Recover(s.state, SingleFileHold(), record, target);
  return read_file(target);
}

// Input shorter than n comes back whole, so one comparison serves files below and above a cap.
std::vector<uint8_t> head(const std::vector<uint8_t>& bytes, size_t n) {
  return {bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min(n, bytes.size()))};
}

TEST(MemoryRecovery, EqualsUndeleteUpToTheCapOnEveryFixture) {
  constexpr size_t kSmallCap = 5000;
  for (const char* image : {"fat12", "fat16", "fat32", "ntfs", "ntfs-512", "ntfs-attrlist", "exfat", "exfat-128k"}) {
    SCOPED_TRACE(image);
    const std::string path = fixture_copy(image);
    // Taken before the scan, so the comparison at the end covers the scan, the undeletes and the
    // previews together.
    const std::vector<uint8_t> before = read_file(path);
    Session s({path});
    s.scan();
    ASSERT_FALSE(s.state.Files.empty());
    const std::string dir = temp_dir();
    const DriveInfo drive = s.state.ScannedDrives.at(0);
    for (FileInfo& record : s.state.Files) {
      SCOPED_TRACE(record.Name);
      const std::vector<uint8_t> full = undeleted(s, record, dir);
      const RecoveredBytes preview = MemoryRecovery(drive, record, open_file_device).run();
      EXPECT_EQ(preview.Data, head(full, kPreviewCap));
      EXPECT_FALSE(preview.Stopped);
      // If a record of 12000 bytes yields only 3000 from undelete, 3000 is below min(12000, 5000)
      // and Problem must be set. With 6000 bytes the cap is reached first, and Problem must be
      // empty.
      const RecoveredBytes capped = MemoryRecovery(drive, record, open_file_device, kSmallCap).run();
      EXPECT_EQ(capped.Data, head(full, kSmallCap));
      // A file cut short says why, as undelete does; the cap is no reason.
      EXPECT_EQ(capped.Problem.empty(), full.size() >= std::min<size_t>(size_t(record.Size), kSmallCap));
    }
    EXPECT_EQ(read_file(path), before) << "the preview wrote to the volume";
  }
}

// Compressed, sparse and fragmented files match the truth, not only undelete.
TEST(MemoryRecovery, CompressedSparseAndFragmentedFilesMatchTheTruth) {
  const std::string path = fixture_copy("ntfs");
  Session s({path});
  s.scan();
  for (const TruthRow& row : read_truth("ntfs")) {
    if (row.Name != "gone compressed.txt" && row.Name != "sparse.bin" && row.Name != "D fragmented.txt") continue;
    SCOPED_TRACE(row.Name);
    const FileInfo* record = s.find(row.Name);
    ASSERT_NE(record, nullptr);
    const RecoveredBytes preview = MemoryRecovery(s.state.ScannedDrives.at(0), *record, open_file_device).run();
    // The hash covers the whole file, so it matches only if the preview reached the end without
    // being cut by the default cap.
    EXPECT_EQ(sha256_hex(preview.Data), row.Sha256);
  }
}

TEST(MemoryRecovery, CancelEndsTheReadAndAMissingSourceIsAProblem) {
  const std::string path = fixture_copy("fat16");
  Session s({path});
  s.scan();
  // A live file splits its clusters: the copy takes them in two pieces.
  const FileInfo* split = s.find("D fragmented.txt");
  ASSERT_NE(split, nullptr);
  MemoryRecovery cancelled(s.state.ScannedDrives.at(0), *split, open_file_device);
  // Cancelling comes before run(), so run() must honour a request already made rather than clear
  // it on entry. The result is marked Stopped with fewer bytes than the file, and a cancel is not
  // reported as a Problem.
  cancelled.cancel();
  const RecoveredBytes stopped = cancelled.run();
  EXPECT_TRUE(stopped.Stopped);
  EXPECT_LT(stopped.Data.size(), size_t(split->Size));
  EXPECT_TRUE(stopped.Problem.empty());

  // A copy, so the changed path leaves the session's own drive entry as it was.
  DriveInfo gone = s.state.ScannedDrives.at(0);
  gone.Source.Path += ".missing";
  const RecoveredBytes unreadable = MemoryRecovery(gone, *split, open_file_device).run();
  EXPECT_TRUE(unreadable.Data.empty());
  EXPECT_FALSE(unreadable.Problem.empty());
}

}  // namespace
}  // namespace vestrel::test
