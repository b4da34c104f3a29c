#pragma once
// Recognises an exFAT boot sector and counts the volume's space, for the drive list.
#include <cstdint>

#include "store/volume_probe.h"
#include "volume/device.h"

namespace vestrel {

// Fills out from the boot sector bs (512 bytes) of device: false when it describes no exFAT volume.
// The free space counts the clusters that the allocation bitmap shows free; 0 when it cannot be read.
bool ProbeExfatVolume(Device& device, const uint8_t* bs, VolumeProbe& out);

}  // namespace vestrel
