#pragma once
// FAT volumes for the reader's tests: fixture copies, and small volumes built in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app_state.h"
#include "tests/support/test_support.h"

namespace vestrel::test {

// A state with one drive, ready for the FAT reader.
struct FatRun {
  RecordingHost host;
  AppState st{host};
  // Lists the image (or the memory volume when bytes is set) as drive c and makes it current.
  void mount(const std::string& image, std::shared_ptr<std::vector<uint8_t>> bytes = nullptr);
  DriveInfo& drive() { return st.ScannedDrives.at(0); }
  const FileInfo* find(const std::string& name) const;
};

// A FAT12/16/32 volume in memory: 512-byte sectors, one FAT, the FAT12/16 root holding 512 entries.
struct MemoryFat {
  MemoryFat(int width, uint32_t clusters, uint32_t sectors_per_cluster = 1);
  std::shared_ptr<std::vector<uint8_t>> bytes;
  int width;
  uint32_t spc, reserved, root_entries, fat_sectors;

  uint8_t* at(int64_t offset) { return bytes->data() + offset; }
  int64_t fat_offset() const { return int64_t{reserved} * 512; }
  int64_t root_offset() const { return (int64_t{reserved} + fat_sectors) * 512; }
  int64_t cluster_offset(uint32_t cluster) const;
  uint8_t* root() { return at(root_offset()); }  // the root directory (cluster 2 on FAT32)
  uint8_t* cluster(uint32_t c) { return at(cluster_offset(c)); }
  void set_fat(uint32_t cluster, uint32_t value);
  uint32_t end_of_chain() const { return width == 32 ? 0x0FFFFFFF : width == 16 ? 0xFFFF : 0xFFF; }
};

// Writes a 32-byte entry; name11 is the 8+3 name as stored.
void put_entry(uint8_t* entry, const char* name11, uint8_t attributes, uint32_t first_cluster, uint32_t size);
// Writes a deleted long-name entry holding up to 13 characters of a name, ended by U+0000 and U+FFFF padding.
void put_long_entry(uint8_t* entry, const std::u16string& part);

}  // namespace vestrel::test
