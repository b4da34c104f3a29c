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
// An extension record that still holds attributes of the file whose base record is base: while the base is
// in use, in use, naming base as its owner, with the sequence number the list wrote; after, FreedWith.
bool ExtensionOf(std::span<const uint8_t> extension, int64_t base, uint16_t sequence, bool base_in_use);

// A file's unnamed data attribute as its extents in VCN order, each a copy of the attribute. A scan
// fills one for every record: the copies share one buffer that keeps its storage from record to record.
class DataExtents {
 public:
  // Why the extents stop before the end of the data; empty when they reach it.
  std::string Missing;

  bool empty() const { return ends_.empty(); }
  size_t size() const { return ends_.size(); }
  Attr first() const { return at(0); }
  Attr at(size_t i) const {
    const uint32_t start = i == 0 ? 0 : ends_[i - 1];
    return Attr{bytes_.data() + start, ends_[i] - start};
  }
  // VCNs of all extents together: one past the last VCN found.
  int64_t EndVcn() const;
  // MapVCN through whichever extent covers vcn.
  bool Map(int64_t vcn, int64_t& lcn, int64_t& remaining) const;

  // Appends a copy of the attribute as the next extent.
  void add(const Attr& extent);
  void clear();

 private:
  std::vector<uint8_t> bytes_;  // the extents' attributes one after another
  std::vector<uint32_t> ends_;  // where each extent ends in bytes_
};

// The data extents of the deleted file in record number: the base record's own, and those its attribute
// list names in extension records that still hold them (freed with this file, not taken since). Replaces
// what out held.
void CollectDataExtents(NtfsVolume& volume, int64_t number, std::span<const uint8_t> record, DataExtents& out);

}  // namespace vestrel
