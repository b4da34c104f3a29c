/*
 * Sets up what the FAT tests scan: an application state with one drive, backed by an image file or
 * a byte buffer, and small FAT volumes laid out in such a buffer. A volume starts with its boot
 * sector and reserved table entries only. Tests then link clusters, write directory entries and
 * mount the same buffer, so later changes to it reach the drive.
 */
#include "tests/fat/fat_test_volume.h"

#include <cstring>

#include "base/little_endian.h"
#include "base/text_table.h"
#include "fat/fat_dir_entry.h"

namespace vestrel::test {

void FatRun::mount(const std::string& image, std::shared_ptr<std::vector<uint8_t>> bytes) {
  st.LanguageBase = kEnglishBase;
  st.ListSystemDevices = false;
  st.ImagePaths = {image};
  // Each opening gets a new device over the same buffer, so a wipe's writes show in the test's
  // bytes.
  if (bytes)
    st.OpenDevice = [bytes](const VolumeSource&, Access, int&) { return std::make_unique<MemoryDevice>(bytes); };
  get_drives(st);
  st.ScannedDrives = st.Drives;
  st.CurrentDriveIndex = 0;
}

// The pointer is to the first match and dies when Files is cleared or refilled.
const FileInfo* FatRun::find(const std::string& name) const {
  for (const FileInfo& f : st.Files)
    if (f.Name == name) return &f;
  return nullptr;
}

MemoryFat::MemoryFat(int w, uint32_t clusters, uint32_t sectors_per_cluster)
    : width(w), spc(sectors_per_cluster), reserved(w == 32 ? 32 : 1), root_entries(w == 32 ? 0 : 512) {
  // Entries 0 and 1 name no cluster, hence the two extra: 5000 clusters on FAT16 need 10004 bytes,
  // rounded up to 20 sectors.
  fat_sectors = uint32_t((uint64_t(clusters + 2) * w / 8 + 511) / 512);
  const uint64_t total = reserved + fat_sectors + root_entries * 32 / 512 + uint64_t{clusters} * spc;
  bytes = std::make_shared<std::vector<uint8_t>>(total * 512);
  uint8_t* bs = at(0);
  bs[0] = 0xEB;
  bs[1] = 0x3C;
  bs[2] = 0x90;
  std::memcpy(bs + 3, "TESTFAT ", 8);
  put_le16(bs + 11, 512);
  bs[13] = uint8_t(spc);
  put_le16(bs + 14, reserved);
  bs[16] = 1;
  put_le16(bs + 17, root_entries);
  if (total < 65536 && w != 32)
    put_le16(bs + 19, uint32_t(total));
  else
    put_le32(bs + 32, uint32_t(total));
  bs[21] = 0xF8;
  if (w == 32) {
    put_le32(bs + 36, fat_sectors);
    put_le32(bs + 44, 2);
  } else {
    put_le16(bs + 22, fat_sectors);
    bs[38] = 0x29;
    std::memcpy(bs + 43, "TEST       ", 11);
  }
  bs[510] = 0x55;
  bs[511] = 0xAA;
  // The mask cuts the value to the entry's width: 0xFF8, 0xFFF8 or 0x0FFFFFF8.
  set_fat(0, 0x0FFFFFF8 & end_of_chain());
  set_fat(1, end_of_chain());
  if (w == 32) set_fat(2, end_of_chain());
}

int64_t MemoryFat::cluster_offset(uint32_t c) const {
  // The data area starts with cluster 2.
  return (int64_t{reserved} + fat_sectors + root_entries * 32 / 512 + (int64_t{c} - 2) * spc) * 512;
}

void MemoryFat::set_fat(uint32_t c, uint32_t value) {
  uint8_t* fat = bytes->data() + fat_offset();
  if (width == 32) {
    put_le32(fat + c * 4, value);
  } else if (width == 16) {
    put_le16(fat + c * 2, value);
  } else {
    // Two FAT12 entries share three bytes. Cluster 3 starts in byte 4 and takes the upper 12 bits,
    // so the low four, cluster 2's, are kept.
    uint8_t* p = fat + c * 3 / 2;
    uint32_t old = p[0] | (p[1] << 8);
    uint32_t v = c % 2 ? (old & 0x000F) | (value << 4) : (old & 0xF000) | (value & 0xFFF);
    put_le16(p, v);
  }
}

void put_entry(uint8_t* e, const char* name11, uint8_t attributes, uint32_t first_cluster, uint32_t size) {
  constexpr uint16_t kDate = (10 << 9) | (3 << 5) | 15;  // 1990-03-15
  std::memcpy(e, name11, 11);
  e[11] = attributes;
  SetEntryCreatedDate(e, kDate);
  SetEntryModifiedDate(e, kDate);
  SetEntryFirstCluster(e, first_cluster);
  SetEntrySize(e, size);
}
void put_long_entry(uint8_t* e, const std::u16string& part) {
  std::memset(e, 0, kDirEntryBytes);
  e[0] = kDeletedMark;
  e[11] = kLongNameEntry;
  // A part of exactly 13 characters fills the entry and gets no terminator.
  for (size_t i = 0; i < 13; ++i)
    put_le16(e + kLongNameUnitOffsets[i], i < part.size() ? part[i] : i == part.size() ? u'\0' : u'\xFFFF');
}

}  // namespace vestrel::test
