#pragma once
// Recognises an NTFS boot sector and counts the volume's space, for the drive list.
#include <cstdint>

#include "store/volume_probe.h"
#include "volume/device.h"

namespace vestrel {

// Counts the clear bits of the volume bitmap ($Bitmap, record 6). False when it cannot be read.
bool NtfsFreeClusters(Device& device, int64_t& free_clusters);

// Fills out from the boot sector bs (512 bytes) of device: false when it describes no NTFS volume
// that the reader could walk.
bool ProbeNtfsVolume(Device& device, const uint8_t* bs, VolumeProbe& out);

}  // namespace vestrel
