#include "volume/boot_sector_copy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/little_endian.h"

namespace vestrel {

namespace {

bool read_at(Device& device, uint8_t* dest, size_t count, int64_t offset) {
  return offset >= 0 && device.read(dest, count, offset) == static_cast<int64_t>(count);
}

bool signed_sector(const uint8_t* bs) { return bs[510] == 0x55 && bs[511] == 0xAA; }

// FAT32 names its copy's sector in the boot sector; formatters put it in sector 6.
bool fat32_copy(Device& device, uint8_t* bs, int64_t sector_bytes) {
  const int64_t at = 6 * sector_bytes;
  return read_at(device, bs, 512, at) && signed_sector(bs) && le16(bs + 11) == sector_bytes && bs[13] != 0 &&
         le16(bs + 22) == 0 && le32(bs + 36) != 0 && le16(bs + 50) == 6;
}

// exFAT keeps its whole boot region again from sector 12; its last sector repeats the region's checksum.
bool exfat_copy(Device& device, uint8_t* bs, unsigned sector_shift) {
  const int64_t sector = int64_t{1} << sector_shift;
  std::vector<uint8_t> region(static_cast<size_t>(12 * sector));
  if (!read_at(device, region.data(), region.size(), 12 * sector)) return false;
  const uint8_t* b = region.data();
  if (std::memcmp(b + 3, "EXFAT   ", 8) != 0 || b[108] != sector_shift || !signed_sector(b)) return false;
  uint32_t sum = 0;
  for (int64_t i = 0; i < 11 * sector; ++i) {
    if (i == 106 || i == 107 || i == 112) continue;  // the volume flags and the share in use change freely
    sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + b[i];
  }
  for (int64_t i = 11 * sector; i < 12 * sector; i += 4)
    if (le32(b + i) != sum) return false;
  std::memcpy(bs, b, 512);
  return true;
}

// NTFS counts one sector fewer than its partition holds and keeps the copy in the last one; old systems
// kept it in the middle sector.
bool ntfs_copy(Device& device, uint8_t* bs, int64_t at, int64_t sector_bytes, bool middle) {
  if (!read_at(device, bs, 512, at) || std::memcmp(bs + 3, "NTFS    ", 8) != 0 || le16(bs + 11) != sector_bytes)
    return false;
  const uint64_t sectors = le64(bs + 40);
  return (middle ? sectors / 2 : sectors) == static_cast<uint64_t>(at / sector_bytes);
}

}  // namespace

BootSectorCopy find_boot_sector_copy(Device& device, uint8_t* boot_sector) {
  const int64_t bytes = device.size();
  for (const int64_t sector : {512, 4096}) {
    const int64_t last = bytes / sector - 1;
    if (last > 0 && ntfs_copy(device, boot_sector, last * sector, sector, false)) return {last * sector, "the last sector"};
  }
  for (const int64_t sector : {512, 1024, 2048, 4096})
    if (fat32_copy(device, boot_sector, sector)) return {6 * sector, "sector 6"};
  for (unsigned shift = 9; shift <= 12; ++shift)
    if (exfat_copy(device, boot_sector, shift)) return {12 * (int64_t{1} << shift), "sector 12"};
  for (const int64_t sector : {512, 4096})
    for (const int64_t middle : {bytes / sector / 2, (bytes / sector - 1) / 2})
      if (middle > 0 && ntfs_copy(device, boot_sector, middle * sector, sector, true))
        return {middle * sector, "the middle sector"};
  return {};
}

int64_t BootCopyDevice::read(void* dest, size_t count, int64_t offset) {
  error_ = 0;
  if (offset >= kCopied || count == 0) return inner_.read(dest, count, offset);
  auto* out = static_cast<uint8_t*>(dest);
  const auto head = static_cast<size_t>(std::min<int64_t>(kCopied - offset, static_cast<int64_t>(count)));
  const int64_t got = inner_.read(out, head, copy_ + offset);
  if (got != static_cast<int64_t>(head)) {
    error_ = inner_.last_error();
    return -1;
  }
  if (head == count) return got;
  const int64_t rest = inner_.read(out + head, count - head, kCopied);
  if (rest < 0) return static_cast<int64_t>(head);
  return static_cast<int64_t>(head) + rest;
}

}  // namespace vestrel
