// Run lists: the input is a file record. Every run header of it is decoded, then the VCNs of its first
// unnamed data attribute are mapped extent by extent and probed around both ends.
#include <cstdint>
#include <vector>

#include "ntfs/ntfs_runs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vestrel;
  const std::vector<uint8_t> record(data, data + size);  // exact size, so a read past it is seen
  const uint8_t* end = record.data() + record.size();
  for (const uint8_t* p = record.data(); p < end; ++p) {
    const Run r = DecodeRun(p, end);
    if (r.Size > static_cast<uint32_t>(end - p)) __builtin_trap();
  }
  const Attr a = FindAttribute(record, kAttrData);
  if (!a || a.resident()) return 0;
  int64_t vcn = a.first_vcn(), lcn = 0, remaining = 0;
  for (int steps = 0; steps < 4096 && MapVCN(a, lcn, remaining, vcn); ++steps) {
    if (remaining <= 0) __builtin_trap();
    if (__builtin_add_overflow(vcn, remaining, &vcn)) break;
  }
  const auto step = [](int64_t v, int64_t d) { return static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(d)); };
  for (int64_t probe : {step(a.first_vcn(), -1), a.last_vcn(), step(a.last_vcn(), 1), int64_t{0}, INT64_MIN, INT64_MAX})
    MapVCN(a, lcn, remaining, probe);
  return 0;
}
