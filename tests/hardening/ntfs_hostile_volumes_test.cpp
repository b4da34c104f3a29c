#include <gtest/gtest.h>

#include <filesystem>

#include "ntfs/ntfs_structures.h"
#include "tests/hardening/guarded_source.h"

namespace vestrel::test {
namespace {

constexpr int64_t kClusterBytes = 4096;  // the "ntfs" fixture
constexpr int64_t kMftAt = 4 * kClusterBytes;
constexpr const char* kVictim = "A long file name with spaces.txt";

int64_t record_at(const FileInfo& f) { return f.EntryCluster * kClusterBytes + f.EntryOffset; }

std::vector<uint8_t> record_bytes(const std::string& image, int64_t at) {
  const std::vector<uint8_t> all = read_file(image);
  std::vector<uint8_t> record(all.begin() + at, all.begin() + at + 1024);
  EXPECT_TRUE(ApplyFixups(record.data(), record.size()));
  return record;
}

// Offset in the image of the first unnamed attribute of this type in the record at `at`.
int64_t attribute_at(const std::string& image, int64_t at, uint32_t type) {
  const std::vector<uint8_t> record = record_bytes(image, at);
  const Attr a = FindAttribute(record, type);
  EXPECT_TRUE(a);
  return a ? at + (a.p - record.data()) : -1;
}

// Clusters per file record of 0, of 127 (far past any record size), of 2^-32 and of 2^15 bytes, in the boot
// sector and its copy in the last sector: a geometry the reader cannot walk is no NTFS volume for the drive
// list, so its scan is a drive error.
TEST(NtfsHostileVolumes, RecordSizeZeroOrHuge) {
  struct Case {
    uint8_t field;
    bool refused;
  };
  for (const Case c : {Case{0x00, true}, Case{0x7F, true}, Case{0xE0, true}, Case{0xF1, false}}) {
    SCOPED_TRACE(int{c.field});
    const std::string image = fixture_copy("ntfs");
    patch_image(image, 64, {c.field});
    patch_image(image, static_cast<int64_t>(std::filesystem::file_size(image)) - 512 + 64, {c.field});
    const std::string before = sha256_hex(read_file(image));
    GuardedSession s({image});
    ASSERT_EQ(s.st.Drives.at(0).FileSystem, c.refused ? "" : "NTFS");
    s.scan();
    EXPECT_TRUE(s.host.logged(c.refused ? " ERROR: Drive Error: C:\\ (" + image + "): no FAT, exFAT or NTFS file system"
                                        : " End scan C:\\"));
    if (c.refused) {
      EXPECT_TRUE(s.st.Files.empty());
    }
    s.undelete_all();
    EXPECT_EQ(s.use->Writes, 0);
    EXPECT_EQ(sha256_hex(read_file(image)), before);
  }
}

// The victim's one run moved 2^31 clusters before the volume's start, or far past its end: the scan
// lists it, and its recovery reads nothing outside the volume and writes no more than its size.
TEST(NtfsHostileVolumes, RunListBeforeStartOrPastEnd) {
  for (uint32_t offset : {0x80000000u, 0x7FFFFFF0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(offset);
    const std::string image = fixture_copy("ntfs");
    int64_t data_at = -1;
    {
      GuardedSession probe({image});
      probe.scan();
      const FileInfo* f = probe.find(kVictim);
      ASSERT_NE(f, nullptr);
      data_at = attribute_at(image, record_at(*f), kAttrData);
    }
    ASSERT_GE(data_at, 0);
    const std::vector<uint8_t> attribute = read_file(image);
    const int64_t runs = data_at + (attribute[data_at + 32] | attribute[data_at + 33] << 8);
    ASSERT_LT(runs % 512 + 7, 510) << "the run list must not cross a sector's last two bytes";
    std::vector<uint8_t> list = {0x41, 2};
    for (uint8_t b : le_bytes(offset, 4)) list.push_back(b);
    list.push_back(0);
    patch_image(image, runs, list);

    GuardedSession s({image});
    s.scan();
    FileInfo* f = s.find(kVictim);
    ASSERT_NE(f, nullptr);
    const std::string outer = s.undelete_all();
    const std::string out = outer + "/target/" + kVictim + ".part";  // not complete
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_LE(std::filesystem::file_size(out), 5000u);
    for (const std::string& rel : files_below(outer)) EXPECT_TRUE(rel.starts_with("target/")) << rel;
    EXPECT_EQ(s.use->Writes, 0);
  }
}

// The table's bitmap cut to one resident byte, far fewer bits than records: records past it are read
// and told apart by their own in-use flag, so the same deleted files are found.
TEST(NtfsHostileVolumes, MftBitmapShorterThanTheTable) {
  const std::string image = fixture_copy("ntfs");
  GuardedSession whole({image});
  whole.scan();
  ASSERT_NE(whole.find(kVictim), nullptr);

  const int64_t bitmap = attribute_at(image, kMftAt, kAttrBitmap);
  ASSERT_GE(bitmap, 0);
  patch_image(image, bitmap + 8, {0});                      // resident
  patch_image(image, bitmap + 16, le_bytes(1, 4));          // value length 1
  patch_image(image, bitmap + 20, le_bytes(24, 2));         // value right after the header
  patch_image(image, bitmap + 24, {0});

  GuardedSession cut({image});
  cut.scan();
  ASSERT_EQ(cut.st.Files.size(), whole.st.Files.size());
  for (size_t i = 0; i < whole.st.Files.size(); ++i) EXPECT_EQ(cut.st.Files[i].Name, whole.st.Files[i].Name);
}

// A master file table whose data size claims four billion bytes of records on an 8 MiB volume: the
// scan walks no more records than the device can hold and finds the same files.
TEST(NtfsHostileVolumes, TableClaimsMoreRecordsThanTheDeviceHolds) {
  const std::string image = fixture_copy("ntfs");
  GuardedSession whole({image});
  whole.scan();
  const int64_t data = attribute_at(image, kMftAt, kAttrData);
  ASSERT_GE(data, 0);
  patch_image(image, data + 48, le_bytes(0xFFFFFC00u, 8));
  GuardedSession claimed({image});
  claimed.scan();
  EXPECT_LE(claimed.host.ProgressMax, static_cast<int64_t>(std::filesystem::file_size(image) / 1024));
  ASSERT_EQ(claimed.st.Files.size(), whole.st.Files.size());
  for (size_t i = 0; i < whole.st.Files.size(); ++i) EXPECT_EQ(claimed.st.Files[i].Name, whole.st.Files[i].Name);
}

}  // namespace
}  // namespace vestrel::test
