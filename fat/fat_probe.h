#pragma once
// Recognises a FAT12, FAT16 or FAT32 boot sector and counts the volume's space.
#include <cstdint>

#include "store/volume_probe.h"
#include "volume/device.h"

namespace vestrel {

// Fills out from the boot sector bs (512 bytes) of device: false when it describes no FAT volume.
bool ProbeFatVolume(Device& device, const uint8_t* bs, VolumeProbe& out);

}  // namespace vestrel
