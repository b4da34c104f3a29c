#pragma once
// Free space of an NTFS volume, for the drive list.
#include <cstdint>

#include "volume/device.h"

namespace vestrel {

// Counts the clear bits of the volume bitmap ($Bitmap, record 6). False when it cannot be read.
bool NtfsFreeClusters(Device& device, int64_t& free_clusters);

}  // namespace vestrel
