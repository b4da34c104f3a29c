#include "exfat/exfat_entries.h"

#include <algorithm>
#include <cstring>

#include "exfat/exfat_volume.h"
#include "store/dos_entries.h"
#include "base/ansi_text.h"

namespace vestrel {

namespace {

constexpr uint8_t kFileEntry = 0x05;
constexpr uint8_t kStreamEntry = 0x40;
constexpr uint8_t kNameEntry = 0x41;
constexpr uint8_t kSecondary = 0x40;

}  // namespace

bool ReadExfatEntrySet(const ExfatEntryReader& read, ExfatEntrySet& set, uint32_t present) {
  uint8_t e[kExfatEntryBytes];
  if (!read(0, e) || (e[0] & ~kExfatInUse) != kFileEntry) return false;
  const uint8_t in_use = e[0] & kExfatInUse;
  const uint32_t secondaries = e[1];
  ExfatEntrySet s;
  s.Deleted = !in_use;
  s.Entries = std::min(1 + secondaries, present);
  s.Attributes = le16(e + 4);
  // As stored, in the local time of the machine that wrote them, as on FAT; the UTC offset beside them is left.
  s.Created = DecodeExfatTime(le32(e + 8), e[20]);
  s.Modified = DecodeExfatTime(le32(e + 12), e[21]);

  if (secondaries < 2 || s.Entries < 2 || !read(1, e) || e[0] != (kStreamEntry | in_use)) return false;
  s.StreamFlags = e[1];
  const uint32_t name_units = e[3];
  s.ValidDataLength = le64(e + 8);
  s.FirstCluster = le32(e + 20);
  s.DataLength = le64(e + 24);
  const uint32_t name_entries = (name_units + kExfatNameUnitsPerEntry - 1) / kExfatNameUnitsPerEntry;
  if (name_units == 0 || name_entries > secondaries - 1) return false;

  // At most 255 units, in 17 name entries of 30 bytes.
  uint8_t units[17 * 30];
  size_t units_bytes = 0;
  for (uint32_t k = 2; k < s.Entries; ++k) {
    if (!read(k, e)) return false;
    // Every secondary of the set shares its in-use job: one that does not belongs to another set.
    if ((e[0] & kExfatInUse) != in_use || !(e[0] & kSecondary)) return false;
    if (k - 2 < name_entries) {
      if (e[0] != (kNameEntry | in_use)) return false;
      std::memcpy(units + units_bytes, e + 2, kExfatEntryBytes - 2);
      units_bytes += kExfatEntryBytes - 2;
    }
  }
  const uint32_t units_read = std::min(name_units, uint32_t(units_bytes / 2));
  if (units_read == 0) return false;
  for (uint32_t i = 0; i < units_read; ++i)
    if (units[2 * i + 1] == 0 && units[2 * i] < 0x20) return false;
  s.Name = to_ansi_le(units, units_read);
  set = std::move(s);
  return true;
}

std::string ExfatShownName(std::string name) {
  while (!name.empty() && name.back() == '?') name.pop_back();
  return IsValidEntryName(name) ? name : std::string();
}

DateTime DecodeExfatTime(uint32_t stamp, uint8_t ten_ms) {
  return DecodeFatDateTime(static_cast<uint16_t>(stamp >> 16), static_cast<uint16_t>(stamp & 0xFFFF), ten_ms);
}

}  // namespace vestrel
