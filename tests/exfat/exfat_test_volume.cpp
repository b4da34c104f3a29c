/*
 * Sets up the drives that the exFAT tests scan, recover from and wipe. A run is mounted either
 * from an image path or from a shared byte buffer served through a memory device, so a test can
 * alter the buffer after mounting. The in-memory volume starts with a boot sector, a FAT, a bitmap
 * and a root folder. Tests then add entry sets and mark clusters as separate steps, which lets
 * them build states where the two disagree.
 */
#include "tests/exfat/exfat_test_volume.h"

#include <algorithm>
#include <cstring>

#include "base/little_endian.h"
#include "base/text_table.h"

namespace vestrel::test {

const FixtureDrive kFixtureDrives[6] = {
    {"exfat", 0, "exfat"}, {"exfat-128k", 0, "exfat-128k"}, {"exfat-small", 0, "exfat-small"},
    {"exfat-4k-sector", 0, "exfat-4k-sector"}, {"exfat-mbr", 0, "exfat-mbr-1"}, {"exfat-mbr", 1, "exfat-mbr-2"}};

std::string fls_style(const FileInfo& f) {
  // Drops the three characters of the drive root: "C:\dir1\dir2\" and "x.txt" give
  // "dir1/dir2/x.txt".
  std::string p = f.Path.substr(3) + f.Name;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

void ExfatRun::mount(const std::string& image, std::shared_ptr<std::vector<uint8_t>> bytes) {
  st.LanguageBase = kEnglishBase;
  st.ListSystemDevices = false;
  st.ImagePaths = {image};
  if (bytes)
    st.OpenDevice = [bytes](const VolumeSource&, Access, int&) { return std::make_unique<MemoryDevice>(bytes); };
  // The device opener has to be in place by now, since the drives are listed from what it opens.
  get_drives(st);
  st.ScannedDrives = st.Drives;
  st.CurrentDriveIndex = 0;
}

std::string ExfatRun::mount(const FixtureDrive& d) {
  const std::string image = fixture_copy(d.image);
  mount(image);
  st.CurrentDriveIndex = d.drive;
  return image;
}

// The pointer leads into st.Files, so it is void once a new scan refills the list. Of several
// records with the same name the first is returned.
FileInfo* ExfatRun::find(const std::string& name) {
  for (FileInfo& f : st.Files)
    if (f.Name == name) return &f;
  return nullptr;
}

MemoryExfat::MemoryExfat(uint32_t n, uint32_t spc) : clusters(n), cluster_bytes(spc * 512), fat_sector(24) {
  // Two entries more than there are clusters, because numbering starts at 2. For 64 clusters that
  // is 66 * 4 = 264 bytes, rounded up to one sector, which puts the heap at sector 25.
  const uint32_t fat_sectors = ((n + 2) * 4 + 511) / 512;
  heap_sector = fat_sector + fat_sectors;
  // The buffer starts as zeros, so unmarked clusters are free and the first untouched folder entry
  // ends the folder.
  bytes = std::make_shared<std::vector<uint8_t>>((uint64_t{heap_sector} + uint64_t{n} * spc) * 512);
  uint8_t* bs = bytes->data();
  bs[0] = 0xEB;
  bs[1] = 0x76;
  bs[2] = 0x90;
  std::memcpy(bs + 3, "EXFAT   ", 8);
  put_le64(bs + 72, bytes->size() / 512);
  put_le32(bs + 80, fat_sector);
  put_le32(bs + 84, fat_sectors);
  put_le32(bs + 88, heap_sector);
  put_le32(bs + 92, n);
  put_le32(bs + 96, 3);
  put_le16(bs + 104, 0x100);
  bs[108] = 9;
  // The shift for sectors per cluster, so spc must be a power of two: 8 gives 3.
  for (uint32_t s = spc; s > 1; s /= 2) ++bs[109];
  bs[110] = 1;
  bs[510] = 0x55;
  bs[511] = 0xAA;
  set_fat(0, 0xFFFFFFF8);
  set_fat(1, 0xFFFFFFFF);
  chain(2, 1);
  chain(3, 1);
  // The root's first entry describes the bitmap in cluster 2, one bit per cluster: 8 bytes for 64.
  // Tests therefore put their own sets from entry 1 on.
  uint8_t* bitmap = cluster(3);
  bitmap[0] = 0x81;
  put_le32(bitmap + 20, 2);
  put_le64(bitmap + 24, (n + 7) / 8);
}

void MemoryExfat::set_fat(uint32_t c, uint32_t value) { put_le32(bytes->data() + fat_sector * 512 + c * 4, value); }

void MemoryExfat::set_in_use(uint32_t c, bool in_use) {
  // Bit 0 stands for cluster 2, so cluster 10 is bit 0 of byte 1.
  uint8_t& bits = cluster(2)[(c - 2) / 8];
  const uint8_t bit = uint8_t(1u << ((c - 2) % 8));
  bits = in_use ? bits | bit : bits & ~bit;
}

void MemoryExfat::chain(uint32_t first, uint32_t n) {
  for (uint32_t k = 0; k < n; ++k) {
    set_fat(first + k, k + 1 < n ? first + k + 1 : 0xFFFFFFFF);
    set_in_use(first + k);
  }
}

// Touches only folder entries. The FAT and the bitmap stay as they are, so the set's clusters look
// free unless the test marks them.
void MemoryExfat::put_set(const std::vector<uint32_t>& folder, uint32_t index, const Set& set) {
  const uint32_t per_cluster = cluster_bytes / 32;
  const uint8_t in_use = set.deleted ? 0 : 0x80;
  const uint32_t count = set_entries(set);
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = index + k;
    // With 512-byte clusters a folder cluster holds 16 entries: entry 16 of folder {3, 9} is the
    // first one in cluster 9.
    uint8_t* e = cluster(folder.at(at / per_cluster)) + at % per_cluster * 32;
    std::memset(e, 0, 32);
    if (k == 0) {
      e[0] = 0x05 | in_use;
      e[1] = uint8_t(count - 1);
      put_le16(e + 4, set.folder ? 0x10 : 0x20);
      put_le32(e + 8, (uint32_t{44} << 25) | (3u << 21) | (15u << 16) | (10u << 11));  // 2024-03-15 10:00:00
      put_le32(e + 12, (uint32_t{44} << 25) | (3u << 21) | (16u << 16) | (11u << 11));
    } else if (k == 1) {
      e[0] = 0x40 | in_use;
      e[1] = set.contiguous ? 0x03 : 0x01;
      e[3] = uint8_t(set.name.size());
      put_le64(e + 8, set.valid_size < 0 ? set.size : uint64_t(set.valid_size));
      put_le32(e + 20, set.first_cluster);
      put_le64(e + 24, set.size);
    } else {
      e[0] = 0x41 | in_use;
      for (size_t i = 0; i < 15; ++i) {
        const size_t u = (k - 2) * 15 + i;
        if (u < set.name.size()) put_le16(e + 2 + 2 * i, set.name[u]);
      }
    }
  }
  // The set checksum, over the entries with their in-use bits set.
  uint16_t sum = 0;
  // Needs a second pass, because the sum covers the finished entries. Bytes 2 and 3 of the first
  // entry are skipped, as the sum itself is stored there.
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t at = index + k;
    const uint8_t* e = cluster(folder.at(at / per_cluster)) + at % per_cluster * 32;
    for (uint32_t i = 0; i < 32; ++i)
      if (k != 0 || (i != 2 && i != 3)) sum = uint16_t(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + (i == 0 ? (e[0] | 0x80) : e[i]));
  }
  put_le16(cluster(folder.at(index / per_cluster)) + index % per_cluster * 32 + 2, sum);
}

}  // namespace vestrel::test
