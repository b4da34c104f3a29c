#include <gtest/gtest.h>

#include <filesystem>

#include "ntfs/ntfs_runs.h"
#include "ntfs/ntfs_structures.h"
#include "tests/hardening/guarded_source.h"

namespace vestrel::test {
namespace {

void put(std::vector<uint8_t>& b, size_t at, uint64_t v, int count) {
  for (int i = 0; i < count; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A record holding one non-resident data attribute over VCNs 0..last with the given run list.
std::vector<uint8_t> record_with_runs(int64_t last, const std::vector<uint8_t>& runs) {
  std::vector<uint8_t> r(1024, 0);
  std::copy_n("FILE", 4, r.begin());
  put(r, 20, 56, 2);
  put(r, 56, kAttrData, 4);
  put(r, 60, 96, 4);
  r[56 + 8] = 1;
  put(r, 56 + 24, static_cast<uint64_t>(last), 8);
  put(r, 56 + 32, 64, 2);
  std::copy(runs.begin(), runs.end(), r.begin() + 56 + 64);
  put(r, 56 + 96, 0xFFFFFFFF, 4);
  return r;
}

// Run offsets that take the LCN to the ends of the 64-bit range: mapping a VCN inside such a run
// gives some LCN (the reader bounds it by the volume) and never overflows.
TEST(NtfsRunOverflow, MappingNearTheEndsOfTheLcnRange) {
  const std::vector<std::vector<uint8_t>> lists = {
      {0x81, 10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0},  // LCN 2^63 - 1
      {0x81, 10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0},  // LCN -2^63
  };
  for (const auto& list : lists) {
    const std::vector<uint8_t> record = record_with_runs(9, list);
    const Attr a = FindAttribute(record, kAttrData);
    ASSERT_TRUE(a);
    for (int64_t vcn = 0; vcn < 10; ++vcn) {
      int64_t lcn = 0, remaining = 0;
      ASSERT_TRUE(MapVCN(a, lcn, remaining, vcn));
      EXPECT_EQ(remaining, 10 - vcn);
    }
  }
}

// The victim's last VCN patched to 2^63 - 1 and its run far past the volume: the scan grades it and
// its recovery writes at most its size.
TEST(NtfsRunOverflow, LastVcnAtTheTopOfTheRange) {
  const std::string image = fixture_copy("ntfs");
  const char* victim = "A long file name with spaces.txt";
  int64_t data_at = -1;
  {
    GuardedSession probe({image});
    probe.scan();
    const FileInfo* f = probe.find(victim);
    ASSERT_NE(f, nullptr);
    const int64_t at = f->EntryCluster * 4096 + f->EntryOffset;
    std::vector<uint8_t> bytes = read_file(image);
    std::vector<uint8_t> record(bytes.begin() + at, bytes.begin() + at + 1024);
    ASSERT_TRUE(ApplyFixups(record.data(), record.size()));
    const Attr a = FindAttribute(record, kAttrData);
    ASSERT_TRUE(a && !a.resident());
    data_at = at + (a.p - record.data());
  }
  patch_image(image, data_at + 24, le_bytes(0x7FFFFFFFFFFFFFFF, 8));
  GuardedSession s({image});
  s.scan();
  ASSERT_NE(s.find(victim), nullptr);
  const std::string outer = s.undelete_all();
  for (const std::string& rel : files_below(outer)) EXPECT_TRUE(rel.starts_with("target/")) << rel;
  EXPECT_LE(std::filesystem::file_size(native_path(outer, "target/") + victim + ".part"), 5000u);
}

}  // namespace
}  // namespace vestrel::test
