#include "volume/partition_table.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include "base/little_endian.h"

namespace vestrel {

namespace {

// The bytes of a table sector that hold the table; the sector itself may be longer.
constexpr int64_t kTableBytes = 512;
constexpr int kMaxLogical = 128;
constexpr uint32_t kMaxGptEntries = 1024;

// The table's first 512 bytes of sector lba, in sectors of sector bytes.
bool read_sector(Device& device, int64_t lba, int64_t sector, uint8_t* out) {
  return device.read(out, kTableBytes, lba * sector) == kTableBytes;
}

bool is_extended(uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

// Collects partitions, refusing overlaps and clipping what runs past the source.
class Collector {
 public:
  explicit Collector(int64_t source_size) : size_(source_size) {}

  void add(int number, int64_t start, int64_t length, const char* scheme) {
    if (start <= 0 || length <= 0 || start >= size_) return;
    PartitionEntry e{number, start, length, false, scheme};
    if (start + length > size_) {
      e.Length = size_ - start;
      e.Truncated = true;
    }
    for (const PartitionEntry& p : out_)
      if (e.Start < p.Start + p.Length && p.Start < e.Start + e.Length) return;
    out_.push_back(e);
  }
  std::vector<PartitionEntry> take() { return std::move(out_); }

 private:
  int64_t size_;
  std::vector<PartitionEntry> out_;
};

bool gpt_from_header(Device& device, int64_t header_lba, int64_t sector, Collector& out) {
  uint8_t h[kTableBytes];
  if (!read_sector(device, header_lba, sector, h) || std::memcmp(h, "EFI PART", 8) != 0) return false;
  const uint32_t header_size = le32(h + 12);
  if (header_size < 92 || header_size > kTableBytes) return false;
  // A header names the LBA it lies at: one found where a sector of another size would put it is not it.
  if (le64(h + 24) != static_cast<uint64_t>(header_lba)) return false;
  uint8_t copy[kTableBytes];
  std::memcpy(copy, h, header_size);
  std::memset(copy + 16, 0, 4);
  if (crc32(copy, header_size) != le32(h + 16)) return false;
  const uint64_t entries_lba = le64(h + 72);
  const uint32_t count = le32(h + 80), entry_size = le32(h + 84);
  if (count == 0 || count > kMaxGptEntries || entry_size < 128 || entry_size > 1024 || entry_size % 8) return false;
  std::vector<uint8_t> entries(size_t{count} * entry_size);
  if (entries_lba > static_cast<uint64_t>(device.size() / sector) ||
      device.read(entries.data(), entries.size(), static_cast<int64_t>(entries_lba) * sector) !=
          static_cast<int64_t>(entries.size()))
    return false;
  if (crc32(entries.data(), entries.size()) != le32(h + 88)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = &entries[size_t{i} * entry_size];
    if (std::all_of(e, e + 16, [](uint8_t b) { return b == 0; })) continue;
    const uint64_t first = le64(e + 32), last = le64(e + 40);
    if (last < first || last > (static_cast<uint64_t>(INT64_MAX) / sector) - 1) continue;
    out.add(static_cast<int>(i) + 1, static_cast<int64_t>(first) * sector,
            static_cast<int64_t>(last - first + 1) * sector, "GPT");
  }
  return true;
}

// Each EBR usually holds one logical partition and the link to the next EBR, but some tools put
// several logical partitions in one EBR: every data entry counts. Entries 3 and 4 often hold leftover
// bytes, so they count only when they lie inside the extended partition.
void mbr_extended_chain(Device& device, int64_t ext_start, int64_t ext_length, int64_t sector, Collector& out) {
  std::set<int64_t> seen;
  int64_t ebr = ext_start;
  int number = 5;
  for (int i = 0; i < kMaxLogical && ebr > 0 && seen.insert(ebr).second; ++i) {
    uint8_t s[kTableBytes];
    if (!read_sector(device, ebr, sector, s) || s[510] != 0x55 || s[511] != 0xAA) return;
    int64_t next = 0;
    for (int slot = 0; slot < 4; ++slot) {
      const uint8_t* e = s + 446 + 16 * slot;
      const int64_t start = le32(e + 8), length = le32(e + 12);
      if (e[4] == 0 || length == 0) continue;
      if (is_extended(e[4])) {
        if (next == 0 && start != 0) next = ext_start + start;
        continue;
      }
      if (slot >= 2 && ebr + start + length > ext_start + ext_length) continue;
      out.add(number++, (ebr + start) * sector, length * sector, "MBR");
    }
    ebr = next;
  }
}

// The sector size of an image's MBR: 4096 bytes when its first partition begins with a boot sector or an EBR
// (both end in 55 AA) only when counted in those units, else 512.
int64_t mbr_sector_size(Device& device, const uint8_t* mbr) {
  const auto starts_a_volume = [&device](int64_t at) {
    uint8_t s[kTableBytes];
    return device.read(s, kTableBytes, at) == kTableBytes && s[510] == 0x55 && s[511] == 0xAA;
  };
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = mbr + 446 + 16 * i;
    const int64_t start = le32(e + 8);
    if (e[4] == 0 || le32(e + 12) == 0 || start == 0) continue;
    return !starts_a_volume(start * 512) && starts_a_volume(start * 4096) ? 4096 : 512;
  }
  return 512;
}

}  // namespace

uint32_t crc32(const uint8_t* data, size_t size) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<PartitionEntry> read_partition_table(Device& device) {
  uint8_t mbr[kTableBytes];
  if (!read_sector(device, 0, kTableBytes, mbr) || mbr[510] != 0x55 || mbr[511] != 0xAA) return {};
  // A table's four entries have boot flags 0x00 or 0x80; a boot sector has code there.
  for (int i = 0; i < 4; ++i) {
    uint8_t flag = mbr[446 + 16 * i];
    if (flag != 0x00 && flag != 0x80) return {};
  }
  // A disk tells the size of its logical sectors, the unit of its tables; an image is tried with both.
  const int64_t told = device.logical_sector_size();
  const std::vector<int64_t> sizes = told != 0 ? std::vector<int64_t>{told} : std::vector<int64_t>{512, 4096};
  for (int i = 0; i < 4; ++i) {
    if (mbr[446 + 16 * i + 4] == 0xEE) {
      for (int64_t sector : sizes) {
        Collector out(device.size());
        if (gpt_from_header(device, 1, sector, out) ||
            gpt_from_header(device, device.size() / sector - 1, sector, out))
          return out.take();
      }
      return {};
    }
  }
  const int64_t sector = told != 0 ? told : mbr_sector_size(device, mbr);
  Collector out(device.size());
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = mbr + 446 + 16 * i;
    const uint8_t type = e[4];
    const int64_t start = le32(e + 8), length = le32(e + 12);
    if (type == 0 || length == 0) continue;
    if (is_extended(type))
      mbr_extended_chain(device, start, length, sector, out);
    else
      out.add(i + 1, start * sector, length * sector, "MBR");
  }
  std::vector<PartitionEntry> parts = out.take();
  std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.Number < b.Number; });
  return parts;
}

}  // namespace vestrel
