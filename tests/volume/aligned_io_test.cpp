/*
 * Runs read_aligned and write_aligned against an in-memory disk that answers -1 to a transfer
 * whose buffer, length or offset is not a multiple of 512, and counts it. The tests therefore
 * check two things: that the caller's bytes are right, and that no misaligned request reached the
 * disk on the way. Reads and writes share one table of transfers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "volume/aligned_io.h"

namespace vestrel {
namespace {

// A disk that refuses any transfer not in whole aligned sectors, as raw Windows volumes do (wine does not).
struct StrictDisk {
  static constexpr size_t kSector = 512;
  std::vector<uint8_t> bytes;
  int refused = 0;

  explicit StrictDisk(size_t sectors) : bytes(sectors * kSector) {
    // 512 * 7 is a multiple of 256, so i * 7 alone would make all sectors identical and hide a
    // read from the wrong one. The second term shifts them: byte 0 is 0, byte 512 is 1.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 509);
  }
  bool accepts(const void* buffer, size_t count, int64_t offset) {
    const bool ok = reinterpret_cast<uintptr_t>(buffer) % kSector == 0 && count % kSector == 0 && offset % kSector == 0;
    refused += ok ? 0 : 1;
    return ok;
  }
  RawTransfer reader() {
    // Captures this, so the disk must outlive the returned function.
    return [this](void* buffer, size_t count, int64_t offset) -> int64_t {
      if (!accepts(buffer, count, offset)) return -1;
      if (offset >= static_cast<int64_t>(bytes.size())) return 0;
      const size_t n = std::min(count, bytes.size() - static_cast<size_t>(offset));
      std::memcpy(buffer, bytes.data() + offset, n);
      return static_cast<int64_t>(n);
    };
  }
  RawTransfer writer() {
    return [this](void* buffer, size_t count, int64_t offset) -> int64_t {
      // A write past the end fails as a whole, unlike a read, which is cut short; it does not add
      // to refused.
      if (!accepts(buffer, count, offset) || offset + count > bytes.size()) return -1;
      std::memcpy(bytes.data() + offset, buffer, count);
      return static_cast<int64_t>(count);
    };
  }
};

struct Transfer {
  int64_t offset;
  size_t count;
  size_t expected;  // bytes that exist there
};

// Inside one sector, across sectors, aligned, at and past the end, and longer than the bounce buffer.
const Transfer kTransfers[] = {
    {3, 10, 10},        {500, 30, 30},           {512, 1024, 1024},     {1, 2 * 512, 2 * 512},
    {5000 * 512 - 7, 7, 7}, {5000 * 512 - 7, 100, 7}, {5000 * 512, 10, 0}, {777, (1 << 20) + 4321, (1 << 20) + 4321},
};

TEST(AlignedIo, ReadsAnyOffsetAndLengthInWholeSectors) {
  StrictDisk disk(5000);
  for (const Transfer& t : kTransfers) {
    SCOPED_TRACE(testing::Message() << "offset " << t.offset << " count " << t.count);
    std::vector<uint8_t> got(t.count, 0xEE);
    ASSERT_EQ(read_aligned(disk.reader(), StrictDisk::kSector, got.data(), t.count, t.offset),
              static_cast<int64_t>(t.expected));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<ptrdiff_t>(t.expected), disk.bytes.begin() + t.offset));
  }
  EXPECT_EQ(disk.refused, 0);
}

TEST(AlignedIo, WritesChangeOnlyTheBytesGiven) {
  for (const Transfer& t : kTransfers) {
    // Leaves out the two transfers that run past the end of the disk.
    if (t.expected != t.count) continue;
    SCOPED_TRACE(testing::Message() << "offset " << t.offset << " count " << t.count);
    StrictDisk disk(5000);
    std::vector<uint8_t> expected = disk.bytes;
    std::vector<uint8_t> data(t.count);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(~(i * 13));
    std::copy(data.begin(), data.end(), expected.begin() + t.offset);
    // The reader is needed too: 10 bytes at offset 3 can only be written as the whole of sector 0,
    // whose other 502 bytes must be put back unchanged.
    ASSERT_EQ(write_aligned(disk.reader(), disk.writer(), StrictDisk::kSector, data.data(), t.count, t.offset),
              static_cast<int64_t>(t.count));
    // Compares the whole disk, so a changed neighbour in a partly covered sector fails as well.
    EXPECT_TRUE(disk.bytes == expected);
    EXPECT_EQ(disk.refused, 0);
  }
}

TEST(AlignedIo, ReadErrorsAreReported) {
  const RawTransfer failing = [](void*, size_t, int64_t) -> int64_t { return -1; };
  uint8_t byte = 0;
  EXPECT_EQ(read_aligned(failing, 512, &byte, 1, 100), -1);
  EXPECT_EQ(write_aligned(failing, failing, 512, &byte, 1, 100), -1);
}

}  // namespace
}  // namespace vestrel
