#pragma once
// exFAT volumes for the reader's tests: fixture copies, and small volumes built in memory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/app_state.h"
#include "tests/support/test_support.h"

namespace vestrel::test {

// A drive of a fixture image and the listing files written beside it for that drive.
struct FixtureDrive {
  const char* image;
  int drive;            // index in the drive table: partitions of a disk image are drives in order
  const char* listing;  // <listing>.fls.txt and <listing>.truth.tsv
};
extern const FixtureDrive kFixtureDrives[6];

// A state whose drives are the image's (one per partition), the first one current.
struct ExfatRun {
  RecordingHost host;
  AppState st{host};
  // Lists the image (or the memory volume when bytes is set) and makes its first drive current.
  void mount(const std::string& image, std::shared_ptr<std::vector<uint8_t>> bytes = nullptr);
  // Lists a copy of the fixture's image and makes the fixture's drive current; the copy's path.
  std::string mount(const FixtureDrive& d);
  DriveInfo& drive() { return st.ScannedDrives.at(size_t(st.CurrentDriveIndex)); }
  FileInfo* find(const std::string& name);
};

// A record as fls names it: "dir/name", without the drive.
std::string fls_style(const FileInfo& f);

// An exFAT volume in memory: 512-byte sectors, one FAT, the bitmap in cluster 2 and the root folder in
// cluster 3; every cluster from 4 on is free until marked.
struct MemoryExfat {
  explicit MemoryExfat(uint32_t clusters, uint32_t sectors_per_cluster = 1);
  std::shared_ptr<std::vector<uint8_t>> bytes;
  uint32_t clusters, cluster_bytes, fat_sector, heap_sector;

  uint8_t* cluster(uint32_t c) { return bytes->data() + cluster_offset(c); }
  int64_t cluster_offset(uint32_t c) const { return (int64_t{heap_sector} + int64_t(c - 2) * (cluster_bytes / 512)) * 512; }
  void set_fat(uint32_t c, uint32_t value);
  void set_in_use(uint32_t c, bool in_use = true);
  // Chains first..first+n-1 in the FAT, ending it, and marks them in use.
  void chain(uint32_t first, uint32_t n);

  // One entry set, as a folder holds it.
  struct Set {
    std::u16string name;
    uint64_t size = 0;
    uint32_t first_cluster = 0;
    bool deleted = true;
    bool folder = false;
    bool contiguous = true;         // the NoFatChain flag
    int64_t valid_size = -1;        // -1: the size
  };
  // Writes the set's entries from entry `index` of a folder whose clusters are given in order.
  void put_set(const std::vector<uint32_t>& folder, uint32_t index, const Set& set);
  uint32_t set_entries(const Set& set) const { return 2 + uint32_t((set.name.size() + 14) / 15); }
};

}  // namespace vestrel::test
