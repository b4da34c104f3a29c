#include "ntfs/ntfs_space.h"

namespace vestrel {

// Not yet counted: the NTFS reader's run-list decoding is needed to find the bitmap.
bool NtfsFreeClusters(Device&, int64_t&) { return false; }

}  // namespace vestrel
