#pragma once
// Size and free space of an exFAT volume, for the drive list.
#include <cstdint>

#include "volume/device.h"

namespace vestrel {

// The heap's bytes and the bytes of its clusters that the allocation bitmap shows free (0 when the
// bitmap cannot be read). False when the device holds no exFAT volume.
bool ExfatSpace(Device& device, int64_t& total_bytes, int64_t& free_bytes);

}  // namespace vestrel
