#include <gtest/gtest.h>

#include <cstring>

#include "engine/app_state.h"
#include "tests/support/test_support.h"
#include "volume/partition_table.h"

namespace vestrel {
namespace {

std::shared_ptr<std::vector<uint8_t>> load(const std::string& name) {
  return std::make_shared<std::vector<uint8_t>>(test::read_file(test::fixture_copy(name)));
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::vector<std::pair<int, int64_t>> numbers_and_starts(const std::vector<PartitionEntry>& parts) {
  std::vector<std::pair<int, int64_t>> out;
  for (const PartitionEntry& p : parts) out.emplace_back(p.Number, p.Start / 512);
  return out;
}

TEST(PartitionTable, MbrWithExtendedChain) {
  auto bytes = load("disk-mbr");
  MemoryDevice dev(bytes);
  auto parts = read_partition_table(dev);
  EXPECT_EQ(numbers_and_starts(parts),
            (std::vector<std::pair<int, int64_t>>{{1, 2048}, {2, 34816}, {5, 53248}, {6, 137216}, {7, 155648}}));
  EXPECT_EQ(parts[0].Length, 32768 * 512);
  EXPECT_EQ(parts[2].Scheme, "MBR");
}

// The disk-mbr fixture rewritten the way some partitioning tools lay out an extended partition: the
// first EBR holds logicals 5 and 6 side by side, then the link to the EBR of logical 7 in entry 3.
// sfdisk and fdisk always write one logical per EBR, so the layout is patched from theirs.
std::shared_ptr<std::vector<uint8_t>> two_logicals_in_first_ebr(const std::vector<uint8_t>& original) {
  constexpr size_t kExt = 51200;
  auto b = std::make_shared<std::vector<uint8_t>>(original);
  const size_t first = kExt * 512;
  const size_t second_lba = kExt + get32(original, first + 462 + 8);
  const size_t second = second_lba * 512;
  std::memcpy(&(*b)[first + 478], &original[second + 462], 16);  // the link to the third EBR, in entry 3
  std::memcpy(&(*b)[first + 462], &original[second + 446], 16);  // logical 6, now counted from the first EBR
  put32(*b, first + 462 + 8, static_cast<uint32_t>(second_lba - kExt + get32(original, second + 446 + 8)));
  return b;
}

TEST(PartitionTable, EveryDataEntryOfAnEbrIsAPartition) {
  const std::vector<uint8_t> original = *load("disk-mbr");
  const std::vector<std::pair<int, int64_t>> all = {{1, 2048}, {2, 34816}, {5, 53248}, {6, 137216}, {7, 155648}};
  auto two = two_logicals_in_first_ebr(original);
  MemoryDevice dev(two);
  EXPECT_EQ(numbers_and_starts(read_partition_table(dev)), all);

  // Entry 4 with leftover bytes: one that runs past the extended partition is not a partition; one
  // inside it is.
  const size_t entry4 = 51200 * 512 + 494;
  auto stray = std::make_shared<std::vector<uint8_t>>(*two);
  (*stray)[entry4 + 4] = 0x06;
  put32(*stray, entry4 + 8, 262000 - 51200);  // the extended partition ends with the disk, at 262144
  put32(*stray, entry4 + 12, 4096);
  MemoryDevice stray_dev(stray);
  EXPECT_EQ(numbers_and_starts(read_partition_table(stray_dev)), all);
  put32(*stray, entry4 + 8, 180000 - 51200);
  auto with_fourth = all;
  with_fourth.insert(with_fourth.begin() + 4, {7, 180000});
  with_fourth.back().first = 8;
  EXPECT_EQ(numbers_and_starts(read_partition_table(stray_dev)), with_fourth);

  // Every logical volume becomes a drive, the FAT16 of logical 6 included.
  const std::string path = test::temp_dir() + "/two-logicals.img";
  test::write_file(path, *two);
  test::RecordingHost host;
  AppState st(host);
  st.ImagePaths = {path};
  st.ListSystemDevices = false;
  get_drives(st);
  std::vector<std::string> fs;
  for (const DriveInfo& d : st.Drives) fs.push_back(d.FileSystem);
  EXPECT_EQ(fs, (std::vector<std::string>{"FAT", "NTFS", "FAT32", "FAT", "NTFS"}));
}

TEST(PartitionTable, GptAndItsBackupHeader) {
  auto bytes = load("disk-gpt");
  MemoryDevice dev(bytes);
  auto parts = read_partition_table(dev);
  ASSERT_EQ(numbers_and_starts(parts), (std::vector<std::pair<int, int64_t>>{{1, 2048}, {2, 83968}}));
  EXPECT_EQ(parts[1].Scheme, "GPT");
  // A damaged primary header: the backup at the last sector still gives the partitions.
  (*bytes)[512 + 16] ^= 0xFF;
  EXPECT_EQ(numbers_and_starts(read_partition_table(dev)), numbers_and_starts(parts));
  // Both damaged: nothing.
  (*bytes)[bytes->size() - 512 + 16] ^= 0xFF;
  EXPECT_TRUE(read_partition_table(dev).empty());
}

TEST(PartitionTable, HostileMbrs) {
  auto original = load("disk-mbr");
  {
    // Extended chains that loop end where they meet an EBR already read.
    const size_t ext = 51200;
    const uint32_t second_rel = get32(*original, ext * 512 + 462 + 8);
    const size_t second_ebr = (ext + second_rel) * 512;
    const size_t third_ebr = (ext + get32(*original, second_ebr + 462 + 8)) * 512;
    auto self = std::make_shared<std::vector<uint8_t>>(*original);
    put32(*self, second_ebr + 462 + 8, second_rel);  // the second EBR names itself as next
    MemoryDevice self_dev(self);
    EXPECT_EQ(numbers_and_starts(read_partition_table(self_dev)).size(), 4u);
    auto loop = std::make_shared<std::vector<uint8_t>>(*original);
    (*loop)[third_ebr + 462 + 4] = 0x05;  // the last EBR points back at the second
    put32(*loop, third_ebr + 462 + 8, second_rel);
    put32(*loop, third_ebr + 462 + 12, 1);
    MemoryDevice loop_dev(loop);
    EXPECT_EQ(read_partition_table(loop_dev).size(), 5u);
  }
  {
    // A primary that overlaps another is refused; one past the source's end is cut at the end.
    auto b = std::make_shared<std::vector<uint8_t>>(*original);
    put32(*b, 446 + 16 + 8, 4096);  // partition 2 now starts inside partition 1
    MemoryDevice dev(b);
    auto parts = read_partition_table(dev);
    for (const PartitionEntry& p : parts) EXPECT_NE(p.Number, 2);
    auto c = std::make_shared<std::vector<uint8_t>>(*original);
    c->resize(40000 * 512);  // the image ends inside partition 2
    MemoryDevice cut(c);
    parts = read_partition_table(cut);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[1].Truncated);
    EXPECT_EQ(parts[1].Start + parts[1].Length, 40000 * 512);
  }
}

TEST(PartitionTable, AVolumeIsNotATable) {
  auto bytes = load("fat16");
  MemoryDevice dev(bytes);
  test::RecordingHost host;
  AppState st(host);
  st.ImagePaths = {test::fixture_copy("fat16")};
  st.ListSystemDevices = false;
  get_drives(st);
  ASSERT_EQ(st.Drives.size(), 1u);
  EXPECT_EQ(st.Drives[0].Source.Offset, 0);
}

TEST(PartitionTable, EveryPartitionBecomesADrive) {
  test::RecordingHost host;
  AppState st(host);
  st.ImagePaths = {test::fixture_copy("disk-mbr"), test::fixture_copy("disk-gpt")};
  st.ListSystemDevices = false;
  get_drives(st);
  std::vector<std::string> fs;
  for (const DriveInfo& d : st.Drives) fs.push_back(std::string(1, d.Letter) + "=" + d.FileSystem);
  EXPECT_EQ(fs, (std::vector<std::string>{"c=FAT", "d=NTFS", "e=FAT32", "f=FAT", "g=NTFS", "h=FAT32", "i=NTFS"}));
  EXPECT_EQ(st.Drives[2].Source.Offset, 53248 * 512);
  EXPECT_EQ(st.Drives[2].Source.Length, 81920 * 512);
  EXPECT_NE(st.Drives[2].Hint.find("MBR partition 5 (start 27262976"), std::string::npos) << st.Drives[2].Hint;
  // The partition reads as a volume of its own: its boot sector sits at offset 0.
  int error = 0;
  auto dev = open_file_device(st.Drives[2].Source, Access::ReadOnly, error);
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->size(), 81920 * 512);
  uint8_t boot[512];
  ASSERT_EQ(dev->read(boot, 512, 0), 512);
  EXPECT_EQ(std::memcmp(boot + 82, "FAT32", 5), 0);
  EXPECT_EQ(dev->read(boot, 512, 81920 * 512), 0);  // nothing past its end
}

}  // namespace
}  // namespace vestrel
