/*
 * Decodes raw NTFS bytes that may be damaged: a boot sector into geometry, a file record into
 * attributes, a bitmap into bits. A record needs its sector ends restored by one of the fixup
 * functions before its attributes are read, since an attribute can span them. AttributeWalk then
 * steps from header to header and hands out views into the caller's buffer, which must outlive
 * them. Those views pass attribute_fits first, because the Attr accessors read fixed offsets
 * without checks of their own.
 */
#include "ntfs/ntfs_structures.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace vestrel {

namespace {

bool power_of_two(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

constexpr uint32_t kMinRecord = 512;
constexpr uint32_t kMaxRecord = 65536;
constexpr uint32_t kMaxCluster = 2u << 20;

// An attribute whose header and the fields its kind uses lie inside [p, p + len).
bool attribute_fits(const uint8_t* p, uint32_t len) {
  if (len < 24) return false;
  const uint32_t name_end = le16(p + 10) + 2u * p[9];
  if (p[9] != 0 && name_end > len) return false;
  if (p[8] == 0) {
    // Testing the offset first keeps len - value_at from wrapping around.
    const uint32_t value_at = le16(p + 20);
    return value_at <= len && le32(p + 16) <= len - value_at;
  }
  // The non-resident accessors read as far as byte 55, so the 64-byte header must be there before
  // one of them is used.
  if (len < 64) return false;
  const uint32_t runs_at = le16(p + 32);
  return runs_at >= 64 && runs_at < len;
}

}  // namespace

bool ParseGeometry(const uint8_t* bs, NtfsGeometry& g) {
  g.Bps = le16(bs + 11);
  g.Spc = bs[13];
  if (g.Bps < 256 || g.Bps > 4096 || !power_of_two(g.Bps) || !power_of_two(g.Spc)) return false;
  g.ClusterBytes = g.Bps * g.Spc;
  if (g.ClusterBytes > kMaxCluster) return false;
  g.TotalSectors = static_cast<int64_t>(le64(bs + 40));
  g.ClusterCount = g.TotalSectors / g.Spc;
  g.MftLcn = static_cast<int64_t>(le64(bs + 48));
  g.MftMirrLcn = static_cast<int64_t>(le64(bs + 56));
  // A sector count whose bytes do not fit 64 bits describes no volume.
  if (g.TotalSectors <= 0 || g.TotalSectors > INT64_MAX / g.Bps) return false;
  if (g.MftLcn <= 0 || g.MftLcn >= g.ClusterCount) return false;
  // The signed byte selects the form: 0xF6 is -10 and gives records of 1 << 10 = 1024 bytes;
  // otherwise the whole field counts clusters.
  const int8_t per_record = static_cast<int8_t>(bs[64]);
  const uint32_t field = le32(bs + 64);
  if (per_record < 0) {
    if (-per_record < 9 || -per_record > 16) return false;
    g.RecordSize = 1u << -per_record;
  } else {
    if (field == 0 || field > kMaxRecord / g.ClusterBytes) return false;
    g.RecordSize = field * g.ClusterBytes;
  }
  if (g.RecordSize < kMinRecord || g.RecordSize > kMaxRecord) return false;
  g.ClustersPerRecord = field <= 128 ? field : 1;
  return g.ClustersPerRecord > 0;
}

bool ApplyFixups(uint8_t* record, size_t size) {
  const uint32_t usa = le16(record + 4);
  const uint32_t count = le16(record + 6);
  if (count < 2) return true;
  // A 1024-byte record has a count of 3, the sequence number and two saved words; the words go to
  // bytes 510-511 and 1022-1023. Both the array and the last sector end must lie inside the
  // record.
  if (usa + 2u * count > size || (count - 1) * 512u > size) return false;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    record[512 * i + 510] = record[usa + 2 * (i + 1)];
    record[512 * i + 511] = record[usa + 2 * (i + 1) + 1];
  }
  return true;
}

bool ApplyCheckedFixups(uint8_t* record, size_t size) {
  const uint32_t usa = le16(record + 4);
  const uint32_t count = le16(record + 6);
  if (size % 512 != 0 || count != size / 512 + 1 || usa + 2u * count > size) return false;
  // All sector ends are compared before the first is restored, so a mismatch in the last sector
  // still leaves the record untouched.
  for (uint32_t i = 0; i + 1 < count; ++i)
    if (le16(record + 512 * i + 510) != le16(record + usa)) return false;
  return ApplyFixups(record, size);
}

// at_ is computed from record_, which is declared first and so initialised first. A record under
// 24 bytes becomes empty, and Next then ends at once.
AttributeWalk::AttributeWalk(std::span<const uint8_t> record)
    : record_(record.size() < 24 ? std::span<const uint8_t>() : record),
      at_(record_.empty() ? 0 : le16(record.data() + 20)) {}

Attr AttributeWalk::Next() {
  const size_t size = record_.size();
  if (at_ + 4 > size) return {};
  const uint8_t* p = record_.data() + at_;
  if ((le32(p) & 0xFFFF) == 0xFFFF || at_ + 8 > size) return {};
  const uint32_t len = le32(p + 4);
  if (len == 0 || len > size - at_ || !attribute_fits(p, len)) {
    at_ = size;
    return {};
  }
  at_ += len;
  return Attr{p, len};
}

// skip counts attributes of every type, not matches: a skip of 3 starts the search at the fourth
// attribute, whatever it is.
Attr FindAttribute(const uint8_t* record, size_t size, uint32_t type, int skip) {
  AttributeWalk walk({record, size});
  for (int position = 0;; ++position) {
    const Attr a = walk.Next();
    if (!a || (position >= skip && a.type() == type && a.name_length() == 0)) return a;
  }
}

// Stricter than AttributeWalk: lengths must be multiples of 8, and running out of record without
// the full 32-bit end marker fails.
bool AttributesParse(const uint8_t* record, size_t size) {
  if (size < 24) return false;
  for (size_t at = le16(record + 20); at + 4 <= size;) {
    const uint8_t* p = record + at;
    if (le32(p) == 0xFFFFFFFF) return true;
    if (at + 8 > size) return false;
    const uint32_t len = le32(p + 4);
    if (len == 0 || len % 8 != 0 || len > size - at || !attribute_fits(p, len)) return false;
    at += len;
  }
  return false;
}

uint64_t DataSize(const Attr& a) {
  return a.resident() ? a.value_length() : static_cast<uint64_t>(std::max<int64_t>(a.data_size(), 0));
}

bool IsBitSet(const std::vector<uint8_t>& bitmap, uint64_t n) {
  return n / 8 < bitmap.size() && (bitmap[n / 8] >> (n % 8)) & 1;
}

uint64_t CountClearBits(const std::vector<uint8_t>& bitmap, uint64_t n) {
  const uint64_t inside = std::min<uint64_t>(n, uint64_t{bitmap.size()} * 8);
  uint64_t set = 0;
  for (uint64_t i = 0; i < inside / 8; ++i) set += static_cast<uint64_t>(std::popcount(bitmap[i]));
  if (inside % 8) {
    const auto low = static_cast<uint8_t>(bitmap[inside / 8] & ((1u << (inside % 8)) - 1));
    set += static_cast<uint64_t>(std::popcount(low));
  }
  // Subtracting from n, not from inside, counts the bits beyond the bitmap as clear.
  return n - set;
}

uint16_t RecordFlags(const uint8_t* record) { return le16(record + 22); }

}  // namespace vestrel
