#pragma once
// Data runs of a non-resident attribute: decoding and the mapping of VCNs to LCNs.
#include <cstdint>

#include "ntfs/ntfs_structures.h"

namespace vestrel {

// The fields of one run header. Size 0 when the run does not fit before end or is malformed.
struct Run {
  uint64_t Length = 0;
  int64_t Offset = 0;  // relative to the previous run's first cluster; 0 for a sparse run
  bool Sparse = false;
  uint32_t Size = 0;   // header byte + length bytes + offset bytes
};

// Decodes the run at p, reading nothing at or past end.
Run DecodeRun(const uint8_t* p, const uint8_t* end);

// The extent holding vcn: its LCN (0 for a sparse extent) and the clusters left in it from vcn.
// False when vcn is outside the attribute's VCN range or its run list.
bool MapVCN(const Attr& attribute, int64_t& lcn, int64_t& remaining, int64_t vcn);

}  // namespace vestrel
