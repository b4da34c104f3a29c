/*
 * Edits the master file table's own record in a copied image and checks that a scan still lists
 * the same files. Each test scans once for a baseline of record numbers, paths and names, changes
 * the table's description on disk, then scans again and compares. Records are edited in memory at
 * fixed offsets, and nothing reaches the image until they are stored.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>

#include "ntfs/ntfs_structures.h"
#include "ntfs/ntfs_unit.h"
#include "tests/ntfs/ntfs_test_volume.h"

namespace vestrel::test {
namespace {

constexpr int64_t kCluster = 4096, kRecord = 1024;
constexpr uint8_t kSplitVcn = 8;      // the base record keeps the table's first 8 clusters
// Must lie below record 32 (8 clusters of 4 records), so that the runs left in the base record
// still reach it.
constexpr int64_t kExtension = 16;    // the record that gets the rest of the table's runs

// Little-endian, overwriting in place: 0x1234 in 2 bytes becomes 34 12. The caller keeps at +
// bytes within the buffer.
void put(std::vector<uint8_t>& b, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct RawRecord {
  std::string image;
  int64_t offset;
  std::vector<uint8_t> bytes;
  RawRecord(const std::string& img, int64_t at) : image(img), offset(at), bytes(kRecord) {
    std::ifstream in(image, std::ios::binary);
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(bytes.data()), kRecord);
    // Puts the real bytes back at the sector ends, so that edits crossing offset 510 or 1022 work
    // on true content.
    ApplyFixups(bytes.data(), bytes.size());
  }
  // Protects the sector ends again and writes the record back.
  void store() {
    const uint32_t usa = le16(&bytes[4]), count = le16(&bytes[6]);
    // The count includes the check number itself: 3 means two sectors, whose last two bytes are
    // saved in the array before the check number replaces them.
    for (uint32_t i = 0; i + 1 < count; ++i) {
      std::memcpy(&bytes[usa + 2 * (i + 1)], &bytes[512 * i + 510], 2);
      std::memcpy(&bytes[512 * i + 510], &bytes[usa], 2);
    }
    std::fstream io(image, std::ios::binary | std::ios::in | std::ios::out);
    io.seekp(offset);
    io.write(reinterpret_cast<const char*>(bytes.data()), kRecord);
  }
};

// Moves the master file table's runs past VCN 8 into an extension record named by an attribute list,
// as a volume with a fragmented table has them.
void split_mft(const std::string& image, int64_t mft_lcn, int64_t mft_clusters) {
  RawRecord base(image, mft_lcn * kCluster);
  Attr data = FindAttribute(base.bytes, kAttrData);
  ASSERT_TRUE(data && !data.resident());
  const size_t at = static_cast<size_t>(data.p - base.bytes.data());
  const size_t runs = at + le16(base.bytes.data() + at + 32);
  // The last VCN is inclusive: 7 for a piece of 8 clusters.
  put(base.bytes, at + 24, kSplitVcn - 1, 8);
  // Header 0x31 means one length byte and three offset bytes; the closing 0 ends the run list.
  const std::vector<uint8_t> first_run = {0x31, kSplitVcn, static_cast<uint8_t>(mft_lcn),
                                          static_cast<uint8_t>(mft_lcn >> 8), static_cast<uint8_t>(mft_lcn >> 16), 0};
  std::copy(first_run.begin(), first_run.end(), base.bytes.begin() + static_cast<std::ptrdiff_t>(runs));
  // The attribute list goes where the end marker was.
  size_t end = le16(&base.bytes[20]);
  while (le32(&base.bytes[end]) != 0xFFFFFFFF) end += le32(&base.bytes[end + 4]);
  // A 24-byte resident header and one 32-byte entry, which sends the reader to record 16 for the
  // data from VCN 8 on.
  std::vector<uint8_t> list(56, 0);
  put(list, 0, kAttrAttributeList, 4);
  put(list, 4, 56, 4);
  put(list, 10, 24, 2);
  put(list, 16, 32, 4);
  put(list, 20, 24, 2);
  put(list, 24, kAttrData, 4);
  put(list, 28, 32, 2);
  put(list, 31, 26, 1);
  put(list, 32, kSplitVcn, 8);
  put(list, 40, kExtension, 8);
  std::copy(list.begin(), list.end(), base.bytes.begin() + static_cast<std::ptrdiff_t>(end));
  put(base.bytes, end + 56, 0xFFFFFFFF, 4);
  // The used size counts the end marker, padded to 8 bytes.
  put(base.bytes, 24, end + 64, 4);
  base.store();

  RawRecord ext(image, mft_lcn * kCluster + kExtension * kRecord);
  const size_t first = le16(&ext.bytes[20]);
  std::fill(ext.bytes.begin() + static_cast<std::ptrdiff_t>(first), ext.bytes.begin() + 1000, 0);
  put(ext.bytes, 22, 1, 2);  // in use
  put(ext.bytes, first + 0, kAttrData, 4);
  put(ext.bytes, first + 4, 72, 4);
  put(ext.bytes, first + 8, 1, 1);
  put(ext.bytes, first + 10, 64, 2);
  put(ext.bytes, first + 16, kSplitVcn, 8);
  put(ext.bytes, first + 24, mft_clusters - 1, 8);
  put(ext.bytes, first + 32, 64, 2);
  const int64_t rest = mft_lcn + kSplitVcn;
  // The first offset in an attribute's run list counts from cluster 0, so this is the absolute
  // cluster, not the distance from the first piece.
  const std::vector<uint8_t> second_run = {0x31, static_cast<uint8_t>(mft_clusters - kSplitVcn), static_cast<uint8_t>(rest),
                                           static_cast<uint8_t>(rest >> 8), static_cast<uint8_t>(rest >> 16), 0};
  std::copy(second_run.begin(), second_run.end(), ext.bytes.begin() + static_cast<std::ptrdiff_t>(first + 64));
  put(ext.bytes, first + 72, 0xFFFFFFFF, 4);
  put(ext.bytes, 24, first + 80, 4);
  ext.store();
}

TEST(NtfsMft, RecordsMappedOnlyInAnExtensionRecordAreRead) {
  SKIP_WITHOUT_LINUX_TOOLS();
  NtfsRun run(fixture_copy("ntfs"));
  ASSERT_EQ(run.scan(), 1);
  std::map<int32_t, std::string> before;
  for (const FileInfo& f : run.st.Files) before[f.RecordNo] = f.Path + f.Name;
  ASSERT_GT(before.begin()->first, kSplitVcn * kCluster / kRecord);  // every listed record lies past the split

  const std::vector<int64_t> mft = data_clusters(run.image, 0);
  ASSERT_GT(mft.size(), size_t{kSplitVcn});
  // split_mft writes one run for each piece, which describes the table correctly only if its
  // clusters are consecutive.
  for (size_t i = 1; i < mft.size(); ++i) ASSERT_EQ(mft[i], mft[0] + static_cast<int64_t>(i));  // contiguous
  split_mft(run.image, mft[0], static_cast<int64_t>(mft.size()));

  ASSERT_EQ(run.scan(), 1);
  std::map<int32_t, std::string> after;
  for (const FileInfo& f : run.st.Files) after[f.RecordNo] = f.Path + f.Name;
  EXPECT_EQ(after, before);
}

// A table of 4 GiB or more: its data size does not fit 32 bits (here the low 32 bits say 64 records).
TEST(NtfsMft, TableOfFourGiBOrMoreIsWalkedWhole) {
  SKIP_WITHOUT_LINUX_TOOLS();
  NtfsRun run(fixture_copy("ntfs"));
  ASSERT_EQ(run.scan(), 1);
  std::map<int32_t, std::string> before;
  for (const FileInfo& f : run.st.Files) before[f.RecordNo] = f.Path + f.Name;
  // A size cut to 32 bits would end the walk after records 0 to 63, before the first listed file.
  ASSERT_GT(before.begin()->first, 64);

  RawRecord base(run.image, data_clusters(run.image, 0).at(0) * kCluster);
  Attr data = FindAttribute(base.bytes, kAttrData);
  ASSERT_TRUE(data && !data.resident());
  // Offset 48 holds the data size. The runs stay as they were, so the table claims 4194368 records
  // but maps only its real clusters.
  put(base.bytes, static_cast<size_t>(data.p - base.bytes.data()) + 48, (uint64_t{1} << 32) + 64 * kRecord, 8);
  base.store();

  ASSERT_EQ(run.scan(), 1);
  std::map<int32_t, std::string> after;
  for (const FileInfo& f : run.st.Files) after[f.RecordNo] = f.Path + f.Name;
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace vestrel::test
