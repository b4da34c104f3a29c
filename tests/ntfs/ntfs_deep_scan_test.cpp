// The deep scan on NTFS: file records left in free space by mkntfs -Q over a volume written by ntfs-3g
// (fls lists none of them after the format), and copies of records patched into free clusters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "base/little_endian.h"
#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

struct DeepRun : NtfsRun {
  size_t normal = 0;  // records of the normal scan, before the deep scan's
  explicit DeepRun(const std::string& image) : NtfsRun(image) {
    EXPECT_EQ(scan(), 1);
    normal = st.Files.size();
    EXPECT_EQ(DeepScanNtfsVolume(st), 1);
  }
  std::vector<FileInfo*> deep() {
    std::vector<FileInfo*> out;
    for (size_t i = normal; i < st.Files.size(); ++i) out.push_back(&st.Files[i]);
    return out;
  }
  std::vector<uint8_t> recovered(FileInfo& f) {
    const std::string target = temp_dir() + "/out";
    EXPECT_EQ(RecoverNtfsFile(st, SingleFileHold(), f, target), 1) << f.Name;
    return read_file(target);
  }
};

void write_at(const std::string& image, int64_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream io(image, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(offset);
  io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Where the file record with this number lies in a 4 KiB-cluster image, searched for as the deep scan would.
int64_t find_record_bytes(const std::string& image, uint32_t number) {
  const std::vector<uint8_t> bytes = read_file(image);
  for (size_t at = 0; at + 1024 <= bytes.size(); at += 1024)
    if (std::string(bytes.begin() + long(at), bytes.begin() + long(at) + 4) == "FILE" &&
        le32(bytes.data() + at + 44) == number)
      return int64_t(at);
  ADD_FAILURE() << "no record " << number << " in " << image;
  return 0;
}

TEST(NtfsDeepScan, AfterAQuickFormatListsTheOldFilesInTheirFoldersAndRecoversThem) {
  DeepRun run(fixture_copy("ntfs-formatted"));
  EXPECT_EQ(run.normal, 0u);  // the new table's free records have no names
  size_t files = 0;
  for (const TruthRow& row : read_truth("ntfs-formatted")) {
    if (row.Kind != "file") continue;
    SCOPED_TRACE(row.Path + row.Name);
    ++files;
    // Found once, in its folder: the root, a folder still in the new table (none but the root), or
    // folders found in free space, the one deleted before the format among them.
    FileInfo* f = run.find(row.Name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::to_string(f->RecordNo), row.Inode);
    EXPECT_EQ(f->Path, windows_path(row.Path));
    EXPECT_EQ(f->Size, row.Size);
    EXPECT_EQ(f->Status, 100);
    // Resident ones from the record found, the others from their runs.
    EXPECT_EQ(sha256_hex(run.recovered(*f)), row.Sha256);
  }
  EXPECT_EQ(run.deep().size(), files);
  EXPECT_EQ(run.host.ProgressPosition, 100);
}

TEST(NtfsDeepScan, FilesOfAFolderWhoseRecordIsGoneGoToLostFiles) {
  const std::string image = fixture_copy("ntfs-formatted");
  const uint32_t photos = std::stoul(truth_row("ntfs-formatted", "Photos").Inode);
  const int64_t at = find_record_bytes(image, photos);
  write_at(image, at, {'X'});
  DeepRun run(image);
  const std::string lost = "C:\\Lost files\\" + std::to_string(photos) + "\\";
  ASSERT_NE(run.find("IMG0002.JPG"), nullptr);
  EXPECT_EQ(run.find("IMG0002.JPG")->Path, lost);
  ASSERT_NE(run.find("birthday party.png"), nullptr);
  EXPECT_EQ(run.find("birthday party.png")->Path, lost + "2023\\");
  EXPECT_EQ(run.find("ideas.txt")->Path, "C:\\Work documents\\Projects\\plans and notes\\");
}

// Copies of a deleted file's record written into a free cluster, as an older table would have left them.
TEST(NtfsDeepScan, ARecordTheTableStillHoldsIsNotListedAgain) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const TruthRow row = truth_row("ntfs", "many-clusters.txt");
  struct Case {
    const char* what;
    uint16_t sequence_add;
    uint32_t number;  // 0: its own
    bool broken_fixup;
    bool listed;
  } cases[] = {
      {"the same record", 0, 0, false, false},
      {"the same data under a later sequence number", 5, 0, false, false},
      {"the same data under a number past the table", 0, 100000, false, true},
      {"a fix-up that does not check", 0, 100000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string image = fixture_copy("ntfs");
    NtfsRun plain(image);
    ASSERT_EQ(plain.scan(), 1);
    const FileInfo* original = plain.find("many-clusters.txt");
    ASSERT_NE(original, nullptr);
    std::vector<uint8_t> record = read_record(image, *original);
    record[16] = uint8_t(record[16] + c.sequence_add);
    if (c.number != 0) std::memcpy(record.data() + 44, &c.number, 4);
    if (c.broken_fixup) record[510] ^= 0xFF;
    const std::vector<int64_t> data = data_clusters(image, std::stoll(row.Inode));
    const std::set<int64_t> free = free_clusters(image);
    int64_t target = 0;
    for (auto it = free.rbegin(); it != free.rend() && target == 0; ++it)
      if (std::find(data.begin(), data.end(), *it) == data.end()) target = *it;
    ASSERT_GT(target, 0);
    write_at(image, target * 4096, record);

    DeepRun run(image);
    // The normal scan's list is what it is without the deep scan.
    ASSERT_EQ(run.normal, plain.st.Files.size());
    for (size_t i = 0; i < run.normal; ++i) {
      EXPECT_EQ(run.st.Files[i].Name, plain.st.Files[i].Name);
      EXPECT_EQ(run.st.Files[i].Path, plain.st.Files[i].Path);
    }
    ASSERT_EQ(run.deep().size(), c.listed ? 1u : 0u);
    if (!c.listed) continue;
    FileInfo& f = *run.deep().front();
    EXPECT_EQ(f.RecordNo, 100000);
    EXPECT_EQ(f.Path, original->Path);
    EXPECT_EQ(f.EntryCluster, target);
    EXPECT_EQ(sha256_hex(run.recovered(f)), row.Sha256);
    // The record of the table's own number is still the one recovered for the normal scan's row.
    EXPECT_EQ(sha256_hex(run.recovered(*run.find_record(original->RecordNo))), row.Sha256);
  }
}

TEST(NtfsDeepScan, StopEndsTheReadOfFreeSpaceAndKeepsWhatWasFound) {
  NtfsRun run(fixture_copy("ntfs-formatted"));
  ASSERT_EQ(run.scan(), 1);
  stop_once_progress_moves(run.host, run.st.StopRequested);
  ASSERT_EQ(DeepScanNtfsVolume(run.st), 1);
  EXPECT_GT(run.host.ProgressPosition, 0);
  EXPECT_LT(run.host.ProgressPosition, 50);
  // The old table lay in the first piece read.
  EXPECT_NE(run.find("ideas.txt"), nullptr);
}

}  // namespace
}  // namespace vestrel::test
