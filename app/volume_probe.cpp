/*
 * Recognises the file system on a device from its first 512 bytes and works out volume, data and
 * free sizes. probe_device tries NTFS, then exFAT, then FAT, and an empty FileSystemName is what
 * lets the next one try, so a probe may set the name only after accepting the volume. When none
 * accepts, the result holds just the device size.
 */
#include "app/volume_probe.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "exfat/exfat_space.h"
#include "ntfs/ntfs_space.h"

namespace vestrel {

namespace {

// Built from single bytes, so neither alignment nor the host's byte order matters.
uint32_t le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t le32(const uint8_t* p) { return le16(p) | (le16(p + 2) << 16); }

bool power_of_two(uint32_t v) { return v && !(v & (v - 1)); }

void probe_fat(Device& device, const uint8_t* bs, VolumeProbe& out) {
  const uint32_t bps = le16(bs + 11), spc = bs[13], reserved = le16(bs + 14), fats = bs[16];
  const uint32_t root_entries = le16(bs + 17);
  const uint32_t fat_sectors = le16(bs + 22) ? le16(bs + 22) : le32(bs + 36);
  const uint32_t total_sectors = le16(bs + 19) ? le16(bs + 19) : le32(bs + 32);
  if (bs[510] != 0x55 || bs[511] != 0xAA) return;
  // Also protects the divisions below: power_of_two rejects 0 for both bps and spc.
  if (bps < 512 || bps > 4096 || !power_of_two(bps) || !power_of_two(spc) || reserved == 0 || fats == 0 ||
      fat_sectors == 0)
    return;
  // Directory entries take 32 bytes, rounded up to whole sectors: 512 entries at 512 bytes make 32
  // sectors. FAT32 has 0 here.
  const uint64_t root_sectors = (uint64_t{root_entries} * 32 + bps - 1) / bps;
  const uint64_t meta = reserved + uint64_t{fats} * fat_sectors + root_sectors;
  // The subtraction below is unsigned and would wrap without this test.
  if (total_sectors <= meta) return;
  const uint64_t clusters = (total_sectors - meta) / spc;
  // The cluster count alone decides the width: 4084 is FAT12, 4085 and 65524 are FAT16, 65525 is
  // FAT32.
  const int width = clusters < 4085 ? 12 : clusters < 65525 ? 16 : 32;
  out.FileSystemName = width == 12 ? "FAT12" : width == 16 ? "FAT16" : "FAT32";
  out.VolumeBytes = int64_t{total_sectors} * bps;
  const int64_t cluster_bytes = int64_t{bps} * spc;
  out.TotalBytes = static_cast<int64_t>(clusters) * cluster_bytes;

  // FAT32 keeps a free count in its information sector; trust it when it is plausible.
  if (width == 32) {
    uint8_t info[512];
    const uint32_t info_sector = le16(bs + 48);
    if (info_sector && info_sector < reserved &&
        device.read(info, sizeof info, int64_t{info_sector} * bps) == sizeof info &&
        le32(info) == 0x41615252 && le32(info + 484) == 0x61417272) {
      uint32_t free = le32(info + 488);
      // Also turns away 0xFFFFFFFF, the mark for an unknown count, because clusters is always
      // smaller.
      if (free <= clusters) {
        out.FreeBytes = free * cluster_bytes;
        return;
      }
    }
  }
  // Otherwise count the free entries of the first FAT, a block at a time: the table's size comes from
  // the boot sector, not from what the device holds. A block holds whole entries of every width.
  constexpr uint64_t kBlockBytes = 12 * 16384;
  // Two reserved entries precede the clusters, and the 4 spare bytes leave room to read a last
  // 12-bit entry as two bytes. For 100 clusters at width 12 that is 153 + 4 = 157 bytes, capped at
  // the FAT's own size.
  const uint64_t table_bytes = std::min<uint64_t>((clusters + 2) * width / 8 + 4, uint64_t{fat_sectors} * bps);
  const int entry_bytes = width == 32 ? 4 : 2;
  std::vector<uint8_t> block(std::min(kBlockBytes, table_bytes));
  uint64_t free = 0;
  // Data clusters are numbered from 2. c carries on from block to block.
  uint64_t c = 2;
  for (uint64_t base = 0; base < table_bytes && c < clusters + 2; base += kBlockBytes) {
    const uint64_t n = std::min(kBlockBytes, table_bytes - base);
    // On a short read the name and sizes stay set and FreeBytes keeps its default.
    if (device.read(block.data(), n, int64_t(reserved) * bps + int64_t(base)) != static_cast<int64_t>(n)) return;
    for (; c < clusters + 2; ++c) {
      const uint64_t bit = c * width, at = bit / 8;
      if (at + entry_bytes > base + n) break;
      const uint8_t* e = &block[at - base];
      // The top four bits of a FAT32 entry are reserved and do not tell whether it is free.
      uint32_t v = width == 32 ? le32(e) & 0x0FFFFFFF : le16(e);
      // Two 12-bit entries share three bytes. Cluster 2 starts at bit 24 and uses the low 12 bits;
      // cluster 3 starts at bit 36, mid-byte, and needs the shift.
      if (width == 12) v = (bit % 8 ? v >> 4 : v) & 0xFFF;
      if (v == 0) ++free;
    }
  }
  out.FreeBytes = static_cast<int64_t>(free) * cluster_bytes;
}

void probe_ntfs(Device& device, const uint8_t* bs, VolumeProbe& out) {
  if (std::memcmp(bs + 3, "NTFS    ", 8) != 0) return;
  const uint32_t bps = le16(bs + 11);
  const uint32_t spc = bs[13];
  int64_t total_sectors = 0;
  std::memcpy(&total_sectors, bs + 40, 8);
  // A sector count whose bytes do not fit 64 bits describes no volume.
  if (bps < 256 || !power_of_two(bps) || !power_of_two(spc) || total_sectors <= 0 ||
      total_sectors > INT64_MAX / bps)
    return;
  out.FileSystemName = "NTFS";
  out.VolumeBytes = total_sectors * bps;
  const int64_t cluster_bytes = int64_t{bps} * spc;
  // Rounds down, so the product below never exceeds VolumeBytes and cannot overflow.
  const int64_t clusters = total_sectors / spc;
  out.TotalBytes = clusters * cluster_bytes;
  int64_t free_clusters = 0;
  // If the count fails, the volume is still reported as NTFS, with FreeBytes left at its default.
  if (NtfsFreeClusters(device, free_clusters)) out.FreeBytes = free_clusters * cluster_bytes;
}

void probe_exfat(Device& device, VolumeProbe& out) {
  ExfatSpaceInfo space;
  if (!ExfatSpace(device, space)) return;
  out.FileSystemName = "exFAT";
  out.TotalBytes = space.TotalBytes;
  out.FreeBytes = space.FreeBytes;
  out.VolumeBytes = space.VolumeBytes;
}

}  // namespace

VolumeProbe probe_device(Device& device) {
  VolumeProbe out;
  out.DeviceBytes = device.size();
  uint8_t bs[512];
  // Too short a device leaves only DeviceBytes filled in.
  if (device.read(bs, sizeof bs, 0) != sizeof bs) return out;
  probe_ntfs(device, bs, out);
  if (out.FileSystemName.empty()) probe_exfat(device, out);
  if (out.FileSystemName.empty()) probe_fat(device, bs, out);
  return out;
}

VolumeProbe probe_volume(const VolumeSource& source, const DeviceOpener& opener) {
  int error = 0;
  auto device = opener(source, Access::ReadOnly, error);
  if (!device) {
    VolumeProbe out;
    out.OpenError = error;
    return out;
  }
  return probe_device(*device);
}

}  // namespace vestrel
