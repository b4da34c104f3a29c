#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/commands.h"
#include "actions/undelete.h"
#include "engine/scan_driver.h"
#include "actions/file_system_readers.h"
#include "base/text_table.h"
#include "tests/support/test_support.h"

namespace vestrel::test {
namespace {

// The smallest inputs of the faults the fuzz targets found, run the way the targets run them: listed
// from memory, scanned by the reader named, and every found file undeleted. Under the sanitizer build
// a fault shows as a report; here each must simply end with the drive in the table.
struct Finding {
  const char* what;
  std::vector<uint8_t> bytes;
  const char* file_system;
};

void put(std::vector<uint8_t>& b, size_t at, uint64_t v, int count) {
  for (int i = 0; i < count; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> ntfs_boot_sector(uint64_t total_sectors, uint64_t mft_cluster = 0) {
  std::vector<uint8_t> b(512, 0);
  std::copy_n("NTFS    ", 8, b.begin() + 3);
  put(b, 11, 512, 2);
  b[13] = 1;
  put(b, 40, total_sectors, 8);
  put(b, 48, mft_cluster, 8);
  b[64] = 0xF6;  // 1024-byte file records
  return b;
}

void run_finding(const Finding& f) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(f.bytes);
  RecordingHost host;
  AppState st(host);
  st.LanguageBase = kEnglishBase;
  st.ImagePaths = {"finding.img"};
  st.ListSystemDevices = false;
  st.OpenDevice = [bytes](const VolumeSource&, Access, int&) { return std::make_unique<MemoryDevice>(bytes); };
  get_drives(st);
  ASSERT_EQ(st.Drives.size(), 1u);
  st.Drives[0].FileSystem = f.file_system;
  st.Drives[0].Selected = 1;
  start_scan(st);
  st.TargetFolder = temp_dir() + "/target";
  for (FileInfo& r : st.Files) r.Checked = 1;
  start_undelete(st);
  EXPECT_EQ(*bytes, f.bytes);
}

TEST(FuzzFindings, SmallestInputsEnd) {
  const std::vector<Finding> findings = {
      // volume_probe: sectors x bytes per sector past 2^63 overflowed the listed size.
      {"NTFS sector count near 2^63", ntfs_boot_sector(0x7FFFFFFFFFFFFFFF), "NTFS"},
      // LoadMFT: an MFT cluster far past the device overflowed its byte offset.
      {"NTFS MFT cluster past the device", ntfs_boot_sector(0x7FFFFFFFFFFFFFF0, 11046793324281855), "NTFS"},
  };
  for (const Finding& f : findings) {
    SCOPED_TRACE(f.what);
    run_finding(f);
  }
}

// volume_probe: the free count read the whole FAT the boot sector claims in one piece, allocating it
// first (a 562-byte input asked for 2.9 GB). The table is now read in blocks of bounded size.
TEST(FuzzFindings, ProbeReadsAClaimedTableInBlocks) {
  class LargestRead : public MemoryDevice {
   public:
    using MemoryDevice::MemoryDevice;
    int64_t read(void* dest, size_t count, int64_t offset) override {
      largest = std::max(largest, count);
      return MemoryDevice::read(dest, count, offset);
    }
    size_t largest = 0;
  };
  std::vector<uint8_t> b(512, 0);
  put(b, 11, 512, 2);
  b[13] = 1;
  put(b, 14, 32, 2);
  b[16] = 2;
  put(b, 32, 0xFFFFFFFF, 4);  // sectors
  put(b, 36, 262144, 4);      // sectors per FAT: a 128 MiB table on a 512-byte device
  b[510] = 0x55;
  b[511] = 0xAA;
  LargestRead device(std::make_shared<std::vector<uint8_t>>(b));
  const VolumeProbe probe = probe_device(device);
  EXPECT_EQ(probe.FileSystemName, "FAT32");
  EXPECT_EQ(probe.FreeBytes, 0);
  EXPECT_LE(device.largest, size_t{1} << 20);
}

}  // namespace
}  // namespace vestrel::test
