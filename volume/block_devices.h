#pragma once
// The system's block devices that can hold a volume, as candidates for the drive list.
#include <string>
#include <vector>

#include "volume/device.h"

namespace vestrel {

// One candidate drive before letters are given.
struct DriveCandidate {
  VolumeSource Source;
  bool Removable = false;
  std::string Hint;
  std::string Partition;  // "MBR partition 1" when a partition table gave it; empty for a whole source
};

// The block devices of /sys/class/block that can hold a volume (partitions rather than their disk).
std::vector<DriveCandidate> system_block_devices(const std::string& sys_class_block = "/sys/class/block");

}  // namespace vestrel
