/*
 * Checks the boot sector's fields, derives the FAT width from the cluster count and fills in the
 * volume's name and sizes. Free space comes from the FAT32 information sector if that passes its
 * checks, otherwise from a scan of the first FAT. Once the geometry is accepted the result is
 * true, even if a failed read ends the scan; FreeBytes is then left as the caller set it.
 */
#include "fat/fat_probe.h"

#include <algorithm>
#include <vector>

#include "base/little_endian.h"

namespace vestrel {

namespace {

// Zero is refused too, which keeps the later divisions by bps and spc defined.
bool power_of_two(uint32_t v) { return v && !(v & (v - 1)); }

}  // namespace

bool ProbeFatVolume(Device& device, const uint8_t* bs, VolumeProbe& out) {
  const uint32_t bps = le16(bs + 11), spc = bs[13], reserved = le16(bs + 14), fats = bs[16];
  const uint32_t root_entries = le16(bs + 17);
  // A zero 16-bit field means that the 32-bit one holds the value; the total sector count below
  // works the same way.
  const uint32_t fat_sectors = le16(bs + 22) ? le16(bs + 22) : le32(bs + 36);
  const uint32_t total_sectors = le16(bs + 19) ? le16(bs + 19) : le32(bs + 32);
  if (bs[510] != 0x55 || bs[511] != 0xAA) return false;
  if (bps < 512 || bps > 4096 || !power_of_two(bps) || !power_of_two(spc) || reserved == 0 || fats == 0 ||
      fat_sectors == 0)
    return false;
  const uint64_t root_sectors = (uint64_t{root_entries} * 32 + bps - 1) / bps;
  const uint64_t meta = reserved + uint64_t{fats} * fat_sectors + root_sectors;
  // The values are unsigned, so without this check the subtraction below could wrap to a huge
  // cluster count.
  if (total_sectors <= meta) return false;
  const uint64_t clusters = (total_sectors - meta) / spc;
  // The count alone decides: 4084 clusters make FAT12, 4085 make FAT16 and 65525 make FAT32.
  const int width = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
  out.FileSystemName = width == 12 ? "FAT12" : width == 16 ? "FAT16" : "FAT32";
  out.VolumeBytes = int64_t{total_sectors} * bps;
  const int64_t cluster_bytes = int64_t{bps} * spc;
  // Covers the data clusters only, whereas VolumeBytes also includes the reserved sectors, the
  // FATs and the root directory.
  out.TotalBytes = static_cast<int64_t>(clusters) * cluster_bytes;

  // FAT32 keeps a free count in its information sector; trust it when it is plausible.
  if (width == 32) {
    uint8_t info[512];
    const uint32_t info_sector = le16(bs + 48);
    if (info_sector && info_sector < reserved &&
        device.read(info, sizeof info, int64_t{info_sector} * bps) == sizeof info &&
        le32(info) == 0x41615252 && le32(info + 484) == 0x61417272) {
      uint32_t free = le32(info + 488);
      // An unknown count is stored as 0xFFFFFFFF, which exceeds any cluster count here and so
      // leads to the scan.
      if (free <= clusters) {
        out.FreeBytes = free * cluster_bytes;
        return true;
      }
    }
  }
  // Otherwise count the free entries of the first FAT, a block at a time: the table's size comes from
  // the boot sector, not from what the device holds. A block holds whole entries of every width.
  constexpr uint64_t kBlockBytes = 12 * 16384;
  const uint64_t table_bytes = std::min<uint64_t>((clusters + 2) * width / 8 + 4, uint64_t{fat_sectors} * bps);
  const int entry_bytes = width == 32 ? 4 : 2;
  std::vector<uint8_t> block(std::min(kBlockBytes, table_bytes));
  uint64_t free = 0;
  uint64_t c = 2;
  for (uint64_t base = 0; base < table_bytes && c < clusters + 2; base += kBlockBytes) {
    const uint64_t n = std::min(kBlockBytes, table_bytes - base);
    if (device.read(block.data(), n, int64_t(reserved) * bps + int64_t(base)) != static_cast<int64_t>(n)) return true;
    for (; c < clusters + 2; ++c) {
      const uint64_t bit = c * width, at = bit / 8;
      // An entry that would run past this block is left for the next one; c keeps its value
      // between blocks, so no entry is skipped or counted twice.
      if (at + entry_bytes > base + n) break;
      const uint8_t* e = &block[at - base];
      uint32_t v = width == 32 ? le32(e) & 0x0FFFFFFF : le16(e);
      // Cluster 5 starts at bit 60, byte 7 with 4 bits over, so its value is the upper 12 bits of
      // the 16 read.
      if (width == 12) v = (bit % 8 ? v >> 4 : v) & 0xFFF;
      if (v == 0) ++free;
    }
  }
  out.FreeBytes = static_cast<int64_t>(free) * cluster_bytes;
  return true;
}

}  // namespace vestrel
