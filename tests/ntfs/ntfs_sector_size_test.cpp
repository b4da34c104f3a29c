// A volume of 4096-byte sectors (and so 4096-byte file records) is listed and recovered as The Sleuth Kit
// reads it.
#include <gtest/gtest.h>

#include "ntfs/ntfs_probe.h"
#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

TEST(NtfsSectorSize, FourKiBSectorsListAndRecoverEveryDeletedFile) {
  SKIP_WITHOUT_LINUX_TOOLS();
  const std::string image = "ntfs-4k-sector";
  NtfsRun run(fixture_copy(image));
  ASSERT_EQ(run.scan(), 1);
  for (const std::string& line : run.host.Log) EXPECT_EQ(line.find("invalid"), std::string::npos) << line;
  const std::string dir = temp_dir();
  VolumeHold volume;
  int recovered = 0;
  for (const TruthRow& row : read_truth(image)) {
    if (!row.deleted() || row.Kind != "file") continue;
    SCOPED_TRACE(row.Name);
    FileInfo* f = run.find_record(std::stoll(row.Inode));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Name, row.Name);
    EXPECT_EQ(f->Path, windows_path(row.Path));
    EXPECT_EQ(f->Size, row.Size);
    const std::string target = dir + "/" + row.Inode;
    run.st.WorkTotal = f->Size;
    ASSERT_EQ(RecoverNtfsFile(run.st, volume, *f, target), 1);
    const std::vector<uint8_t> bytes = read_file(target);
    EXPECT_EQ(bytes, icat(run.image, f->RecordNo));
    EXPECT_EQ(sha256_hex(bytes), row.Sha256);
    ++recovered;
  }
  EXPECT_GE(recovered, 7);
  // The file past the first eighth of the volume is not taken for one whose clusters are in use.
  const FileInfo* late = run.find("past the first eighth.txt");
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->Status, 100);

  int error = 0;
  auto device = open_file_device(VolumeSource{run.image}, Access::ReadOnly, error);
  ASSERT_NE(device, nullptr);
  int64_t free = -1;
  ASSERT_TRUE(NtfsFreeClusters(*device, free));
  EXPECT_EQ(free, static_cast<int64_t>(free_clusters(run.image).size()));
}

}  // namespace
}  // namespace vestrel::test
