/*
 * Resolves a cluster of a non-resident attribute to its place on the volume: MapVCN decodes the
 * packed run list from its start on every call, summing lengths and relative offsets.
 */
#include "ntfs/ntfs_runs.h"

namespace vestrel {

Run DecodeRun(const uint8_t* p, const uint8_t* end) {
  Run r;
  if (p >= end || *p == 0) return r;
  const uint32_t l = *p & 0x0F, f = *p >> 4;
  if (l == 0 || l > 8 || f > 8 || end - p < static_cast<std::ptrdiff_t>(1 + l + f)) return r;
  for (uint32_t i = l; i > 0; --i) r.Length = r.Length << 8 | p[i];
  // A fresh Run drops the length already stored; the cap keeps lengths positive as int64_t.
  if (r.Length > uint64_t{1} << 48) return Run{};
  uint64_t offset = 0;
  for (uint32_t i = f; i > 0; --i) offset = offset << 8 | p[l + i];
  // Offsets are signed: the single byte 0xF0 becomes -16, while eight bytes need no extension.
  if (f > 0 && f < 8 && (p[l + f] & 0x80)) offset |= ~uint64_t{0} << (8 * f);
  r.Offset = static_cast<int64_t>(offset);
  r.Sparse = f == 0;
  r.Size = 1 + l + f;
  return r;
}

bool MapVCN(const Attr& a, int64_t& lcn, int64_t& remaining, int64_t vcn) {
  if (a.resident() || vcn < a.first_vcn() || vcn > a.last_vcn()) return false;
  int64_t at_lcn = 0;
  uint64_t start = static_cast<uint64_t>(a.first_vcn());
  const uint64_t want = static_cast<uint64_t>(vcn);
  for (const uint8_t* p = a.runs();;) {
    const Run r = DecodeRun(p, a.end());
    if (r.Size == 0) return false;
    // A sparse run adds 0, so the next offset still counts from the last run with clusters.
    at_lcn = static_cast<int64_t>(static_cast<uint64_t>(at_lcn) + static_cast<uint64_t>(r.Offset));
    if (want >= start && want - start < r.Length) {
      // Wraps like the run offsets do; the reader bounds the LCN by the volume.
      lcn = r.Sparse ? 0 : static_cast<int64_t>(static_cast<uint64_t>(at_lcn) + (want - start));
      remaining = static_cast<int64_t>(r.Length - (want - start));
      return true;
    }
    start += r.Length;
    p += r.Size;
  }
}

}  // namespace vestrel
