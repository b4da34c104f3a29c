/*
 * Gathers the extents of a file's data when its attribute list spreads them over several records.
 * The list is read and parsed into entries; CollectDataExtents sorts those for the unnamed data by
 * VCN, checks that each extension record still belongs to the file, and copies the extents one by
 * one into a DataExtents. It stops at the first one it cannot get, so what it follows through the
 * list is an unbroken stretch from VCN 0, and Missing tells why it falls short.
 */
#include "ntfs/ntfs_extents.h"

#include <algorithm>

#include "ntfs/ntfs_runs.h"
#include "ntfs/ntfs_volume.h"

namespace vestrel {

namespace {

constexpr size_t kListEntryBytes = 26;
constexpr uint64_t kMaxListBytes = 256u << 10;  // larger than any attribute list a file system writes
constexpr uint64_t kRecordNumberMask = 0xFFFFFFFFFFFFull;

}  // namespace

bool FreedWith(std::span<const uint8_t> extension, int64_t base, uint16_t sequence) {
  const uint16_t now = le16(extension.data() + 16);
  return !(RecordFlags(extension.data()) & kRecordInUse) &&
         static_cast<int64_t>(le64(extension.data() + 32) & kRecordNumberMask) == base &&
         (now == sequence || now == static_cast<uint16_t>(sequence + 1));
}

bool ExtensionOf(std::span<const uint8_t> extension, int64_t base, uint16_t sequence, bool base_in_use) {
  if (!base_in_use) return FreedWith(extension, base, sequence);
  return (RecordFlags(extension.data()) & kRecordInUse) &&
         static_cast<int64_t>(le64(extension.data() + 32) & kRecordNumberMask) == base &&
         le16(extension.data() + 16) == sequence;
}

std::vector<AttributeListEntry> ReadAttributeList(NtfsVolume& volume, std::span<const uint8_t> record) {
  Attr list_attr = FindAttribute(record, kAttrAttributeList);
  if (!list_attr || DataSize(list_attr) > kMaxListBytes) return {};
  std::vector<uint8_t> list = volume.ReadAttribute(list_attr);
  // Bytes past the value's size are cut off, or they would be parsed as entries.
  list.resize(std::min<uint64_t>(list.size(), DataSize(list_attr)));
  return ParseAttributeList(list);
}

Attr DataExtentAt(std::span<const uint8_t> record, int64_t first_vcn) {
  for (int skip = 0;; ++skip) {
    Attr a = FindAttribute(record, kAttrData, skip);
    if (!a) return {};
    if (!a.resident() && a.first_vcn() == first_vcn) return a;
  }
}

std::vector<AttributeListEntry> ParseAttributeList(const std::vector<uint8_t>& list) {
  std::vector<AttributeListEntry> out;
  for (size_t at = 0; at + kListEntryBytes <= list.size();) {
    const uint8_t* e = list.data() + at;
    const uint16_t length = le16(e + 4);
    // A length below 26 would not cover the reference read next, and a length of 0 would keep the
    // loop in place.
    if (length < kListEntryBytes || length > list.size() - at) break;
    // The low 48 bits are the record number and the top 16 its sequence number: 0x0003000000000041
    // is record 65, sequence 3.
    const uint64_t reference = le64(e + 16);
    out.push_back({le32(e) & 0xFFFF, e[6] != 0, static_cast<int64_t>(le64(e + 8)),
                   static_cast<int64_t>(reference & kRecordNumberMask), static_cast<uint16_t>(reference >> 48)});
    at += length;
  }
  return out;
}

int64_t DataExtents::EndVcn() const {
  // Unsigned: a last VCN of 2^63 - 1 wraps instead of overflowing, and reads as no clusters.
  return empty() ? 0 : static_cast<int64_t>(static_cast<uint64_t>(at(size() - 1).last_vcn()) + 1);
}

bool DataExtents::Map(int64_t vcn, int64_t& lcn, int64_t& remaining) const {
  for (size_t i = 0; i < size(); ++i)
    if (MapVCN(at(i), lcn, remaining, vcn)) return true;
  return false;
}

// Offsets are kept rather than pointers because insert may move the buffer; an Attr from at() is
// good only until the next add or clear. Attributes of 72 and 80 bytes give ends_ 72 and 152, so
// at(1) starts at 72 and is 80 long.
void DataExtents::add(const Attr& extent) {
  bytes_.insert(bytes_.end(), extent.p, extent.end());
  ends_.push_back(static_cast<uint32_t>(bytes_.size()));
}

void DataExtents::clear() {
  bytes_.clear();
  ends_.clear();
  Missing.clear();
}

void CollectDataExtents(NtfsVolume& volume, int64_t number, std::span<const uint8_t> record, DataExtents& out) {
  out.clear();
  // The first unnamed data attribute and attribute list, in one walk: every record of a scan comes here.
  Attr d, list;
  AttributeWalk walk(record);
  for (Attr a = walk.Next(); a && !(d && list); a = walk.Next()) {
    if (a.name_length() != 0) continue;
    if (!d && a.type() == kAttrData) d = a;
    if (!list && a.type() == kAttrAttributeList) list = a;
  }
  if (!list || (d && d.resident())) {
    if (d) out.add(d);
    return;
  }
  std::vector<AttributeListEntry> entries = ReadAttributeList(volume, record);
  std::erase_if(entries, [](const AttributeListEntry& e) { return e.Type != kAttrData || e.Named; });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const AttributeListEntry& a, const AttributeListEntry& b) { return a.FirstVcn < b.FirstVcn; });
  std::vector<uint8_t> extension;
  for (const AttributeListEntry& e : entries) {
    // After an extent whose last VCN is 99, only an entry for 100 continues. At one for 150 the
    // loop stops, and the size check at the end can still set Missing.
    if (e.FirstVcn != out.EndVcn()) break;  // extents chain from VCN 0 without a gap
    const std::string where = "Its data from cluster " + std::to_string(e.FirstVcn) + " on was kept in record " +
                              std::to_string(e.Record);
    Attr extent;
    if (e.Record == number) {
      extent = DataExtentAt(record, e.FirstVcn);
    } else if (!volume.ReadFileRecord(e.Record, extension)) {
      // The returns in this loop leave the extents gathered so far in out.
      out.Missing = where + ", which cannot be read";
      return;
    } else if (!FreedWith(extension, number, e.Sequence)) {
      out.Missing = where + ", which belongs to another file now";
      return;
    } else {
      extent = DataExtentAt(extension, e.FirstVcn);
    }
    if (!extent) {
      out.Missing = where + ", which no longer holds it";
      return;
    }
    out.add(extent);
  }
  // The list gave no extent, being unreadable or naming none from VCN 0, so the record's own first
  // extent serves.
  if (out.empty() && d && d.first_vcn() == 0) out.add(d);
  if (!out.empty()) {
    // The allocated size of the whole data is taken from the first extent, as later ones do not
    // carry it. 409600 bytes in 4096-byte clusters make 100.
    const Attr first = out.first();
    const uint64_t cluster = volume.geometry().ClusterBytes;
    const int64_t clusters = static_cast<int64_t>((static_cast<uint64_t>(std::max<int64_t>(first.allocated_size(), 0)) +
                                                   cluster - 1) / cluster);
    if (out.EndVcn() < clusters)
      out.Missing = "Its attribute list names no data past cluster " + std::to_string(out.EndVcn()) + " of " +
                    std::to_string(clusters);
  }
}

}  // namespace vestrel
