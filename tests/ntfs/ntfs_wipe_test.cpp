#include <gtest/gtest.h>

#include <map>

#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

struct Listed {
  std::string Name, Path;
  int64_t Size;
  int Status;
  bool operator==(const Listed&) const = default;
};

std::map<int32_t, Listed> listing(const NtfsRun& run) {
  std::map<int32_t, Listed> out;
  for (const FileInfo& f : run.st.Files) out[f.RecordNo] = {f.Name, f.Path, f.Size, f.Status};
  return out;
}

TEST(NtfsWipe, WipedFileIsGoneAndTheRestUnchanged) {
  for (const std::string& image : kNtfsImages) {
    SCOPED_TRACE(image);
    NtfsRun run(fixture_copy(image));
    ASSERT_EQ(run.scan(), 1);
    std::map<int32_t, Listed> before = listing(run);
    FileInfo* f = run.find("notes.txt");
    ASSERT_NE(f, nullptr);
    const int32_t record = f->RecordNo;
    ASSERT_EQ(wipe_ntfs_record(run.st, *f), 1);
    EXPECT_TRUE(run.host.logged(" Wiped successfully: notes.txt ."));
    EXPECT_EQ(read_record(run.image, *f), std::vector<uint8_t>(1024, 0));
    ASSERT_EQ(run.scan(), 1);
    before.erase(record);
    EXPECT_EQ(listing(run), before);
  }
}

// A record taken again since the scan (here: marked in use, or another record number) is left alone.
TEST(NtfsWipe, RecordChangedSinceTheScanIsNotWiped) {
  const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> changes = {
      {22, {0x01, 0x00}},            // in use again
      {44, {0x00, 0x10, 0x00, 0x00}},  // holds another record number
      {0, {'B', 'A', 'A', 'D'}},     // no longer a file record
  };
  for (const auto& [offset, bytes] : changes) {
    SCOPED_TRACE(offset);
    NtfsRun run(fixture_copy("ntfs"));
    ASSERT_EQ(run.scan(), 1);
    FileInfo* f = run.find("notes.txt");
    ASSERT_NE(f, nullptr);
    patch_record(run.image, *f, offset, bytes);
    const std::vector<uint8_t> patched = read_record(run.image, *f);
    EXPECT_EQ(wipe_ntfs_record(run.st, *f), 0);
    EXPECT_EQ(read_record(run.image, *f), patched);
    EXPECT_FALSE(run.host.logged(" Wiped successfully: notes.txt ."));
  }
}

}  // namespace
}  // namespace vestrel::test
