#pragma once
// Attribute lists, and the data extents of a file whose runs continue in extension records.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ntfs/ntfs_structures.h"

namespace vestrel {

class NtfsVolume;

// One entry of an attribute list: where one attribute (or one extent of it) is kept.
struct AttributeListEntry {
  uint32_t Type = 0;
  bool Named = false;
  int64_t FirstVcn = 0;
  int64_t Record = 0;     // the file record that holds it
  uint16_t Sequence = 0;  // that record's sequence number when the entry was written
};

// The unnamed non-resident data attribute of a record that starts at first_vcn.
Attr DataExtentAt(std::span<const uint8_t> record, int64_t first_vcn);

// The entries of an attribute list's value, up to the first one that does not fit it.
std::vector<AttributeListEntry> ParseAttributeList(const std::vector<uint8_t>& list);

// The entries of a record's attribute list; none when it has no list or it cannot be read.
std::vector<AttributeListEntry> ReadAttributeList(NtfsVolume& volume, std::span<const uint8_t> record);

// An extension record freed together with the file whose base record is base: it names base as its
// owner, is not in use, and its sequence number is the one the list wrote, or one more (file systems
// count it up on freeing).
bool FreedWith(std::span<const uint8_t> extension, int64_t base, uint16_t sequence);

// A file's unnamed data attribute as its extents in VCN order, each a copy of the attribute.
struct DataExtents {
  std::vector<std::vector<uint8_t>> Copies;
  // Why the extents stop before the end of the data; empty when they reach it.
  std::string Missing;

  bool empty() const { return Copies.empty(); }
  Attr first() const { return at(0); }
  Attr at(size_t i) const { return Attr{Copies[i].data(), static_cast<uint32_t>(Copies[i].size())}; }
  // VCNs of all extents together: one past the last VCN found.
  int64_t EndVcn() const;
  // MapVCN through whichever extent covers vcn.
  bool Map(int64_t vcn, int64_t& lcn, int64_t& remaining) const;
};

// The data extents of the deleted file in record number: the base record's own, and those its attribute
// list names in extension records that still hold them (freed with this file, not taken since).
DataExtents CollectDataExtents(NtfsVolume& volume, int64_t number, std::span<const uint8_t> record);

}  // namespace vestrel
