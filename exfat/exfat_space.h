#pragma once
// Size and free space of an exFAT volume, for the drive list.
#include <cstdint>

#include "volume/device.h"

namespace vestrel {

struct ExfatSpaceInfo {
  int64_t TotalBytes = 0;   // the cluster heap
  int64_t FreeBytes = 0;    // its clusters that the allocation bitmap shows free; 0 when it cannot be read
  int64_t VolumeBytes = 0;  // the size the boot sector gives the volume
};

// False when the device holds no exFAT volume.
bool ExfatSpace(Device& device, ExfatSpaceInfo& space);

}  // namespace vestrel
