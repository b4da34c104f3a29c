#pragma once
// On-disk NTFS structures: boot-sector geometry, file-record headers and attributes.
// Every view here is checked against the buffer it points into; a malformed structure reads as absent.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/little_endian.h"

namespace vestrel {

constexpr uint32_t kAttrStandardInformation = 0x10;
constexpr uint32_t kAttrAttributeList = 0x20;
constexpr uint32_t kAttrFileName = 0x30;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrBitmap = 0xB0;

constexpr uint16_t kRecordInUse = 0x0001;
constexpr uint16_t kRecordIsDirectory = 0x0002;
constexpr uint16_t kAttrFlagCompressed = 0x00FF;  // any compression format
constexpr uint16_t kAttrFlagEncrypted = 0x4000;

// The boot-sector fields the reader uses, checked for sense.
struct NtfsGeometry {
  uint32_t Bps = 0;                // bytes per sector
  uint32_t Spc = 0;                // sectors per cluster
  uint32_t ClusterBytes = 0;
  int64_t TotalSectors = 0;
  int64_t ClusterCount = 0;
  int64_t MftLcn = 0;
  int64_t MftMirrLcn = 0;          // where $MFTMirr keeps the table's first records again
  uint32_t RecordSize = 0;         // bytes per file record
  uint32_t ClustersPerRecord = 1;  // clusters read to get one record
};

// False when the boot sector describes no usable NTFS geometry.
bool ParseGeometry(const uint8_t* boot_sector, NtfsGeometry& g);

// Restores the sector-end bytes from the update-sequence array. False (record untouched) when the
// array does not fit the record.
bool ApplyFixups(uint8_t* record, size_t size);

// ApplyFixups for bytes that may not be a record at all: false (record untouched) unless the array
// covers every 512 bytes of the record and each of them ends with the update sequence number.
bool ApplyCheckedFixups(uint8_t* record, size_t size);

// One attribute inside a record buffer; only built by FindAttribute, which checks its fields.
struct Attr {
  const uint8_t* p = nullptr;
  uint32_t len = 0;

  explicit operator bool() const { return p != nullptr; }
  uint32_t type() const { return le32(p) & 0xFFFF; }
  bool resident() const { return p[8] == 0; }
  uint8_t name_length() const { return p[9]; }
  uint16_t flags() const { return le16(p + 12); }
  // Resident values.
  uint32_t value_length() const { return le32(p + 16); }
  const uint8_t* value() const { return p + le16(p + 20); }
  // Non-resident fields.
  int64_t first_vcn() const { return static_cast<int64_t>(le64(p + 16)); }
  int64_t last_vcn() const { return static_cast<int64_t>(le64(p + 24)); }
  const uint8_t* runs() const { return p + le16(p + 32); }
  const uint8_t* end() const { return p + len; }
  uint8_t compression_unit() const { return p[34]; }
  int64_t allocated_size() const { return static_cast<int64_t>(le64(p + 40)); }
  int64_t data_size() const { return static_cast<int64_t>(le64(p + 48)); }
  // Sparse attributes carry a compression-unit size too, so only the flag tells a compressed one.
  bool compressed() const { return !resident() && (flags() & kAttrFlagCompressed) != 0; }
};

// The attributes of a record in order, up to the end marker or the first attribute whose header or
// fields do not fit the record.
class AttributeWalk {
 public:
  explicit AttributeWalk(std::span<const uint8_t> record);
  // The next attribute; an empty one once the walk has ended.
  Attr Next();

 private:
  std::span<const uint8_t> record_;
  size_t at_;
};

// The skip-th attribute of the walk on, the first unnamed one of this type. The walk ends at the end
// marker or at the first attribute whose header or fields do not fit the record.
Attr FindAttribute(const uint8_t* record, size_t size, uint32_t type, int skip = 0);
inline Attr FindAttribute(std::span<const uint8_t> record, uint32_t type, int skip = 0) {
  return FindAttribute(record.data(), record.size(), type, skip);
}

// Every attribute from the first on fits the record and its fields, up to an end marker.
bool AttributesParse(const uint8_t* record, size_t size);

// The data size; the value length of a resident attribute.
uint64_t DataSize(const Attr& a);

// Bit n of a bitmap, least significant first; false beyond its end.
bool IsBitSet(const std::vector<uint8_t>& bitmap, uint64_t n);
// How many of the bits [0, n) are clear (IsBitSet false, as bits beyond its end are).
uint64_t CountClearBits(const std::vector<uint8_t>& bitmap, uint64_t n);

uint16_t RecordFlags(const uint8_t* record);

}  // namespace vestrel
