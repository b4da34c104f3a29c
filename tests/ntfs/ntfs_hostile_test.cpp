#include <gtest/gtest.h>

#include <algorithm>

#include "ntfs/ntfs_structures.h"
#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

constexpr const char* kVictim = "A long file name with spaces.txt";

std::vector<uint8_t> le(uint32_t v, int bytes) {
  std::vector<uint8_t> out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

// Offset inside the record of its first unnamed attribute of this type.
uint32_t attribute_offset(const std::vector<uint8_t>& record, uint32_t type) {
  Attr a = FindAttribute(record, type);
  EXPECT_TRUE(a);
  return a ? static_cast<uint32_t>(a.p - record.data()) : 0;
}

void data_length_zero(NtfsRun& run, const FileInfo& f) {
  patch_record(run.image, f, attribute_offset(read_record(run.image, f), kAttrData) + 4, le(0, 4));
}
void data_length_past_record(NtfsRun& run, const FileInfo& f) {
  patch_record(run.image, f, attribute_offset(read_record(run.image, f), kAttrData) + 4, le(0x10000, 4));
}
// The first run header claims 8 length and 8 offset bytes, more than the attribute holds.
void run_list_past_record(NtfsRun& run, const FileInfo& f) {
  const std::vector<uint8_t> record = read_record(run.image, f);
  const uint32_t at = attribute_offset(record, kAttrData);
  const uint32_t length = le32(record.data() + at + 4);
  patch_record(run.image, f, at + 32, le(length - 1, 2));
  patch_record(run.image, f, at + length - 1, {0x88});
}
void usa_count_past_record(NtfsRun& run, const FileInfo& f) { patch_record(run.image, f, 6, le(0x0FFF, 2)); }

// Each hostile record ends only its own walk: the scan, a recovery and the other files go on.
TEST(NtfsHostile, PatchedRecordsAreReadSafely) {
  struct Case {
    const char* what;
    void (*patch)(NtfsRun&, const FileInfo&);
    bool listed;
    int status;
  };
  const std::vector<Case> cases = {
      {"attribute length 0", data_length_zero, true, -1},
      {"attribute length past the record", data_length_past_record, true, -1},
      {"run list past the record", run_list_past_record, true, 0},
      {"update-sequence count larger than the record", usa_count_past_record, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NtfsRun run(fixture_copy("ntfs"));
    ASSERT_EQ(run.scan(), 1);
    const size_t listed_before = run.st.Files.size();
    const FileInfo victim = *run.find(kVictim);
    c.patch(run, victim);
    ASSERT_EQ(run.scan(), 1);
    EXPECT_EQ(run.st.Files.size(), listed_before - (c.listed ? 0 : 1));
    EXPECT_NE(run.find("notes.txt"), nullptr);
    FileInfo* f = run.find(kVictim);
    ASSERT_EQ(f != nullptr, c.listed);
    if (!f) continue;
    EXPECT_EQ(f->Status, c.status);
    const std::string target = temp_dir() + "/out";
    RecoverNtfsFile(run.st, SingleFileHold(), *f, target);
    EXPECT_TRUE(read_file(target).empty());
  }
}

// dir1's parent made dir3: the climb stops after 20 folders.
// Bits are counted by bytes; the last byte only in part, and bits past the bitmap's end as clear.
TEST(NtfsBitmap, ClearBitsCountedUpToN) {
  const std::vector<uint8_t> bits = {0xFF, 0x0F, 0x01};
  const std::vector<std::pair<uint64_t, uint64_t>> cases = {{0, 0}, {8, 0}, {12, 0}, {13, 1}, {16, 4}, {17, 4},
                                                            {24, 11}, {30, 17}};
  for (const auto& [n, clear] : cases) EXPECT_EQ(CountClearBits(bits, n), clear) << n;
}

TEST(NtfsHostile, ParentCycleEnds) {
  NtfsRun run(fixture_copy("ntfs"));
  ASSERT_EQ(run.scan(), 1);
  const FileInfo* deep = run.find("level three – deep.txt");
  const FileInfo* one = run.find("level one.txt");
  ASSERT_TRUE(deep && one);
  FileInfo dir1 = *one;
  dir1.RecordNo = static_cast<int32_t>(one->ParentRecord);
  // dir1's record sits next to its file's in the same table: locate it from the scan's own numbers.
  const int64_t record_bytes = 1024;
  const int64_t delta = (int64_t{dir1.RecordNo} - one->RecordNo) * record_bytes;
  const int64_t at = one->EntryCluster * 4096 + one->EntryOffset + delta;
  dir1.EntryCluster = at / 4096;
  dir1.EntryOffset = static_cast<int32_t>(at % 4096);
  const std::vector<uint8_t> record = read_record(run.image, dir1);
  ASSERT_EQ(le32(record.data() + 44), static_cast<uint32_t>(dir1.RecordNo));
  const uint32_t name_attr = attribute_offset(record, kAttrFileName);
  const uint32_t value = name_attr + le16(record.data() + name_attr + 20);
  patch_record(run.image, dir1, value, le(deep->ParentRecord, 4));

  ASSERT_EQ(run.scan(), 1);
  const std::string path = run.find("level three – deep.txt")->Path;
  EXPECT_EQ(std::count(path.begin(), path.end(), '\\'), 21);
  EXPECT_TRUE(path.ends_with("\\dir1\\dir2\\dir3\\")) << path;
}

}  // namespace
}  // namespace vestrel::test
